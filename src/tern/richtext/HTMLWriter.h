// Tern::HTMLWriter: writes an AttributedString as a UTF-8 HTML document that HTMLReader reads
// back to the same characters and attributes, and that browsers and editors show as written: one
// <p> per paragraph (its line break kept inside it, white-space: pre-wrap, so that spaces and tabs
// survive), a span with a style attribute per run of formatting, and an <a> per link. Colours
// keep 8 bits per component (alpha exactly); control characters other than tab, line feed and
// carriage return are left out, as HTML cannot carry them. Each paragraph takes its paragraph
// attributes from its first character. Stateless; safe to call from several threads at once.
#pragma once

#include <string>

#include "tern/text/AttributedString.h"

namespace Tern {

class HTMLWriter {
  public:
    static std::string write(const AttributedString& text);
};

}  // namespace Tern
