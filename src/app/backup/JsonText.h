// Pieces of JSON text appended to a string, for the backup writer, which builds each line by hand:
// a generic JSON value would copy every base64 string of item data once more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillbox {

// `text` as a JSON string: quotes, backslashes and control characters escaped, each ill-formed
// UTF-8 sequence replaced by U+FFFD, everything else as it is.
void appendJsonString(std::string& out, std::string_view text);
// The shortest decimal form that reads back as the same double, without exponent; null for values
// JSON cannot hold (infinities, NaN).
void appendJsonNumber(std::string& out, double value);
void appendJsonNumber(std::string& out, std::int64_t value);
void appendJsonNumber(std::string& out, std::uint64_t value);

}  // namespace Quillbox
