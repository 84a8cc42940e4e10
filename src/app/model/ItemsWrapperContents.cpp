/*
 * Applies the single-item reads and comparisons of ItemContents to a list of items. Texts, links
 * and URLs come from the first item that gives a non-empty answer, through firstAnswer. Checksums,
 * kinds, data lengths and the distinct-type map combine all items in order. Exact comparison
 * matches items by position, while the approximate subset test matches each item against any item
 * of the other list.
 */
#include "app/model/ItemsWrapperContents.h"

#include "app/model/LinkRecognition.h"
#include "tern/text/UnicodeConversion.h"

#include <algorithm>

namespace Quillbox {

namespace {

bool isEmpty(const std::string& answer) {
    return answer.empty();
}

bool isEmpty(const Tern::AttributedString& answer) {
    return answer.length() == 0;
}

// The first answer of `read` for an item that is not empty.
template <class Read>
auto firstAnswer(PasteboardContentsWrapperItems items, Read read) -> decltype(read(items[0])) {
    for (const auto& item : items) {
        // An item whose answer is empty is passed over like one with no answer, so a later item
        // can supply the value.
        if (auto answer = read(item); answer && !isEmpty(*answer)) {
            return answer;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t computeCRC64(PasteboardContentsWrapperItems items) {
    std::uint64_t crc = 0;
    for (const auto& item : items) {
        // Each item's checksum seeds the next, starting from zero, so reordering the items changes
        // the result and an empty list gives 0.
        crc = computeCRC64WithSeed(item, crc);
    }
    return crc;
}

std::uint64_t readKinds(PasteboardContentsWrapperItems items, const RichTextDecoder& decoder) {
    std::uint64_t kinds = 0;
    for (const auto& item : items) {
        kinds |= readKinds(item, decoder);
    }
    return kinds;
}

std::optional<std::string> readString(PasteboardContentsWrapperItems items) {
    return firstAnswer(items, [](const auto& item) { return readString(item); });
}

std::optional<std::string> readWebURL(PasteboardContentsWrapperItems items) {
    return firstAnswer(items, [](const auto& item) { return readWebURL(item); });
}

std::optional<std::string> readFileURL(PasteboardContentsWrapperItems items) {
    return firstAnswer(items, [](const auto& item) { return readFileURL(item); });
}

std::optional<Tern::AttributedString> readAttributedString(PasteboardContentsWrapperItems items,
                                                           const RichTextDecoder& decoder) {
    return firstAnswer(
        items, [&decoder](const auto& item) { return readAttributedString(item, decoder); });
}

std::optional<Tern::AttributedString> readLink(PasteboardContentsWrapperItems items,
                                               const RichTextDecoder& decoder) {
    return firstAnswer(items, [&decoder](const auto& item) { return readLink(item, decoder); });
}

std::optional<Tern::AttributedString> readText(PasteboardContentsWrapperItems items,
                                               const RichTextDecoder& decoder) {
    // Rich text comes first. Only when no item has any does the first non-empty plain string
    // become an attributed string, converted from UTF-8 to UTF-16.
    if (auto attributed = readAttributedString(items, decoder)) {
        return attributed;
    }
    if (const auto string = readString(items)) {
        return Tern::AttributedString(Tern::utf16FromUTF8(*string));
    }
    return std::nullopt;
}

void readDistinctTypesAndData(PasteboardContentsWrapperItems items,
                              DistinctTypesAndData& distinct) {
    for (const auto& item : items) {
        // Items are visited in order, so for each type the pair from the earliest item wins.
        readDistinctTypesAndData(item, distinct);
    }
}

std::optional<std::size_t> firstTextBasedItem(PasteboardContentsWrapperItems items) {
    const auto item = std::find_if(items.begin(), items.end(),
                                   [](const auto& pairs) { return isTextBasedItem(pairs); });
    if (item == items.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(item - items.begin());
}

std::size_t readDataLength(PasteboardContentsWrapperItems items) {
    std::size_t length = 0;
    for (const auto& item : items) {
        length += readDataLength(item);
    }
    return length;
}

bool readIfSameContentsAs(PasteboardContentsWrapperItems items,
                          PasteboardContentsWrapperItems other) {
    // Two views of the same span are equal without any comparison. Otherwise the counts must match
    // and each item must have the same contents as the item at its position.
    if (items.data() == other.data() && items.size() == other.size()) {
        return true;
    }
    return std::equal(items.begin(), items.end(), other.begin(), other.end(),
                      [](const auto& a, const auto& b) { return readIfSameContentsAs(a, b); });
}

bool readIfApproxSupersetOfItem(PasteboardContentsWrapperItems items,
                                PasteboardContentsItemPairs item) {
    return std::any_of(items.begin(), items.end(), [&item](const auto& candidate) {
        return readIfApproxSubsetOf(item, candidate);
    });
}

bool readIfApproxSubsetOf(PasteboardContentsWrapperItems items,
                          PasteboardContentsWrapperItems other) {
    if (items.data() == other.data() && items.size() == other.size()) {
        return true;
    }
    // A list with more items than `other` is never a subset, even when several of its items would
    // each match the same item of `other`; the any_of test alone does not pair items one to one.
    if (items.size() > other.size()) {
        return false;
    }
    return std::all_of(items.begin(), items.end(), [&other](const auto& item) {
        return readIfApproxSupersetOfItem(other, item);
    });
}

}  // namespace Quillbox
