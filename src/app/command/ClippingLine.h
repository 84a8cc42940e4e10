// The command line's text form of a clipping: one line with its row index, its presentation type
// and the first line of its name (or else of its text), control characters escaped (\t, \r, \e,
// \x7f...) so that nothing in a clipping can move the terminal's cursor or change its state, and
// the whole cut to `columns` characters with "…" (0: not cut). Bad UTF-8 becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Quillbox {

class PasteboardContents;

std::string clippingLine(PasteboardContents& contents, std::size_t index, std::size_t columns);

// The escaping and cutting alone, for a line already begun with `prefix`.
std::string terminalLine(std::string_view prefix, std::string_view text, std::size_t columns);

}  // namespace Quillbox
