/*
 * Stores one pasteboard item's types and data as a single encoded value and decodes it on demand
 * into decoded_. Every setter writes the encoded value and the cache together, so reads after a
 * write never decode. Creation and text input both pass through setTypesAndDataFromItem, which
 * drops the avoided types before anything is encoded.
 */
#include "app/model/PasteboardContentsItem.h"

#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "app/model/TextPasteboardItem.h"
#include "app/model/TypesAndDataEncoding.h"
#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {

// Built once on first call from the settings' default list; the function-local static keeps the
// returned reference valid for the program's lifetime.
const PasteboardTypeSet& defaultTypesToAvoidReading() {
    static const PasteboardTypeSet types(PasteboardType::kTypesToAvoidReadingByDefault.begin(),
                                         PasteboardType::kTypesToAvoidReadingByDefault.end());
    return types;
}

std::shared_ptr<PasteboardContentsItem> PasteboardContentsItem::createWithItem(
    const PasteboardItem& item, ObjectContext& context, const PasteboardTypeSet& typesToAvoid) {
    auto stored = context.insert<PasteboardContentsItem>(EntityName::kItem);
    stored->setTypesAndDataFromItem(item, typesToAvoid);
    return stored;
}

const PasteboardContentsItem::Pairs& PasteboardContentsItem::typesAndData() {
    if (!decoded_) {
        const Value& stored = value("typesAndData");
        // The cache is created empty before decoding, so a non-binary value or a decode error
        // leaves it empty and later reads neither retry nor warn again until the item turns into a
        // fault.
        decoded_.emplace();
        if (stored.isBinary()) {
            try {
                *decoded_ = decodeTypesAndData(stored.asBinary());
            } catch (const Tern::Error& error) {
                printWarning("An item of the history cannot be read and is shown empty: " +
                             error.message());
            }
        }
    }
    return *decoded_;
}

void PasteboardContentsItem::setTypesAndData(const Pairs& pairs) {
    setValue("typesAndData", encodeTypesAndData(pairs));
    // The cache takes the new pairs directly, so the next read skips decoding what was just
    // encoded.
    decoded_ = pairs;
}

void PasteboardContentsItem::setTypesAndDataFromItem(const PasteboardItem& item,
                                                     const PasteboardTypeSet& typesToAvoid) {
    Pairs pairs;
    for (auto& type : item.types()) {
        // Types keep the item's order. For example, types A, B, C with B avoided store the pairs A
        // and C.
        if (typesToAvoid.count(type) == 0) {
            auto data = item.data(type);
            pairs.emplace_back(std::move(type), std::move(data));
        }
    }
    setTypesAndData(pairs);
}

void PasteboardContentsItem::setTypesAndDataFromObject(const Tern::Text& text) {
    // No set is passed, so the default avoided types apply here, not the user's setting.
    setTypesAndDataFromItem(pasteboardItemWithText(text));
}

std::optional<ByteArray> PasteboardContentsItem::bookmarkForFileURL() {
    const Value& bookmark = value("bookmarkForFileURL");
    return bookmark.isBinary() ? std::optional(bookmark.asBinary()) : std::nullopt;
}

void PasteboardContentsItem::setBookmarkForFileURL(const std::optional<ByteArray>& bookmark) {
    // nullopt is stored as nil, which the getter's binary check reads back as nullopt.
    setValue("bookmarkForFileURL", bookmark ? Value(*bookmark) : Value());
}

PasteboardItem PasteboardContentsItem::pasteboardItemWithoutTypes(
    const PasteboardTypeSet& excludedTypes) {
    PasteboardItem item;
    // Reading the pairs decodes the stored value if it is not cached yet.
    for (const auto& pair : typesAndData()) {
        if (excludedTypes.count(pair.type()) == 0) {
            item.setData(pair.type(), pair.data());
        }
    }
    return item;
}

}  // namespace Quillbox
