// The command line's JSON form of a clipping: index, uri, name, desc, creationDate, lastUseDate,
// useCount, crc64, kinds, type, string, list, application, shortcut, rankInList and items (each
// with its types and their sizes), in that order. Dates are ISO 8601 in UTC with milliseconds;
// the checksum is 16 lower-case hexadecimal digits. Absent values are null.
//
// Text that is not valid UTF-8 (old stores, other machines' data) is written with U+FFFD in place
// of each bad sequence rather than failing the answer.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/Date.h"

namespace Quillbox {

class PasteboardContents;

using Json = nlohmann::ordered_json;

// Reads the clipping's items (their data is unloaded again afterwards).
Json clippingJson(PasteboardContents& contents, std::size_t index);

// "2026-12-13T07:45:45.123Z".
std::string isoDate(Date date);
// "presentation type" names: text, image, file, link, other.
std::string presentationTypeName(std::uint64_t kinds);
// `json` as text, never throwing on bad UTF-8; `indent` as nlohmann's dump (-1: compact).
std::string jsonText(const Json& json, int indent = -1);

}  // namespace Quillbox
