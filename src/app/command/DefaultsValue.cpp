/*
 * Parses a command-line settings value into a property-list value according to its type flag: a
 * string as is, a boolean word, a whole 64-bit integer, a finite double, or JSON text. Text that
 * does not parse fully as that type, or an unknown flag, gives no value.
 */
#include "app/command/DefaultsValue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/PropertyListJson.h"
#include "tern/Error.h"

namespace Quillbox {

// The same five flags that defaultsValue() handles.
bool isDefaultsValueType(const std::string& type) {
    return type == "-bool" || type == "-int" || type == "-float" || type == "-string" ||
           type == "-json";
}

std::optional<PropertyListValue> defaultsValue(const std::string& type, const std::string& text) {
    if (type == "-string") {
        return PropertyListValue(text);
    }
    if (type == "-bool") {
        // Compared case-insensitively: "YES" gives true, while "2" or "on" give no value.
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "yes" || lower == "true" || lower == "1") {
            return PropertyListValue(true);
        }
        if (lower == "no" || lower == "false" || lower == "0") {
            return PropertyListValue(false);
        }
        return std::nullopt;
    }
    if (type == "-int") {
        std::int64_t value = 0;
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, value);
        // The whole text must be consumed: "12abc", "1e3" or "+5" fail, and a value beyond the
        // 64-bit range fails with out of range.
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
            return std::nullopt;
        }
        return PropertyListValue(value);
    }
    if (type == "-float") {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod skips leading spaces, so " 1.5" parses; "inf", "nan" and "1e999" parse but are
        // refused as not finite.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return PropertyListValue(value);
    }
    if (type == "-json") {
        try {
            // A parse error from the JSON reader gives no value instead of propagating.
            return valueFromJsonText(text);
        } catch (const Tern::Error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace Quillbox
