/*
 * Converts between the program's pasteboard types and X selection targets. targetsForItems offers
 * each type once, under the MIME names it maps to, and the first offer of a name wins. All URL
 * types of all items are gathered into the URI-list targets in one pass. chooseTargets works the
 * other way: it drops protocol targets, keeps only the best-ranked raster image in the place of
 * the first image offered, and maps the rest through chooseMimeTypes.
 */
#include "linux/x11/ClipboardFormats.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/MimeDataConversion.h"

namespace Quillbox {
namespace {

constexpr std::string_view kFileURL = "public.file-url";
constexpr std::string_view kURL = "public.url";

bool isURLType(std::string_view type) {
    return type == kFileURL || type == kURL;
}

// Targets that describe the transfer rather than carry the content. COMPOUND_TEXT is an encoding
// of text that owners always offer beside UTF8_STRING.
bool isProtocolTarget(std::string_view target) {
    static constexpr std::array<std::string_view, 10> protocol = {
        "TARGETS",          "TIMESTAMP",       "MULTIPLE", "SAVE_TARGETS",  "DELETE",
        "INSERT_SELECTION", "INSERT_PROPERTY", "ATOM",     "COMPOUND_TEXT", "INCR"};
    return std::find(protocol.begin(), protocol.end(), target) != protocol.end();
}

bool isRasterImage(std::string_view mimeType) {
    // image/svg+xml is excluded, so SVG stays an ordinary target and never competes with the
    // raster types.
    return mimeType.starts_with("image/") && !mimeType.starts_with("image/svg");
}

// Lower is better; unknown raster types come after the known ones, in offer order.
std::size_t rasterRank(std::string_view mimeType) {
    static constexpr std::array<std::string_view, 6> preferred = {
        "image/png", "image/tiff", "image/jpeg", "image/gif", "image/bmp", "image/webp"};
    // A type not in the list ranks 6, after all six listed types.
    return static_cast<std::size_t>(std::find(preferred.begin(), preferred.end(), mimeType) -
                                    preferred.begin());
}

void offer(std::vector<OfferedTarget>& targets, std::string name,
           std::shared_ptr<const ByteArray> data) {
    // Names are searched in order, so the first offer of a name keeps its data and later
    // duplicates are dropped.
    const bool known = std::any_of(targets.begin(), targets.end(),
                                   [&](const OfferedTarget& t) { return t.name == name; });
    if (!known) {
        targets.push_back({std::move(name), std::move(data)});
    }
}

void offerURIs(std::vector<OfferedTarget>& targets, const std::vector<PasteboardItem>& items) {
    std::vector<std::string> uris;
    // File managers take every URI of their list for a file.
    std::vector<std::string> files;
    std::string firstWebAddress;
    for (const PasteboardItem& item : items) {
        // Within an item, the file URL comes before the web URL, and missing or empty data is
        // skipped.
        for (const std::string_view type : {kFileURL, kURL}) {
            const auto data = item.data(type);
            if (!data || data->empty()) {
                continue;
            }
            std::string uri(stringViewOf(*data));
            if (type == kFileURL) {
                files.push_back(uri);
            }
            if (type == kURL && firstWebAddress.empty()) {
                // Only the first web address across all items goes to text/x-moz-url.
                firstWebAddress = uri;
            }
            uris.push_back(std::move(uri));
        }
    }
    if (uris.empty()) {
        return;
    }
    using enum MimeDataFormat;
    // text/uri-list gets every URI, file and web alike, while the GNOME list gets only the file
    // URLs.
    offer(targets, "text/uri-list", std::make_shared<ByteArray>(mimeDataForUris(UriList, uris)));
    if (!files.empty()) {
        offer(targets, "x-special/gnome-copied-files",
              std::make_shared<ByteArray>(mimeDataForUris(GnomeCopiedFiles, files)));
    }
    if (!firstWebAddress.empty()) {
        offer(targets, "text/x-moz-url",
              std::make_shared<ByteArray>(mimeDataForUris(MozUrl, {firstWebAddress})));
    }
}

}  // namespace

std::vector<OfferedTarget> targetsForItems(const std::vector<PasteboardItem>& items) {
    std::vector<OfferedTarget> targets;
    bool urisOffered = false;
    std::vector<std::string> seen;
    for (const PasteboardItem& item : items) {
        for (const std::string& type : item.types()) {
            // A type already met on an earlier item is skipped even if its data differs, so the
            // first item's data is the one offered.
            if (std::find(seen.begin(), seen.end(), type) != seen.end()) {
                continue;
            }
            seen.push_back(type);
            if (isURLType(type)) {
                // std::exchange returns the old value, so offerURIs runs only for the first URL
                // type met and covers both URL types of every item.
                if (!std::exchange(urisOffered, true)) {
                    offerURIs(targets, items);
                }
                continue;
            }
            const auto data = item.data(type);
            if (!data) {
                continue;
            }
            for (std::string& mimeType : mimeTypesOfferedForPasteboardType(type)) {
                const MimeTypeMapping* mapping = findMimeTypeMapping(mimeType);
                // A MIME type with no mapping is offered with the data unchanged.
                const auto format = mapping ? mapping->format : MimeDataFormat::Same;
                auto converted = format == MimeDataFormat::Same
                                     ? data
                                     : std::make_shared<const ByteArray>(
                                           mimeDataForPasteboardData(format, *data));
                offer(targets, std::move(mimeType), std::move(converted));
            }
        }
    }
    return targets;
}

std::vector<TargetChoice> chooseTargets(const std::vector<std::string>& targets) {
    std::vector<std::string> offered;
    std::string bestRaster;
    for (const std::string& target : targets) {
        // Protocol targets never reach chooseMimeTypes.
        if (isProtocolTarget(target)) {
            continue;
        }
        if (isRasterImage(target)) {
            // The comparison is strict, so of two unknown raster types, both ranked 6, the first
            // offered wins.
            if (bestRaster.empty() || rasterRank(target) < rasterRank(bestRaster)) {
                bestRaster = target;
            }
            continue;
        }
        offered.push_back(target);
    }
    // The image takes the place of the first image target offered.
    if (!bestRaster.empty()) {
        const auto firstImage = std::find_if(targets.begin(), targets.end(),
                                             [](const auto& t) { return isRasterImage(t); });
        std::size_t before = 0;
        for (auto it = targets.begin(); it != firstImage; ++it) {
            // before counts the non-protocol targets ahead of the first image. None of them is a
            // raster type, so it is a valid index into offered. For example, TARGETS, text/plain,
            // image/bmp, image/png gives before 1 and offered text/plain, image/png.
            before += isProtocolTarget(*it) ? 0 : 1;
        }
        offered.insert(offered.begin() + static_cast<std::ptrdiff_t>(before), bestRaster);
    }
    std::vector<TargetChoice> choices;
    // chooseMimeTypes pairs each chosen MIME type with a pasteboard type. The mapping's format
    // says how to convert the data, and Same is used when there is no mapping.
    for (MimeTypeChoice& choice : chooseMimeTypes(offered)) {
        const MimeTypeMapping* mapping = findMimeTypeMapping(choice.mimeType);
        choices.push_back({std::move(choice.pasteboardType), std::move(choice.mimeType),
                           mapping ? mapping->format : MimeDataFormat::Same});
    }
    return choices;
}

}  // namespace Quillbox
