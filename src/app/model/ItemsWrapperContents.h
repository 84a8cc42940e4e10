// Reads and comparisons of a clipping's whole content: its items in pasteboard order, each given as
// its pairs (ItemContents.h). They are the content rules of a stored items wrapper
// (`PasteboardContentsItemsWrapper`), kept apart from the store; the caller owns the pairs.
#pragma once

#include "app/model/ItemContents.h"

namespace Quillbox {

using PasteboardContentsWrapperItems = std::span<const PasteboardContentsItemPairs>;

// The sum, modulo 2^64, of the checksums of every significant pair of every item. It does not
// depend on type names, on the order of pairs or items, or on how pairs are grouped into items, so
// the same content copied from different applications is recognised.
std::uint64_t computeCRC64(PasteboardContentsWrapperItems items);

// The OR of the items' kind bits.
std::uint64_t readKinds(PasteboardContentsWrapperItems items, const RichTextDecoder& decoder);

// The first item's answer that is not empty.
std::optional<std::string> readString(PasteboardContentsWrapperItems items);
std::optional<std::string> readFileURL(PasteboardContentsWrapperItems items);
std::optional<std::string> readWebURL(PasteboardContentsWrapperItems items);
std::optional<Tern::AttributedString> readAttributedString(PasteboardContentsWrapperItems items,
                                                           const RichTextDecoder& decoder);
std::optional<Tern::AttributedString> readLink(PasteboardContentsWrapperItems items,
                                               const RichTextDecoder& decoder);

// The attributed string when it has characters, else the string without attributes.
std::optional<Tern::AttributedString> readText(PasteboardContentsWrapperItems items,
                                               const RichTextDecoder& decoder);

// The first pair of each type across all items.
void readDistinctTypesAndData(PasteboardContentsWrapperItems items, DistinctTypesAndData& distinct);

// The index of the first text-based item.
std::optional<std::size_t> firstTextBasedItem(PasteboardContentsWrapperItems items);

std::size_t readDataLength(PasteboardContentsWrapperItems items);

// The same number of items, each with the same contents as the item at the same position.
bool readIfSameContentsAs(PasteboardContentsWrapperItems items,
                          PasteboardContentsWrapperItems other);

// Some item of `items` has every significant pair of `item`.
bool readIfApproxSupersetOfItem(PasteboardContentsWrapperItems items,
                                PasteboardContentsItemPairs item);

// No more items than `other`, and each of them an approximate subset of some item of `other`.
bool readIfApproxSubsetOf(PasteboardContentsWrapperItems items,
                          PasteboardContentsWrapperItems other);

}  // namespace Quillbox
