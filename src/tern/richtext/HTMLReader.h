// Tern::HTMLReader: reads HTML, as browsers and editors put it on the clipboard, into an
// AttributedString with libxml2's forgiving HTML parser. It keeps bold (b, strong, headings),
// italics (i, em), underline (u, ins), strike-through (s, del), links (a href), fonts and colours
// (font and the style attribute: font-family, font-size, font-weight, font-style,
// text-decoration, color, background-color), and of blocks their alignment, margins and first
// line indent. Blocks (p, div, li, headings...) are separated by "\n", as is <br>; table cells by a
// tab. White space collapses as a browser collapses it, except in pre and under white-space: pre
// or pre-wrap. Scripts, styles and the head are skipped.
//
// Input is taken as UTF-8 unless it starts with a UTF-16 byte order mark or with "<" in UTF-16LE.
// Nothing is fetched: external resources are never loaded. The parser builds no tree (the reader
// takes its events as they come). Reading takes time proportional to the input: it stops at an
// element nested deeper than kMaximumDepth, keeping the text before it, and a tag's attributes
// after its 64th are ignored. Input over kMaximumSize is refused. Safe to call from several threads
// at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "tern/text/AttributedString.h"

namespace Tern {

class HTMLReader {
  public:
    static constexpr std::size_t kMaximumSize = 64 * 1024 * 1024;
    static constexpr std::size_t kMaximumDepth = 256;

    // The text of `html`, or none when it is too large.
    static std::optional<AttributedString> read(std::string_view html);
};

}  // namespace Tern
