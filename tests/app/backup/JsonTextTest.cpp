/*
 * Checks the backup's JSON writers by parsing what they append with nlohmann::json.
 * appendJsonString must read back as the same text, with each ill-formed UTF-8 sequence replaced
 * by U+FFFD. appendJsonNumber must give back each double exactly without exponent notation, write
 * infinity as null, and write the extreme 64-bit integers in full.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/backup/JsonText.h"

namespace Quillbox {
namespace {

TEST(JsonTextTest, StringsReadBackAsTheirTextWithIllFormedUTF8Replaced) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
        {"line\nbreak\ttab\rreturn", "line\nbreak\ttab\rreturn"},
        {std::string("nul\0bell\x07", 9), std::string("nul\0bell\x07", 9)},
        {"Crème brûlée ✓ 𝄞", "Crème brûlée ✓ 𝄞"},
        // A lone continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF.
        {"a\x80z", "a\xEF\xBF\xBDz"},
        {"cut \xE2\x9C", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [text, expected] : cases) {
        std::string json;
        appendJsonString(json, text);
        EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), expected) << json;
    }
}

TEST(JsonTextTest, NumbersReadBackExactly) {
    for (double value : {0.0, -0.5, 0.1, 1600000000.0, 1600000000.123456, 1e-7, 123456789.0 / 7,
                         1e300, -2.5e-300}) {
        std::string json;
        appendJsonNumber(json, value);
        // Even 1e300 and -2.5e-300 must be spelled out in plain digits, with no exponent.
        EXPECT_EQ(json.find_first_of("eE"), std::string::npos) << json;
        EXPECT_EQ(std::strtod(json.c_str(), nullptr), value) << json;
    }
    std::string json;
    appendJsonNumber(json, std::numeric_limits<double>::infinity());
    EXPECT_EQ(json, "null");
    json.clear();
    appendJsonNumber(json, std::numeric_limits<std::int64_t>::min());
    // `json += ' '` returns the string itself, so the second number is appended after a space in
    // the same buffer.
    appendJsonNumber(json += ' ', std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(json, "-9223372036854775808 18446744073709551615");
}

}  // namespace
}  // namespace Quillbox
