/*
 * Builds one pasteboard item from a text. Rich text is recognised by a dynamic_cast to
 * Tern::RichText, and only then gets RTF and HTML.
 */
#include "app/model/TextPasteboardItem.h"

#include "app/model/PasteboardTypes.h"
#include "tern/richtext/HTMLWriter.h"
#include "tern/richtext/RTFWriter.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace Quillbox {

PasteboardItem pasteboardItemWithText(const Tern::Text& text) {
    PasteboardItem item;
    if (const auto* rich = dynamic_cast<const Tern::RichText*>(&text)) {
        const Tern::AttributedString& string = rich->attributedString();
        item.setData(PasteboardType::kRTF, byteArrayFromString(Tern::RTFWriter::write(string)));
        item.setData(PasteboardType::kHTML, byteArrayFromString(Tern::HTMLWriter::write(string)));
    }
    // Set for every text, rich or not, after the rich forms, so readers that know neither RTF nor
    // HTML still get the words.
    item.setData(PasteboardType::kString, byteArrayFromString(text.plainText()->utf8()));
    return item;
}

}  // namespace Quillbox
