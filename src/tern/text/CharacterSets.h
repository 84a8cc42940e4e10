// The character sets the text operations work with:
//   newline: U+000A to U+000D, U+0085, U+2028 and U+2029;
//   white space: tab and the space separators (general category Zs), line breaks excluded;
//   white space or newline: the union of both.
// Inline, with ASCII answered without a table look-up: the text operations ask for every
// character of texts of megabytes.
#pragma once

namespace Tern {

// Whether `character` is in general category Zs (looked up in Unicode's tables).
bool isSpaceSeparator(char32_t character);

inline bool isNewline(char32_t character) {
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 ||
           character == 0x2029;
}

inline bool isWhitespace(char32_t character) {
    if (character < 0x80) {
        // U+0020 is the only space separator in ASCII.
        return character == u' ' || character == u'\t';
    }
    return isSpaceSeparator(character);
}

inline bool isWhitespaceOrNewline(char32_t character) {
    return isWhitespace(character) || isNewline(character);
}

}  // namespace Tern
