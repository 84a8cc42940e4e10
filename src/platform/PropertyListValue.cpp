/*
 * Implements the converting accessors of PropertyListValue. Each accessor switches on the stored
 * type. Strings go through the whole-text parsers wholeInteger and wholeDouble. Doubles become
 * integers only through integerOf, which clamps rather than converting out of range. Unparsable
 * input reads as 0 or false; only toString can answer with nothing.
 */
#include "platform/PropertyListValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace Quillbox {

namespace {

// Succeeds only when from_chars consumes every character: "12" gives 12, while "12.5", " 12", ""
// or a number beyond the 64-bit range give nothing.
std::optional<std::int64_t> wholeInteger(std::string_view text) {
    std::int64_t result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return result;
}

std::optional<double> wholeDouble(std::string_view text) {
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return result;
}

// Only the letters of `text` are lowered, so `lowerCaseWord` must already be lower case. The
// four-iterator std::equal also needs equal lengths, so "YES" matches "yes" but "yes!" does not.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
    return std::equal(
        text.begin(), text.end(), lowerCaseWord.begin(), lowerCaseWord.end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// Cut toward zero and clamp, without the undefined behaviour of converting an out-of-range double.
std::int64_t integerOf(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    // 1e19 clamps to the maximum. -2^63 itself is not below -limit, so it converts exactly to the
    // minimum.
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<std::int64_t>(value);
}

std::string textOf(double value) {
    std::array<char, 32> buffer{};
    // Without a format, to_chars writes the shortest text that reads back as the same double, such
    // as "0.1". It writes no terminator, so the string ends at result.ptr.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

bool PropertyListValue::toBool() const {
    switch (type()) {
        case Type::Bool:
            return *getIf<bool>();
        case Type::Integer:
            return *getIf<std::int64_t>() != 0;
        case Type::Double:
            // NaN compares unequal to everything, so test for a real non-zero number.
            return *getIf<double>() < 0 || *getIf<double>() > 0;
        case Type::String: {
            const std::string& text = *getIf<std::string>();
            if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) {
                return true;
            }
            // Otherwise the Double case decides, so "2" is true while "0", "no" and "" are false.
            return PropertyListValue(wholeDouble(text).value_or(0)).toBool();
        }
        default:
            return false;
    }
}

std::int64_t PropertyListValue::toInteger() const {
    switch (type()) {
        case Type::Bool:
            return *getIf<bool>() ? 1 : 0;
        case Type::Integer:
            return *getIf<std::int64_t>();
        case Type::Double:
            return integerOf(*getIf<double>());
        case Type::String: {
            const std::string& text = *getIf<std::string>();
            // Integer text is taken directly and keeps full precision. "3.7" fails here and gives
            // 3 through the double path. "9223372036854775808" fails too, and clamps to the
            // maximum.
            if (auto integer = wholeInteger(text)) {
                return *integer;
            }
            return integerOf(wholeDouble(text).value_or(0));
        }
        default:
            return 0;
    }
}

double PropertyListValue::toDouble() const {
    switch (type()) {
        case Type::Bool:
            return *getIf<bool>() ? 1 : 0;
        case Type::Integer:
            return static_cast<double>(*getIf<std::int64_t>());
        case Type::Double:
            return *getIf<double>();
        case Type::String:
            return wholeDouble(*getIf<std::string>()).value_or(0);
        default:
            return 0;
    }
}

std::optional<std::string> PropertyListValue::toString() const {
    switch (type()) {
        case Type::Bool:
            return *getIf<bool>() ? "1" : "0";
        case Type::Integer:
            return std::to_string(*getIf<std::int64_t>());
        case Type::Double:
            return textOf(*getIf<double>());
        case Type::String:
            return *getIf<std::string>();
        default:
            return std::nullopt;
    }
}

const PropertyListValue& PropertyListValue::valueForKey(std::string_view key) const {
    // Function-local static, so the reference returned for a missing key stays valid after the
    // call.
    static const PropertyListValue null;
    const Dictionary* dictionary = getIf<Dictionary>();
    if (dictionary == nullptr) {
        return null;
    }
    // The map's transparent comparator lets find take the string_view without building a
    // std::string.
    auto found = dictionary->find(key);
    return found == dictionary->end() ? null : found->second;
}

}  // namespace Quillbox
