// The styled document of the rich text benchmarks: about 1 MiB of text in paragraphs of mixed
// formatting (a change of font, size, weight, slant, underline, colour or link every few words,
// one word in 20 outside ASCII, a line break every 80 words). The same every run; built once.
#pragma once

#include "tern/text/AttributedString.h"

namespace QuillboxBench {

const Tern::AttributedString& styledDocument();

}  // namespace QuillboxBench
