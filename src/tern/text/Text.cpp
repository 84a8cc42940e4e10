/*
 * Each transformation computes replacements from the current characters and hands them to the
 * subclass's replace(), so plain and rich texts change alike.
 */
#include "tern/text/Text.h"

#include "tern/text/TextTransformations.h"

namespace Tern {

void Text::lowercase() {
    replace(lowercaseReplacements(string()));
}

void Text::uppercase() {
    replace(uppercaseReplacements(string()));
}

void Text::capitalize() {
    replace(capitalizeReplacements(string()));
}

// Newlines become spaces or vanish, depending on their neighbours.
void Text::makeSingleLine() {
    replace(singleLineReplacements(string()));
}

void Text::removeEmptyLines() {
    replace(emptyLineRemovalReplacements(string()));
}

void Text::removeWhitespace() {
    replace(whitespaceRemovalReplacements(string()));
}

void Text::trimWhitespace() {
    replace(whitespaceTrimReplacements(string()));
}

}  // namespace Tern
