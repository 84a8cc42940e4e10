// The character sets the text operations work with:
//   newline: U+000A to U+000D, U+0085, U+2028 and U+2029;
//   white space: tab and the space separators (general category Zs), line breaks excluded;
//   white space or newline: the union of both.
#pragma once

namespace Tern {

bool isNewline(char32_t character);
bool isWhitespace(char32_t character);
bool isWhitespaceOrNewline(char32_t character);

}  // namespace Tern
