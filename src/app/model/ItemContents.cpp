/*
 * Derives an item's checksum, content kinds, texts and URLs from its pairs, and compares items.
 * significantPairs decides which pairs count for the checksum and for the approximate subset test.
 * enumerateFilteredImageTypesAndData supplies the image bits of readKinds.
 * readDistinctTypesAndData builds the first-pair-of-each-type map that readAttributedString and
 * readIfApproxSubsetOf search. The functions only read the pairs and keep no state between calls.
 */
#include "app/model/ItemContents.h"

#include "app/model/ContentKinds.h"
#include "app/model/LinkRecognition.h"
#include "app/model/PasteboardTypes.h"
#include "app/model/URLSyntax.h"
#include "app/model/UTF8Decoding.h"
#include "app/model/WebArch.h"
#include "platform/TypeConformance.h"
#include "tern/data/ClippingItem.h"
#include "tern/text/Text.h"

#include <algorithm>

namespace Quillbox {
namespace {

using Pair = PasteboardContentsItemTypeAndData;

// Compares identity, not contents: both spans view the same pairs. It is a cheap shortcut before
// comparing pair by pair.
bool isSameItem(PasteboardContentsItemPairs item, PasteboardContentsItemPairs other) {
    return item.data() == other.data() && item.size() == other.size();
}

bool isVolatileType(std::string_view type) {
    return std::find(PasteboardType::kVolatileTypes.begin(), PasteboardType::kVolatileTypes.end(),
                     type) != PasteboardType::kVolatileTypes.end();
}

}  // namespace

std::vector<const Pair*> significantPairs(PasteboardContentsItemPairs item) {
    // The legacy text is a copy of the modern one made for old applications. Whether it counts
    // depends only on the modern type being listed, not on its data: checksums travel between
    // machines, and every one of them must reach the same value for the same item.
    const bool hasString = std::any_of(item.begin(), item.end(), [](const Pair& pair) {
        return pair.type() == PasteboardType::kString;
    });
    std::vector<const Pair*> pairs;
    for (const Pair& pair : item) {
        // Pairs without a type or without data, volatile types, and legacy text beside a listed
        // modern string are left out. The rest keep their pair order, and the checksum depends on
        // that order.
        if (pair.type().empty() || !pair.hasData() || isVolatileType(pair.type()) ||
            (hasString && pair.type() == PasteboardType::kLegacyText)) {
            continue;
        }
        pairs.push_back(&pair);
    }
    return pairs;
}

std::uint64_t computeCRC64WithSeed(PasteboardContentsItemPairs item, std::uint64_t seed) {
    // Each pair's checksum seeds the next, so the result depends on the order of the significant
    // pairs; with none, `seed` comes back unchanged.
    for (const Pair* pair : significantPairs(item)) {
        seed = pair->computeCRC64WithSeed(seed);
    }
    return seed;
}

void enumerateFilteredImageTypesAndData(
    PasteboardContentsItemPairs item,
    const std::function<bool(const Pair&, bool isQuasiImage)>& visitor) {
    // The flag is set by the Illustrator pair itself, so only pairs after it are filtered; an SVG
    // or PICT pair before it is still visited.
    bool afterIllustrator = false;
    for (const Pair& pair : item) {
        const std::string& type = pair.type();
        if (type == PasteboardType::kIllustrator) {
            afterIllustrator = true;
            continue;
        }
        if (afterIllustrator &&
            (type == PasteboardType::kIllustratorSVG || type == PasteboardType::kPICT)) {
            continue;
        }
        const bool quasiImage = pair.isQuasiImage();
        if (!quasiImage && !pair.isImage()) {
            continue;
        }
        // After the Illustrator pair, a PDF is passed to the visitor with isQuasiImage false,
        // whatever its own test said.
        const bool artwork = afterIllustrator && type == PasteboardType::kPDF;
        if (!visitor(pair, quasiImage && !artwork)) {
            return;
        }
    }
}

std::uint64_t readKinds(PasteboardContentsItemPairs item, const RichTextDecoder& decoder) {
    // The link bit comes from readLink on the whole item and the other bits from each pair. The
    // bits are only OR-ed together, so order and repeats do not change the result.
    std::uint64_t kinds = readLink(item, decoder) ? ContentKind::kLink : 0;
    for (const Pair& pair : item) {
        kinds |= pair.readKinds();
    }
    enumerateFilteredImageTypesAndData(item, [&kinds](const Pair&, bool isQuasiImage) {
        kinds |= isQuasiImage ? ContentKind::kQuasiImage : ContentKind::kImage;
        return true;
    });
    return kinds;
}

std::optional<std::string> readString(PasteboardContentsItemPairs item) {
    const auto pair =
        std::find_if(item.begin(), item.end(), [](const Pair& p) { return p.isString(); });
    if (pair == item.end()) {
        return std::nullopt;
    }
    return decodeUTF8(pair->data());
}

std::optional<Tern::AttributedString> readAttributedString(PasteboardContentsItemPairs item,
                                                           const RichTextDecoder& decoder) {
    if (!decoder) {
        return std::nullopt;
    }
    DistinctTypesAndData distinct;
    readDistinctTypesAndData(item, distinct);
    // Through `distinct`, only the first pair of each type is considered. RTF is tried when the
    // RTFD pair has no data or does not decode; if the RTF does not decode either, the result is
    // none.
    if (const auto rtfd = distinct.find(PasteboardType::kRTFD);
        rtfd != distinct.end() && rtfd->second.hasData()) {
        if (auto text = decoder(rtfd->second)) {
            return text;
        }
    }
    if (const auto rtf = distinct.find(PasteboardType::kRTF);
        rtf != distinct.end() && rtf->second.hasData()) {
        return decoder(rtf->second);
    }
    return std::nullopt;
}

std::optional<std::string> readWebURL(PasteboardContentsItemPairs item) {
    const auto pair =
        std::find_if(item.begin(), item.end(), [](const Pair& p) { return p.isWebArchive(); });
    if (pair == item.end()) {
        return std::nullopt;
    }
    const auto resource = WebArch(pair->data()).mainResource();
    return resource ? resource->url() : std::nullopt;
}

std::optional<Tern::AttributedString> readRichText(PasteboardContentsItemPairs item,
                                                   const RichTextDecoder& decoder) {
    // With no decoder, text is none and HTML cannot be decoded either, so none is returned at
    // once.
    if (auto text = readAttributedString(item, decoder); text || !decoder) {
        return text;
    }
    const auto html = std::find_if(item.begin(), item.end(), [](const Pair& pair) {
        return pair.type() == PasteboardType::kHTML;
    });
    // Only the first HTML pair is tried; if it has no data, the result is none even when a later
    // HTML pair has data.
    if (html == item.end() || !html->hasData()) {
        return std::nullopt;
    }
    return decoder(*html);
}

std::optional<std::string> readFileURL(PasteboardContentsItemPairs item) {
    const auto pair =
        std::find_if(item.begin(), item.end(), [](const Pair& p) { return p.isFileURL(); });
    if (pair == item.end()) {
        return std::nullopt;
    }
    // URI lists end each line with CR LF.
    std::string url = decodeUTF8(pair->data());
    // Any number of trailing CR and LF characters are removed. An address that is then empty, such
    // as "\r\n" alone, or that is not a URI reference gives none.
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) {
        url.pop_back();
    }
    if (url.empty() || !isURIReference(url)) {
        return std::nullopt;
    }
    return url;
}

void readDistinctTypesAndData(PasteboardContentsItemPairs item, DistinctTypesAndData& distinct) {
    for (const Pair& pair : item) {
        if (!pair.type().empty()) {
            // try_emplace never replaces, so the first pair of each type wins, including over
            // pairs that earlier calls put in the same map.
            distinct.try_emplace(pair.type(), pair);
        }
    }
}

bool isTextBasedItem(PasteboardContentsItemPairs item) {
    // The test uses type conformance, so a type derived from text also counts. A file URL with
    // data makes the item not text-based even when it also has text.
    const auto withData = [&item](const char* parent) {
        return std::any_of(item.begin(), item.end(), [parent](const Pair& pair) {
            return pair.hasData() && typeConformsTo(pair.type(), parent);
        });
    };
    return withData(PasteboardType::kText) && !withData(PasteboardType::kFileURL);
}

bool isTextBasedItemTypes(std::span<const std::string> types) {
    const auto any = [&types](const char* parent) {
        return std::any_of(types.begin(), types.end(), [parent](const std::string& type) {
            return typeConformsTo(type, parent);
        });
    };
    return any(PasteboardType::kText) && !any(PasteboardType::kFileURL);
}

std::type_index dataClassOfItemTypes(std::span<const std::string> types) {
    return isTextBasedItemTypes(types) ? std::type_index(typeid(Tern::Text))
                                       : std::type_index(typeid(Tern::ClippingItem));
}

std::size_t readDataLength(PasteboardContentsItemPairs item) {
    std::size_t length = 0;
    for (const Pair& pair : item) {
        // Sums the data lengths of every pair, including those that significantPairs leaves out.
        length += pair.dataLength();
    }
    return length;
}

bool readIfSameContentsAs(PasteboardContentsItemPairs item, PasteboardContentsItemPairs other) {
    // std::equal with both ends also fails when the counts differ. Pairs are compared by position,
    // so the same pairs in another order do not match.
    return isSameItem(item, other) ||
           std::equal(item.begin(), item.end(), other.begin(), other.end(),
                      [](const Pair& a, const Pair& b) { return a.readIfSameContentsAs(b); });
}

bool readIfApproxSubsetOf(PasteboardContentsItemPairs item, PasteboardContentsItemPairs other) {
    if (isSameItem(item, other)) {
        return true;
    }
    DistinctTypesAndData distinct;
    // Every pair of `other` that has a type goes into the map, significant or not, but only the
    // significant pairs of `item` must match. An item with no significant pairs is a subset of any
    // item.
    readDistinctTypesAndData(other, distinct);
    const auto pairs = significantPairs(item);
    return std::all_of(pairs.begin(), pairs.end(), [&distinct](const Pair* pair) {
        const auto match = distinct.find(pair->type());
        return match != distinct.end() && pair->readIfSameContentsAs(match->second);
    });
}

}  // namespace Quillbox
