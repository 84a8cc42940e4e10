// Tern::RTFWriter: writes an AttributedString as RTF that RTFReader reads back to the same
// characters and attributes, as far as RTF carries them: colours keep 8 bits per component and no
// alpha, font sizes whole half points, indents and spacing whole twips (1/20 point). Text is
// written in ASCII, every other character as \uN with "?" for readers that know no Unicode. Each
// paragraph takes its paragraph attributes from its first character; attributes that TextStyle
// does not know are dropped. Stateless; safe to call from several threads at once.
#pragma once

#include <string>

#include "tern/text/AttributedString.h"

namespace Tern {

class RTFWriter {
  public:
    static std::string write(const AttributedString& text);
};

}  // namespace Tern
