// Tern::RTFReader: reads RTF into an AttributedString: text in the document's code page
// (\ansicpg, or a font's \fcharset) and in Unicode (\uN with \ucN fallbacks), the font and colour
// tables, bold, italics, underline, strike-through, font names and sizes, text, background and
// underline colours, paragraph alignment, indents and spacing, and HYPERLINK fields as links.
// \par ends a paragraph with "\n"; \line is U+2028. Pictures, objects, headers, footnotes, style
// sheets, document information and every unknown \* destination are skipped.
//
// Hostile input is expected (any X11 client can offer RTF): reading takes time proportional to the
// input, groups nested deeper than kMaximumDepth keep no content, and input over kMaximumSize or
// not starting with "{\rtf" is refused. Unbalanced groups end at the end of the input.
// Stateless; safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "tern/text/AttributedString.h"

namespace Tern {

class RTFReader {
  public:
    static constexpr std::size_t kMaximumSize = 64 * 1024 * 1024;
    static constexpr std::size_t kMaximumDepth = 256;

    // The text of `rtf`, or none when it is not RTF or is too large.
    static std::optional<AttributedString> read(std::string_view rtf);
};

}  // namespace Tern
