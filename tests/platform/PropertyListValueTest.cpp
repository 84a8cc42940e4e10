#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Quillbox::ByteArray;
using Quillbox::PropertyListValue;

// One table row: a value and what each reader should return. asString is nullopt for values with
// no text form, which are null, data and arrays.
struct Conversion {
    const char* name;
    PropertyListValue value;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
};

// Gives gtest the row name to print, so a failure message names the row instead of dumping the
// struct's bytes.
void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name;
}

class ValueConversionTest : public testing::TestWithParam<Conversion> {};

TEST_P(ValueConversionTest, ReadsAsEveryScalarType) {
    const Conversion& c = GetParam();
    EXPECT_EQ(c.value.toBool(), c.asBool);
    EXPECT_EQ(c.value.toInteger(), c.asInteger);
    // This is an exact double comparison. It holds because each expected value is written as the
    // same literal used to build the value, such as 0.1 for 0.1.
    EXPECT_EQ(c.value.toDouble(), c.asDouble);
    EXPECT_EQ(c.value.toString(), c.asString);
}

// These bounds are the saturation results the table expects. toInteger of 1e300 gives int64Max and
// of -1e300 gives int64Min, while fractions truncate toward zero, so 2.75 gives 2 and -2.75 gives
// -2.
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// The text rows show that only a whole-string number counts. "17" reads as 17 and true, but
// "12abc" reads as 0 and false. "YES" and "True" read as true with integer 0. The name lambda
// turns each row's name into the test-name suffix, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueConversionTest,
    testing::Values(
        Conversion{"null", PropertyListValue(), false, 0, 0, std::nullopt},
        Conversion{"true", PropertyListValue(true), true, 1, 1, "1"},
        Conversion{"false", PropertyListValue(false), false, 0, 0, "0"},
        Conversion{"integer", PropertyListValue(-42), true, -42, -42, "-42"},
        Conversion{"zero", PropertyListValue(0), false, 0, 0, "0"},
        Conversion{"largestInteger", PropertyListValue(int64Max), true, int64Max,
                   9223372036854775807.0, "9223372036854775807"},
        Conversion{"fraction", PropertyListValue(2.75), true, 2, 2.75, "2.75"},
        Conversion{"negativeFraction", PropertyListValue(-2.75), true, -2, -2.75, "-2.75"},
        Conversion{"tenth", PropertyListValue(0.1), true, 0, 0.1, "0.1"},
        Conversion{"hugeDouble", PropertyListValue(1e300), true, int64Max, 1e300, "1e+300"},
        Conversion{"hugeNegativeDouble", PropertyListValue(-1e300), true, int64Min, -1e300,
                   "-1e+300"},
        Conversion{"yes", PropertyListValue("YES"), true, 0, 0, "YES"},
        Conversion{"trueText", PropertyListValue("True"), true, 0, 0, "True"},
        Conversion{"integerText", PropertyListValue("17"), true, 17, 17, "17"},
        Conversion{"decimalText", PropertyListValue("0.5"), true, 0, 0.5, "0.5"},
        Conversion{"zeroText", PropertyListValue("0"), false, 0, 0, "0"},
        Conversion{"word", PropertyListValue("no"), false, 0, 0, "no"},
        Conversion{"numberWithTrailingText", PropertyListValue("12abc"), false, 0, 0, "12abc"},
        Conversion{"data", PropertyListValue(ByteArray{1}), false, 0, 0, std::nullopt},
        Conversion{"array", PropertyListValue(PropertyListValue::Array{PropertyListValue(1)}),
                   false, 0, 0, std::nullopt}),
    [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// A NaN double reads as false and 0, and the text "nan" also reads as false, not as a number.
TEST(ValueTest, NanReadsAsFalseAndZero) {
    PropertyListValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nan.toBool());
    EXPECT_EQ(nan.toInteger(), 0);
    EXPECT_FALSE(PropertyListValue("nan").toBool());
}

// Equality compares the stored type before the contents, so 1, 1.0, true and "1" all differ, and
// null differs from false. Integers of different widths compare equal, so 7 stored from int16
// equals 7 from int64. One 1 against 1.0 deep inside an array is enough to make two dictionaries
// differ.
TEST(ValueTest, EqualityIsStrictAboutTheType) {
    EXPECT_NE(PropertyListValue(1), PropertyListValue(1.0));
    EXPECT_NE(PropertyListValue(1), PropertyListValue(true));
    EXPECT_NE(PropertyListValue("1"), PropertyListValue(1));
    EXPECT_NE(PropertyListValue(), PropertyListValue(false));
    EXPECT_EQ(PropertyListValue(std::int16_t{7}), PropertyListValue(std::int64_t{7}));
    EXPECT_EQ(PropertyListValue(ByteArray{1, 2}), PropertyListValue(ByteArray{1, 2}));
    EXPECT_NE(PropertyListValue(ByteArray{1, 2}), PropertyListValue(ByteArray{1, 3}));
    PropertyListValue::Dictionary nested{
        {"a", PropertyListValue::Array{PropertyListValue(1), PropertyListValue("x")}}};
    EXPECT_EQ(PropertyListValue(nested), PropertyListValue(nested));
    PropertyListValue::Dictionary other{
        {"a", PropertyListValue::Array{PropertyListValue(1.0), PropertyListValue("x")}}};
    EXPECT_NE(PropertyListValue(nested), PropertyListValue(other));
}

// getIf returns a non-null pointer only when the stored type matches exactly, so an integer yields
// nullptr for double. valueForKey yields a null value both for a missing key and when the receiver
// is not a dictionary.
TEST(ValueTest, ExactTypeAccessAndDictionaryLookup) {
    PropertyListValue dictionary(
        PropertyListValue::Dictionary{{"rawShortcut", PropertyListValue("KCM:(18,768)")}});
    EXPECT_EQ(dictionary.type(), PropertyListValue::Type::Dictionary);
    EXPECT_EQ(dictionary.valueForKey("rawShortcut"), PropertyListValue("KCM:(18,768)"));
    EXPECT_TRUE(dictionary.valueForKey("missing").isNull());
    EXPECT_TRUE(PropertyListValue(3).valueForKey("rawShortcut").isNull());
    EXPECT_EQ(PropertyListValue(3).getIf<double>(), nullptr);
    ASSERT_NE(PropertyListValue(3).getIf<std::int64_t>(), nullptr);
    EXPECT_EQ(*PropertyListValue(3).getIf<std::int64_t>(), 3);
}

}  // namespace
