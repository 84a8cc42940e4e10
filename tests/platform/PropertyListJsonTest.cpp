/*
 * Checks the JSON form of PropertyListValue, written by jsonTextOf and read by valueFromJsonText.
 * Values must round-trip with their type intact: integers and doubles stay distinct, byte arrays
 * become objects with a base64 "$data" string, and dictionaries whose keys begin with '$' still
 * read back as dictionaries. Malformed input throws a Tern::Error whose message says what is
 * wrong, starting either "malformed settings value" or "not valid JSON".
 */
#include "platform/PropertyListJson.h"

#include "tern/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Quillbox::ByteArray;
using Quillbox::jsonTextOf;
using Quillbox::PropertyListValue;
using Quillbox::valueFromJsonText;

struct RoundTrip {
    const char* name;
    PropertyListValue value;
};

// Lets gtest print a parameter as just its name instead of the value's bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.name;
}

class PropertyListJsonRoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(PropertyListJsonRoundTripTest, ReadsBackTheSameValueAndType) {
    const PropertyListValue& value = GetParam().value;
    // The JSON text is streamed so that a failed round trip shows what was written.
    EXPECT_EQ(valueFromJsonText(jsonTextOf(value)), value) << jsonTextOf(value);
}

ByteArray allBytes() {
    ByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

// The cases cover the int64 limits, the smallest subnormal double, and infinities, which JSON
// numbers cannot express. They also cover a string with escapes and non-ASCII text, byte arrays of
// 0 to 3 bytes that cover every base64 padding length, every byte value, and dictionaries shaped
// like the tagged forms.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyListJsonRoundTripTest,
    testing::Values(
        RoundTrip{"null", PropertyListValue()}, RoundTrip{"bool", PropertyListValue(true)},
        RoundTrip{"largestInteger", PropertyListValue(std::numeric_limits<std::int64_t>::max())},
        RoundTrip{"smallestInteger", PropertyListValue(std::numeric_limits<std::int64_t>::min())},
        RoundTrip{"wholeDouble", PropertyListValue(1.0)},
        RoundTrip{"tenth", PropertyListValue(0.1)},
        RoundTrip{"tinyDouble", PropertyListValue(5e-324)},
        RoundTrip{"hugeDouble", PropertyListValue(1.7e308)},
        RoundTrip{"infinity", PropertyListValue(std::numeric_limits<double>::infinity())},
        RoundTrip{"negativeInfinity", PropertyListValue(-std::numeric_limits<double>::infinity())},
        RoundTrip{"string", PropertyListValue("tab\t, line\n, quote \", ⇥ and ↩")},
        RoundTrip{"emptyData", PropertyListValue(ByteArray{})},
        RoundTrip{"dataOfOneByte", PropertyListValue(ByteArray{0xFF})},
        RoundTrip{"dataOfTwoBytes", PropertyListValue(ByteArray{0, 0xFE})},
        RoundTrip{"dataOfThreeBytes", PropertyListValue(ByteArray{1, 2, 3})},
        RoundTrip{"everyByte", PropertyListValue(allBytes())},
        RoundTrip{"nested", PropertyListValue(PropertyListValue::Dictionary{
                                {"list", PropertyListValue::Array{PropertyListValue(1),
                                                                  PropertyListValue(1.0),
                                                                  PropertyListValue(ByteArray{9})}},
                                {"empty", PropertyListValue::Dictionary{}}})},
        RoundTrip{"dictionaryThatLooksLikeData", PropertyListValue(PropertyListValue::Dictionary{
                                                     {"$data", PropertyListValue("AAAA")}})},
        RoundTrip{"dictionaryWithOneDollarKey",
                  PropertyListValue(PropertyListValue::Dictionary{
                      {"$dictionary", PropertyListValue::Dictionary{}}})}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(PropertyListJsonTest, KeepsIntegersAndDoublesApartInTheText) {
    EXPECT_EQ(jsonTextOf(PropertyListValue(1)), "1\n");
    // The double is written with a decimal point so that it reads back as a double and not as
    // integer 1.
    EXPECT_EQ(jsonTextOf(PropertyListValue(1.0)), "1.0\n");
    // Three bytes encode to four base64 characters with no padding.
    EXPECT_EQ(jsonTextOf(PropertyListValue(ByteArray{'h', 'i', '!'})), "{\"$data\":\"aGkh\"}\n");
}

TEST(PropertyListJsonTest, NanSurvivesAsNan) {
    PropertyListValue read = valueFromJsonText(jsonTextOf(PropertyListValue(std::nan(""))));
    ASSERT_NE(read.getIf<double>(), nullptr);
    // NaN never compares equal to itself, so the test checks the type and isnan instead of using
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*read.getIf<double>()));
}

TEST(PropertyListJsonTest, ReadsNumbersOutsideTheIntegerRangeAsDoubles) {
    EXPECT_EQ(valueFromJsonText("9223372036854775807"), PropertyListValue(9223372036854775807));
    // 18446744073709551615 exceeds the int64 maximum on the line above, so it reads as a double
    // rather than failing.
    EXPECT_EQ(valueFromJsonText("18446744073709551615"), PropertyListValue(18446744073709551615.0));
}

TEST(PropertyListJsonTest, ReplacesInvalidUtf8InsteadOfFailing) {
    // The lone 0xFF byte is replaced somewhere between writing and reading instead of raising an
    // error, and the bytes around it survive.
    PropertyListValue read =
        valueFromJsonText(jsonTextOf(PropertyListValue(std::string("a\xFF") + "b")));
    EXPECT_EQ(read, PropertyListValue("a\xEF\xBF\xBD"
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

class PropertyListJsonMalformedTest : public testing::TestWithParam<Malformed> {};

TEST_P(PropertyListJsonMalformedTest, ThrowsACoreErrorSayingWhatIsWrong) {
    try {
        valueFromJsonText(GetParam().text);
        FAIL() << "no error";
    } catch (const Tern::Error& error) {
        // The whole message is compared exactly, and the code is Core even when the JSON parser
        // itself rejects the text.
        EXPECT_EQ(error.message(), GetParam().message);
        EXPECT_EQ(error.code(), Tern::Error::Core);
    }
}

// A base64 length not divisible by 4, a bad character, '=' before the end and three '=' are each
// refused. A "$data" whose value is no string, a "$double" with an unknown value and an unknown
// tag nested in a list are each an unknown form. 600 nested arrays pass the 512-level limit, and
// parser errors such as number overflow arrive prefixed with "not valid JSON: ".
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyListJsonMalformedTest,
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
                  "malformed settings value: values nested deeper than 512 levels"},
        Malformed{"numberBeyondDouble", R"({"Key": [1e999]})",
                  "not valid JSON: [json.exception.out_of_range.406] number overflow parsing "
                  "'1e999'"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(PropertyListJsonTest, TextThatIsNoJsonSaysWhere) {
    try {
        valueFromJsonText("{\"a\": tru}");
        FAIL() << "no error";
    } catch (const Tern::Error& error) {
        EXPECT_THAT(error.message(), testing::StartsWith("not valid JSON: "));
        // The parser's position is passed through, so a bad literal in the first line is located
        // by line and column.
        EXPECT_THAT(error.message(), testing::HasSubstr("line 1, column 10"));
    }
}

}  // namespace
