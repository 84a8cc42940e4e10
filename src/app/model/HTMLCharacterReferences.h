// Replacing HTML character references in text, as an HTML5 parser does in the text of an element:
// a named reference is the longest name of the HTML5 table that follows the "&" (so "&notit;"
// reads as "¬it;"), with or without its ";" as the table allows; a numeric reference is "&#"
// with decimal digits or "&#x" with hexadecimal ones, its ";" optional. A number of 0, a
// surrogate, or one beyond U+10FFFF (however many digits) becomes U+FFFD, and the C1 codes that
// Windows-1252 gives characters become those characters. Anything that is not a reference is
// kept as it is. Input and output are UTF-8; the function is pure and linear in the input.
#pragma once

#include <string>
#include <string_view>

namespace Quillbox {

std::string replaceHTMLCharacterReferences(std::string_view text);

}  // namespace Quillbox
