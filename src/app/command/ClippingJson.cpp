/*
 * Builds the command line's JSON object for one clipping, with its keys in the order the header
 * lists. Helpers cover ISO dates, presentation type names and serialisation that tolerates bad
 * UTF-8. Optional fields map to null, and the items array is added last, while the clipping's item
 * data may be loaded.
 */
#include "app/command/ClippingJson.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsItem.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PresentationType.h"

namespace Quillbox {
namespace {

Json optionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json optionalDate(const std::optional<Date>& date) {
    return date ? Json(isoDate(*date)) : Json(nullptr);
}

// Each item lists its types with their data lengths only; no data goes into the JSON. A clipping
// without a wrapper gives an empty array.
Json itemsJson(PasteboardContents& contents) {
    Json items = Json::array();
    auto wrapper = contents.itemsWrapper();
    if (!wrapper) {
        return items;
    }
    for (const auto& item : wrapper->items()) {
        Json types = Json::array();
        for (const auto& pair : item->typesAndData()) {
            types.push_back({{"type", pair.type()}, {"size", pair.dataLength()}});
        }
        items.push_back({{"types", std::move(types)}});
    }
    return items;
}

}  // namespace

std::string isoDate(Date date) {
    const double seconds = secondsSince1970(date);
    // Flooring rather than truncating keeps milliseconds positive before 1970. For example, −0.25
    // s gives whole −1 and 750 ms, printed as 1969-12-31T23:59:59.750Z.
    const double whole = std::floor(seconds);
    auto milliseconds = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    auto time = static_cast<std::time_t>(whole);
    // Rounding can reach a full second: 12.9996 s gives 999.6 ms, which rounds to 1000, so the
    // time carries to 13 s with 000 ms instead of printing four digits.
    if (milliseconds == 1000) {
        milliseconds = 0;
        ++time;
    }
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  milliseconds);
    return text;
}

std::string presentationTypeName(std::uint64_t kinds) {
    switch (presentationTypeOfKinds(kinds)) {
        case PresentationType::Text:
            return "text";
        case PresentationType::Image:
            return "image";
        case PresentationType::File:
            return "file";
        case PresentationType::Link:
            return "link";
        // OtherTypes, and any value outside the listed cases, falls through to "other".
        case PresentationType::OtherTypes:
            break;
    }
    return "other";
}

std::string jsonText(const Json& json, int indent) {
    // ensure_ascii is off, so UTF-8 is written as is. The replace handler puts U+FFFD in place of
    // invalid sequences instead of throwing.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json clippingJson(PasteboardContents& contents, std::size_t index) {
    auto wrapper = contents.itemsWrapper();
    const std::uint64_t kinds = wrapper ? wrapper->kinds() : 0;
    // Room for sixteen zero-padded hex digits plus the terminating NUL.
    char crc[17];
    std::snprintf(crc, sizeof crc, "%016" PRIx64, contents.crc64());
    Json application = nullptr;
    if (auto app = contents.application()) {
        application = {{"name", app->name()}, {"bundleID", app->bundleID()}};
    }
    auto list = contents.list();
    const auto rank = contents.rankInList();
    Json json = {
        {"index", index},
        {"uri", contents.objectID().uriRepresentation()},
        {"name", optionalText(contents.name())},
        {"desc", optionalText(contents.desc())},
        {"creationDate", optionalDate(contents.creationDate())},
        {"lastUseDate", optionalDate(contents.lastUseDate())},
        {"useCount", contents.useCount()},
        {"crc64", crc},
        {"kinds", kinds},
        {"type", presentationTypeName(kinds)},
        {"string", wrapper ? optionalText(wrapper->string()) : Json(nullptr)},
        {"list", list ? Json(list->name()) : Json(nullptr)},
        {"application", std::move(application)},
        {"shortcut", optionalText(contents.shortcut())},
        {"rankInList", rank ? Json(*rank) : Json(nullptr)},
    };
    // Added after the braced list so that "items" comes last in the ordered JSON.
    contents.preserveAnyFaultsOfItemsDuring([&] { json["items"] = itemsJson(contents); });
    return json;
}

}  // namespace Quillbox
