// The JSON form of a PropertyListValue, as the settings file stores it. JSON has no binary data and
// does not tell an integer from a double by type alone, so the text keeps both apart: an integer is
// written without a decimal point, a double always with one (or an exponent), data as {"$data":
// base64}, an infinite or NaN double as {"$double": "inf" | "-inf" | "nan"}, and a dictionary whose
// only key starts with "$" as {"$dictionary": {...}} so that it is never mistaken for one of these.
//
// Strings are UTF-8; bytes that are not valid UTF-8 are written as U+FFFD rather than failing the
// whole file. Reading accepts any JSON: a whole number above the signed 64-bit range reads as a
// double.
#pragma once

#include "platform/PropertyListValue.h"

#include <string>
#include <string_view>

namespace Quillbox {

// Compact JSON text of `value` (no indentation: settings can hold long lists, and every save
// writes the whole file), ending with a line feed.
std::string jsonTextOf(const PropertyListValue& value);

// The value that `text` encodes. Throws Tern::Error (code Core) with a message saying what is
// wrong when the text is not JSON, nests deeper than 512 levels, or holds a malformed "$" form.
PropertyListValue valueFromJsonText(std::string_view text);

}  // namespace Quillbox
