/*
 * Tests the conversion of settings values to JSON text and back. A parameterized table writes each
 * value with jsonTextOf and requires valueFromJsonText to return an equal value. Equality
 * distinguishes types, so an integer must not come back as a double, nor data as a string. Single
 * tests pin the text form of numbers and data and the handling of NaN, large integers and invalid
 * UTF-8. A second table checks the error message and code for each kind of malformed input.
 */
#include "platform/ValueJson.h"

#include "tern/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Quillbox::ByteArray;
using Quillbox::jsonTextOf;
using Quillbox::Value;
using Quillbox::valueFromJsonText;

struct RoundTrip {
    // Used only as the generated test name and in failure output, through PrintTo.
    const char* name;
    Value value;
};

// Lets gtest print a case by its name instead of dumping the value's bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.name;
}

class ValueJsonRoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(ValueJsonRoundTripTest, ReadsBackTheSameValueAndType) {
    const Value& value = GetParam().value;
    // On failure, shows the text that was written.
    EXPECT_EQ(valueFromJsonText(jsonTextOf(value)), value) << jsonTextOf(value);
}

// Returns the 256 byte values 0 to 255 in order, so every possible byte passes through the data
// encoding.
ByteArray allBytes() {
    ByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

// Data of 0 to 3 bytes covers each remainder of the length divided by 3. The last two cases are
// dictionaries whose keys begin with a dollar sign, like the $data form shown below, and they must
// still come back as dictionaries.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueJsonRoundTripTest,
    testing::Values(RoundTrip{"null", Value()}, RoundTrip{"bool", Value(true)},
                    RoundTrip{"largestInteger", Value(std::numeric_limits<std::int64_t>::max())},
                    RoundTrip{"smallestInteger", Value(std::numeric_limits<std::int64_t>::min())},
                    RoundTrip{"wholeDouble", Value(1.0)}, RoundTrip{"tenth", Value(0.1)},
                    RoundTrip{"tinyDouble", Value(5e-324)}, RoundTrip{"hugeDouble", Value(1.7e308)},
                    RoundTrip{"infinity", Value(std::numeric_limits<double>::infinity())},
                    RoundTrip{"negativeInfinity", Value(-std::numeric_limits<double>::infinity())},
                    RoundTrip{"string", Value("tab\t, line\n, quote \", ⇥ and ↩")},
                    RoundTrip{"emptyData", Value(ByteArray{})},
                    RoundTrip{"dataOfOneByte", Value(ByteArray{0xFF})},
                    RoundTrip{"dataOfTwoBytes", Value(ByteArray{0, 0xFE})},
                    RoundTrip{"dataOfThreeBytes", Value(ByteArray{1, 2, 3})},
                    RoundTrip{"everyByte", Value(allBytes())},
                    RoundTrip{"nested",
                              Value(Value::Dictionary{
                                  {"list", Value::Array{Value(1), Value(1.0), Value(ByteArray{9})}},
                                  {"empty", Value::Dictionary{}}})},
                    RoundTrip{"dictionaryThatLooksLikeData",
                              Value(Value::Dictionary{{"$data", Value("AAAA")}})},
                    RoundTrip{"dictionaryWithOneDollarKey",
                              Value(Value::Dictionary{{"$dictionary", Value::Dictionary{}}})}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(ValueJsonTest, KeepsIntegersAndDoublesApartInTheText) {
    // An integral double keeps its ".0" so it reads back as a double; every text ends with a
    // newline.
    EXPECT_EQ(jsonTextOf(Value(1)), "1\n");
    EXPECT_EQ(jsonTextOf(Value(1.0)), "1.0\n");
    // Data becomes an object with a single $data key whose string is the base64 of the bytes, here
    // the three bytes h, i and !.
    EXPECT_EQ(jsonTextOf(Value(ByteArray{'h', 'i', '!'})), "{\n  \"$data\": \"aGkh\"\n}\n");
}

TEST(ValueJsonTest, NanSurvivesAsNan) {
    // NaN never equals itself, so instead of comparing values the test checks that the result
    // holds a double that is NaN.
    Value read = valueFromJsonText(jsonTextOf(Value(std::nan(""))));
    ASSERT_NE(read.getIf<double>(), nullptr);
    EXPECT_TRUE(std::isnan(*read.getIf<double>()));
}

TEST(ValueJsonTest, ReadsNumbersOutsideTheIntegerRangeAsDoubles) {
    EXPECT_EQ(valueFromJsonText("9223372036854775807"), Value(9223372036854775807));
    // 18446744073709551615 is 2^64 − 1, beyond the signed 64-bit range, so it comes back as a
    // double rather than failing; the largest signed value on the line above still reads as an
    // integer.
    EXPECT_EQ(valueFromJsonText("18446744073709551615"), Value(18446744073709551615.0));
}

TEST(ValueJsonTest, ReplacesInvalidUtf8InsteadOfFailing) {
    // The byte 0xFF cannot occur in UTF-8. Reading replaces it with EF BF BD, the UTF-8 form of
    // U+FFFD, and keeps the rest of the string.
    Value read = valueFromJsonText(jsonTextOf(Value(std::string("a\xFF") + "b")));
    EXPECT_EQ(read, Value("a\xEF\xBF\xBD"
                          "b"));
}

struct Malformed {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const Malformed& c, std::ostream* out) {
    *out << c.name;
}

class ValueJsonMalformedTest : public testing::TestWithParam<Malformed> {};

// Each malformed input must throw the core error type with the Core code and exactly the listed
// message.
TEST_P(ValueJsonMalformedTest, ThrowsACoreErrorSayingWhatIsWrong) {
    try {
        valueFromJsonText(GetParam().text);
        FAIL() << "no error";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), GetParam().message);
        EXPECT_EQ(error.code(), Tern::Error::Core);
    }
}

// "abc" has 3 characters, not a multiple of 4. Padding in the middle and three padding characters
// are reported as invalid characters, not as bad lengths. A $data value that is not a string, or a
// tag the reader does not know, is an unknown form naming the tag, even inside a list within a
// dictionary. 600 nested arrays exceed the 512-level limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueJsonMalformedTest,
    testing::Values(
        Malformed{"badBase64Length", R"({"$data": "abc"})",
                  "malformed settings value: base64 data whose length is not a multiple of 4"},
        Malformed{"badBase64Character", R"({"$data": "ab*c"})",
                  "malformed settings value: invalid character in base64 data"},
        Malformed{"paddingInTheMiddle", R"({"$data": "a=bcdefg"})",
                  "malformed settings value: invalid character in base64 data"},
        Malformed{"tripleOfPadding", R"({"$data": "a==="})",
                  "malformed settings value: invalid character in base64 data"},
        Malformed{"dataThatIsNoString", R"({"$data": 12})",
                  "malformed settings value: unknown form \"$data\""},
        Malformed{"unknownDouble", R"({"$double": "huge"})",
                  "malformed settings value: unknown form \"$double\""},
        Malformed{"unknownTag", R"({"list": [{"$date": 0}]})",
                  "malformed settings value: unknown form \"$date\""},
        Malformed{"tooDeep", std::string(600, '[') + std::string(600, ']'),
                  "malformed settings value: values nested deeper than 512 levels"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(ValueJsonTest, TextThatIsNoJsonSaysWhere) {
    try {
        // The text {"a": tru} is first found wrong at column 10, the closing brace after the
        // unfinished literal, counting the opening brace as column 1.
        valueFromJsonText("{\"a\": tru}");
        FAIL() << "no error";
    } catch (const Tern::Error& error) {
        EXPECT_THAT(error.message(), testing::StartsWith("not valid JSON: "));
        EXPECT_THAT(error.message(), testing::HasSubstr("line 1, column 10"));
    }
}

}  // namespace
