/*
 * Decodes a rich-text pair into attributed text by choosing a reader from the pair's type: RTF and
 * HTML go to their Tern readers, and any other type yields none.
 */
#include "app/model/RichTextDecoding.h"

#include "app/model/PasteboardTypes.h"
#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/RTFReader.h"

namespace Quillbox {

std::optional<Tern::AttributedString> decodeRichText(
    const PasteboardContentsItemTypeAndData& pair) {
    const std::string_view bytes = stringViewOf(pair.data());
    if (pair.type() == PasteboardType::kRTF) {
        return Tern::RTFReader::read(bytes);
    }
    if (pair.type() == PasteboardType::kHTML) {
        return Tern::HTMLReader::read(bytes);
    }
    // Every other type, RTFD included, ends here without decoding.
    return std::nullopt;
}

}  // namespace Quillbox
