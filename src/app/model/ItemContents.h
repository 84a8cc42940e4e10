// Reads and comparisons of one pasteboard item's content, given as its type-and-data pairs in
// pasteboard order. They are the content rules of a stored item (`PasteboardContentsItem`), kept
// apart from the store so that they work on any list of pairs; the caller owns the pairs.
#pragma once

#include "app/model/PasteboardContentsItemTypeAndData.h"
#include "app/model/RichTextDecoder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

namespace Quillbox {

using PasteboardContentsItemPairs = std::span<const PasteboardContentsItemTypeAndData>;

// The first pair of each type, by type name.
using DistinctTypesAndData = std::map<std::string, PasteboardContentsItemTypeAndData, std::less<>>;

// The pairs that identify the item's content, in pair order: pairs with a type and data, except the
// volatile types, and except the legacy text type when the item has non-empty modern text (the same
// text in an older encoding).
std::vector<const PasteboardContentsItemTypeAndData*> significantPairs(
    PasteboardContentsItemPairs item);

// `seed` plus the checksum of every significant pair's data, modulo 2^64.
std::uint64_t computeCRC64WithSeed(PasteboardContentsItemPairs item, std::uint64_t seed);

// Calls `visitor` with each real image or quasi-image pair, in order, and whether it is a
// quasi-image, until the visitor returns false. After an Illustrator clipboard pair (itself not
// visited) the item's SVG and PICT pairs are skipped and its PDF pair counts as a real image: the
// PDF is then the artwork, not a document.
void enumerateFilteredImageTypesAndData(
    PasteboardContentsItemPairs item,
    const std::function<bool(const PasteboardContentsItemTypeAndData&, bool isQuasiImage)>&
        visitor);

// The content kind bits (ContentKinds.h): the OR of the pairs' bits, the image or quasi-image bit
// of each filtered image pair, and the link bit when readLink (LinkRecognition.h) finds a link.
std::uint64_t readKinds(PasteboardContentsItemPairs item, const RichTextDecoder& decoder);

// The data of the first string pair, decoded as UTF-8.
std::optional<std::string> readString(PasteboardContentsItemPairs item);

// The first RTFD pair, when it has data that decodes; else the first RTF pair, when it has data
// and that decodes. Without a decoder, none.
std::optional<Tern::AttributedString> readAttributedString(PasteboardContentsItemPairs item,
                                                           const RichTextDecoder& decoder);

// The item's rich text: readAttributedString's, else that of its HTML pair when it has data that
// decodes. This is the text a clipping is shown, edited and transformed with. The values stored
// with a clipping (its search text and kinds) come from readAttributedString alone: taking them
// from HTML as well would change the stored text of clippings already in the history.
std::optional<Tern::AttributedString> readRichText(PasteboardContentsItemPairs item,
                                                   const RichTextDecoder& decoder);

// The data of the first file-URL pair with data, decoded as UTF-8, when it is a URL. A line break
// that ends the data is not part of the URL.
std::optional<std::string> readFileURL(PasteboardContentsItemPairs item);

// The main page's address in the item's first web-archive pair; later web archives are not read
// even when the first gives none.
std::optional<std::string> readWebURL(PasteboardContentsItemPairs item);

// Adds each pair with a type to `distinct` unless its type is already there.
void readDistinctTypesAndData(PasteboardContentsItemPairs item, DistinctTypesAndData& distinct);

// Text with data, and no file URL with data.
bool isTextBasedItem(PasteboardContentsItemPairs item);
// The same test on type names alone.
bool isTextBasedItemTypes(std::span<const std::string> types);
// The class of the common core that stands for an item with these types, as the clipboard
// reports it: Tern::Text when isTextBasedItemTypes accepts them, else Tern::ClippingItem.
std::type_index dataClassOfItemTypes(std::span<const std::string> types);

std::size_t readDataLength(PasteboardContentsItemPairs item);

// The same number of pairs, each with the same contents as the pair at the same position.
bool readIfSameContentsAs(PasteboardContentsItemPairs item, PasteboardContentsItemPairs other);

// Every significant pair of `item` has the same contents as the first pair of its type in `other`.
bool readIfApproxSubsetOf(PasteboardContentsItemPairs item, PasteboardContentsItemPairs other);

}  // namespace Quillbox
