// The program's RichTextDecoder: RTF pairs through Tern::RTFReader and HTML pairs through
// Tern::HTMLReader. There is no reader of RTFD (a format of another desktop that Linux
// applications never offer), so its pairs do not decode and the RTF pair is read instead.
// Safe to call from any thread.
#pragma once

#include "app/model/RichTextDecoder.h"

namespace Quillbox {

// The pair's text, or none when its type is neither RTF nor HTML or its data does not decode.
std::optional<Tern::AttributedString> decodeRichText(const PasteboardContentsItemTypeAndData& pair);

}  // namespace Quillbox
