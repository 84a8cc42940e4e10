#include "tern/text/CharacterSets.h"

#include <unicode/uchar.h>

namespace Tern {

bool isNewline(char32_t character) {
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 ||
           character == 0x2029;
}

bool isWhitespace(char32_t character) {
    return character == u'\t' || u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t character) {
    return isWhitespace(character) || isNewline(character);
}

}  // namespace Tern
