// Builders for the model tests: pairs from text, items from lists of pairs.
#pragma once

#include "app/model/ItemsWrapperContents.h"
#include "tern/text/UnicodeConversion.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Quillbox::Testing {

inline PasteboardContentsItemTypeAndData pair(std::string type, std::string_view data = "") {
    return PasteboardContentsItemTypeAndData(std::move(type), byteArrayFromString(data));
}

using Item = std::vector<PasteboardContentsItemTypeAndData>;

// Views of the given items, in order, as a wrapper's item list. The items must outlive it.
inline std::vector<PasteboardContentsItemPairs> wrapperOf(const std::vector<Item>& items) {
    return std::vector<PasteboardContentsItemPairs>(items.begin(), items.end());
}

// Decodes "rich text" written for the tests: "bad" does not decode, "link=TARGET;TEXT" is TEXT with
// a link to TARGET over all of it, anything else is its characters without attributes.
inline std::optional<Tern::AttributedString> decodeTestRichText(
    const PasteboardContentsItemTypeAndData& pair) {
    const std::string_view data = stringViewOf(pair.data());
    if (data == "bad") {
        return std::nullopt;
    }
    if (data.starts_with("link=")) {
        const auto separator = data.find(';');
        return Tern::AttributedString(
            Tern::utf16FromUTF8(data.substr(separator + 1)),
            {{"link", std::string(data.substr(5, separator - 5))}, {"bold", 1.0}});
    }
    return Tern::AttributedString(Tern::utf16FromUTF8(data));
}

}  // namespace Quillbox::Testing
