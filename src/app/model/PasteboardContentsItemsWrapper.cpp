/*
 * Stores a clipping's pasteboard items and keeps three derived values beside them, so searches and
 * comparisons need not load item bytes. Creation builds one stored item per pasteboard item and
 * then derives kinds, the searchable string and the checksum, the same sequence
 * replaceTextWithText repeats after an edit. Most content reads and comparisons flatten the items
 * into their pairs through itemPairs and hand them to the free content rules. Queries against the
 * context, for markers and for the owning clipping, turn a store error into a null answer.
 */
#include "app/model/PasteboardContentsItemsWrapper.h"

#include <cinttypes>
#include <cstdio>

#include "app/model/ContentKinds.h"
#include "app/model/LinkRecognition.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "tern/Error.h"
#include "tern/text/UnicodeConversion.h"

namespace Quillbox {
namespace {

using Wrapper = PasteboardContentsItemsWrapper;
using Pair = PasteboardContentsItemTypeAndData;

// Output longer than 255 characters is cut off by snprintf, which is why callers append unbounded
// text such as a type name outside the pattern.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, args...);
    return line;
}

}  // namespace

std::shared_ptr<Wrapper> Wrapper::createWithItems(const std::vector<PasteboardItem>& items,
                                                  ObjectContext& context,
                                                  const RichTextDecoder& decoder,
                                                  const PasteboardTypeSet& typesToAvoid) {
    auto wrapper = context.insert<Wrapper>(EntityName::kItemsWrapper);
    for (const auto& item : items) {
        wrapper->addObject("items",
                           PasteboardContentsItem::createWithItem(item, context, typesToAvoid));
    }
    // Kinds must come first: refreshString tests the link bit of kinds() to decide whether to put
    // the link text in front.
    wrapper->readKindsAndRefresh(decoder);
    wrapper->refreshString(decoder);
    wrapper->setCRC64(wrapper->computeCRC64());
    return wrapper;
}

std::shared_ptr<Wrapper> Wrapper::createWithCRC64(std::uint64_t crc64, std::uint64_t kinds,
                                                  const std::optional<std::string>& string,
                                                  ObjectContext& context) {
    auto wrapper = context.insert<Wrapper>(EntityName::kItemsWrapper);
    // No items are attached, so nothing is derived; the given values are stored as they are.
    wrapper->setCRC64(crc64);
    wrapper->setKinds(kinds);
    wrapper->setString(string);
    return wrapper;
}

std::shared_ptr<Wrapper> Wrapper::markerWithCRC64(std::uint64_t crc64, ObjectContext& context) {
    try {
        // Requiring zero items keeps a clipping whose checksum happens to equal a marker value
        // from being taken for the marker.
        auto found =
            context.fetch<Wrapper>({.entityName = EntityName::kItemsWrapper,
                                    .predicate = Key("crc64") == crc64 && Key("items").count() == 0,
                                    .limit = 1});
        return found.empty() ? nullptr : found.front();
    } catch (const Tern::Error&) {
        return nullptr;
    }
}

void Wrapper::setItems(const ItemList& items) {
    ObjectList members(items.begin(), items.end());
    // The old list is taken before it is replaced, so the items dropped by the new list can still
    // be found and deleted.
    ObjectList previous = objects("items");
    setObjects("items", members);
    auto context = this->context();
    for (const auto& item : previous) {
        // A wrapper outside a context deletes nothing; items that are still in the new list
        // survive.
        if (context && std::find(members.begin(), members.end(), item) == members.end()) {
            context->deleteObject(item);
        }
    }
}

std::optional<std::string> Wrapper::string() {
    const Value& string = value("string");
    // A nil or non-string stored value reads as no string.
    return string.isString() ? std::optional(string.asString()) : std::nullopt;
}

void Wrapper::setString(const std::optional<std::string>& string) {
    setValue("string", string ? Value(*string) : Value());
}

std::shared_ptr<PasteboardContents> Wrapper::contents() {
    auto context = this->context();
    if (!context) {
        return nullptr;
    }
    try {
        // The clipping is found through its itemsWrapper key, so this costs a store query on each
        // call.
        auto found = context->fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .predicate = Key("itemsWrapper") == shared_from_this(),
             .limit = 1});
        return found.empty() ? nullptr : found.front();
    } catch (const Tern::Error&) {
        return nullptr;
    }
}

std::vector<PasteboardContentsItemPairs> Wrapper::itemPairs() {
    std::vector<PasteboardContentsItemPairs> pairs;
    for (const auto& item : objects("items")) {
        // The static cast relies on the items relationship holding only PasteboardContentsItem
        // objects.
        pairs.emplace_back(std::static_pointer_cast<PasteboardContentsItem>(item)->typesAndData());
    }
    return pairs;
}

std::optional<std::string> Wrapper::readString() {
    return Quillbox::readString(itemPairs());
}

std::optional<std::string> Wrapper::readFileURL() {
    return Quillbox::readFileURL(itemPairs());
}

std::optional<std::string> Wrapper::readWebURL() {
    return Quillbox::readWebURL(itemPairs());
}

std::optional<ByteArray> Wrapper::readBookmarkForFileURL() {
    for (const auto& item : items()) {
        // An item with an empty bookmark is skipped like one with none, so the first non-empty
        // bookmark wins.
        if (auto bookmark = item->bookmarkForFileURL(); bookmark && !bookmark->empty()) {
            return bookmark;
        }
    }
    return std::nullopt;
}

std::optional<Tern::AttributedString> Wrapper::readAttributedString(
    const RichTextDecoder& decoder) {
    return Quillbox::readAttributedString(itemPairs(), decoder);
}

std::optional<Tern::AttributedString> Wrapper::readText(const RichTextDecoder& decoder) {
    return Quillbox::readText(itemPairs(), decoder);
}

std::optional<Tern::AttributedString> Wrapper::readLink(const RichTextDecoder& decoder) {
    return Quillbox::readLink(itemPairs(), decoder);
}

std::optional<Pair> Wrapper::firstFilteredImage(bool quasiImage) {
    for (const auto& item : itemPairs()) {
        std::optional<Pair> image;
        enumerateFilteredImageTypesAndData(item, [&](const Pair& pair, bool isQuasiImage) {
            if (isQuasiImage == quasiImage) {
                image = pair;
            }
            // Returning false stops the enumeration of this item at the first pair whose
            // quasi-image flag matches the one asked for.
            return !image;
        });
        if (image) {
            return image;
        }
    }
    return std::nullopt;
}

std::optional<Pair> Wrapper::readIcns() {
    for (const auto& item : itemPairs()) {
        for (const auto& pair : item) {
            if (pair.isIcns()) {
                return pair;
            }
        }
    }
    return std::nullopt;
}

std::size_t Wrapper::readDataLength() {
    return Quillbox::readDataLength(itemPairs());
}

void Wrapper::readDistinctTypesAndData(DistinctTypesAndData& distinct) {
    Quillbox::readDistinctTypesAndData(itemPairs(), distinct);
}

std::shared_ptr<PasteboardContentsItem> Wrapper::firstTextBasedItem() {
    auto index = Quillbox::firstTextBasedItem(itemPairs());
    // The index counts items in the order of objects("items"), which items() shares, so it picks
    // the same item whose pairs were read.
    return index ? items()[*index] : nullptr;
}

void Wrapper::readKindsAndRefresh(const RichTextDecoder& decoder) {
    setKinds(Quillbox::readKinds(itemPairs(), decoder));
}

std::uint64_t Wrapper::computeCRC64() {
    return Quillbox::computeCRC64(itemPairs());
}

void Wrapper::refreshString(const RichTextDecoder& decoder) {
    std::optional<std::string> string;
    auto text = readText(decoder);
    if (text) {
        string = Tern::utf8FromUTF16(text->string());
    }
    // Example: text "Read this" and a link whose text is "A page" give "A page\nRead this"; when
    // the two texts are equal only the text is kept, and with no text the link text alone is
    // stored.
    if (kinds() & ContentKind::kLink) {
        if (auto link = readLink(decoder); link && (!text || link->string() != text->string())) {
            std::string linkText = Tern::utf8FromUTF16(link->string());
            string = string ? linkText + "\n" + *string : linkText;
        }
    }
    setString(string);
}

bool Wrapper::readIfSameContentsAs(Wrapper& other) {
    // The identity test answers without loading any item pairs.
    return this == &other || Quillbox::readIfSameContentsAs(itemPairs(), other.itemPairs());
}

bool Wrapper::readIfApproxSubsetOf(Wrapper& other) {
    return this == &other || Quillbox::readIfApproxSubsetOf(itemPairs(), other.itemPairs());
}

bool Wrapper::readIfApproxSupersetOfItem(PasteboardContentsItem& item) {
    return Quillbox::readIfApproxSupersetOfItem(itemPairs(), item.typesAndData());
}

std::vector<PasteboardItem> Wrapper::pasteboardItems() {
    std::vector<PasteboardItem> pasteboardItems;
    for (const auto& item : items()) {
        // An empty set of types to leave out keeps every pair of each item.
        pasteboardItems.push_back(item->pasteboardItemWithoutTypes({}));
    }
    return pasteboardItems;
}

std::vector<PasteboardItem> Wrapper::pasteboardItemsByTransformer(
    const PasteboardContentsTransformer* transformer) {
    return transformer ? transformer->pasteboardItemsTransformedFromItems(itemPairs())
                       : pasteboardItems();
}

void Wrapper::replaceTextWithText(const Tern::Text& text) {
    auto item = firstTextBasedItem();
    if (!item) {
        return;
    }
    item->setTypesAndDataFromObject(text);
    // Called without a decoder, so rich text is read as its plain string when kinds and string are
    // derived again.
    readKindsAndRefresh();
    refreshString();
    setCRC64(computeCRC64());
    if (auto context = this->context()) {
        try {
            context->save();
        } catch (const Tern::Error& error) {
            printWarning("Could not save the edited text: " + error.message());
        }
    }
}

void Wrapper::readDetailsIntoString(std::string& details) {
    details += format("Wrapper %p: crc64=%" PRIu64 " kinds=0x%" PRIx64 "\n",
                      static_cast<const void*>(this), crc64(), kinds());
    // Items and pairs are numbered from 1 in the dump.
    long itemNumber = 0;
    for (const auto& item : items()) {
        details += format("(%ld) Item %p: isTextBased=%d\n", ++itemNumber,
                          static_cast<const void*>(item.get()), item->isTextBasedItem() ? 1 : 0);
        long pairNumber = 0;
        for (const auto& pair : item->typesAndData()) {
            details += format("\t[%ld] ", ++pairNumber);
            details +=
                format("Pair %p: \"", static_cast<const void*>(&pair)) + pair.type() +
                format("\" %zu bytes crc64=0x%" PRIx64 "\n", pair.dataLength(), pair.crc64());
        }
    }
}

void Wrapper::turnItemsIntoFaults() {
    auto context = this->context();
    if (!context) {
        return;
    }
    // Only an already loaded relationship is walked: reading an unloaded one would fetch the items
    // just to drop them.
    if (const auto* relationship = entity().relationship("items");
        relationship && isLoaded(*relationship)) {
        for (const auto& item : objects(*relationship)) {
            context->refresh(item);
        }
    }
    // The wrapper is refreshed last because the items were reached through its loaded
    // relationship, which this refresh drops.
    context->refresh(shared_from_this());
}

}  // namespace Quillbox
