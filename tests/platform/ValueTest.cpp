/*
 * Tests the scalar conversions, comparison and exact-type access of the settings value type. A
 * parameterized table reads each value as bool, integer, double and optional string. Further tests
 * check NaN, that equality requires the same type, and that getIf and valueForKey answer only for
 * the exact stored type.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Quillbox::ByteArray;
using Quillbox::Value;

struct Conversion {
    const char* name;
    Value value;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    // Empty for values with no text form: null, data and arrays.
    std::optional<std::string> asString;
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name;
}

class ValueConversionTest : public testing::TestWithParam<Conversion> {};

// Each case checks all four readings of one value.
TEST_P(ValueConversionTest, ReadsAsEveryScalarType) {
    const Conversion& c = GetParam();
    EXPECT_EQ(c.value.toBool(), c.asBool);
    EXPECT_EQ(c.value.toInteger(), c.asInteger);
    EXPECT_EQ(c.value.toDouble(), c.asDouble);
    EXPECT_EQ(c.value.toString(), c.asString);
}

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// Doubles drop their fraction toward zero, so 2.75 gives 2 and -2.75 gives -2, and saturate
// outside the range, so 1e300 gives the largest integer. A double's bool does not follow its
// integer: 0.1 reads as 0 yet as true. Text converts to a number only as a whole: "17" gives 17
// and "12abc" gives 0. "YES" and "True" read as true but as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueConversionTest,
    testing::Values(Conversion{"null", Value(), false, 0, 0, std::nullopt},
                    Conversion{"true", Value(true), true, 1, 1, "1"},
                    Conversion{"false", Value(false), false, 0, 0, "0"},
                    Conversion{"integer", Value(-42), true, -42, -42, "-42"},
                    Conversion{"zero", Value(0), false, 0, 0, "0"},
                    Conversion{"largestInteger", Value(int64Max), true, int64Max,
                               9223372036854775807.0, "9223372036854775807"},
                    Conversion{"fraction", Value(2.75), true, 2, 2.75, "2.75"},
                    Conversion{"negativeFraction", Value(-2.75), true, -2, -2.75, "-2.75"},
                    Conversion{"tenth", Value(0.1), true, 0, 0.1, "0.1"},
                    Conversion{"hugeDouble", Value(1e300), true, int64Max, 1e300, "1e+300"},
                    Conversion{"hugeNegativeDouble", Value(-1e300), true, int64Min, -1e300,
                               "-1e+300"},
                    Conversion{"yes", Value("YES"), true, 0, 0, "YES"},
                    Conversion{"trueText", Value("True"), true, 0, 0, "True"},
                    Conversion{"integerText", Value("17"), true, 17, 17, "17"},
                    Conversion{"decimalText", Value("0.5"), true, 0, 0.5, "0.5"},
                    Conversion{"zeroText", Value("0"), false, 0, 0, "0"},
                    Conversion{"word", Value("no"), false, 0, 0, "no"},
                    Conversion{"numberWithTrailingText", Value("12abc"), false, 0, 0, "12abc"},
                    Conversion{"data", Value(ByteArray{1}), false, 0, 0, std::nullopt},
                    Conversion{"array", Value(Value::Array{Value(1)}), false, 0, 0, std::nullopt}),
    [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

TEST(ValueTest, NanReadsAsFalseAndZero) {
    Value nan(std::numeric_limits<double>::quiet_NaN());
    // NaN reads as false and 0, unlike other nonzero doubles, and the text "nan" reads as false
    // too.
    EXPECT_FALSE(nan.toBool());
    EXPECT_EQ(nan.toInteger(), 0);
    EXPECT_FALSE(Value("nan").toBool());
}

TEST(ValueTest, EqualityIsStrictAboutTheType) {
    // Each pair differs only in type, so none compare equal.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(), Value(false));
    // Integers of different widths become the same type, so 7 compares equal either way.
    EXPECT_EQ(Value(std::int16_t{7}), Value(std::int64_t{7}));
    EXPECT_EQ(Value(ByteArray{1, 2}), Value(ByteArray{1, 2}));
    EXPECT_NE(Value(ByteArray{1, 2}), Value(ByteArray{1, 3}));
    Value::Dictionary nested{{"a", Value::Array{Value(1), Value("x")}}};
    EXPECT_EQ(Value(nested), Value(nested));
    Value::Dictionary other{{"a", Value::Array{Value(1.0), Value("x")}}};
    // Comparison reaches into nested containers: 1 against 1.0 inside an array makes the
    // dictionaries differ.
    EXPECT_NE(Value(nested), Value(other));
}

TEST(ValueTest, ExactTypeAccessAndDictionaryLookup) {
    Value dictionary(Value::Dictionary{{"rawShortcut", Value("KCM:(18,768)")}});
    EXPECT_EQ(dictionary.type(), Value::Type::Dictionary);
    EXPECT_EQ(dictionary.valueForKey("rawShortcut"), Value("KCM:(18,768)"));
    EXPECT_TRUE(dictionary.valueForKey("missing").isNull());
    // valueForKey on a value that is not a dictionary answers null rather than failing.
    EXPECT_TRUE(Value(3).valueForKey("rawShortcut").isNull());
    // getIf returns a pointer only for the exact stored type, so an integer cannot be read as a
    // double this way.
    EXPECT_EQ(Value(3).getIf<double>(), nullptr);
    ASSERT_NE(Value(3).getIf<std::int64_t>(), nullptr);
    EXPECT_EQ(*Value(3).getIf<std::int64_t>(), 3);
}

}  // namespace
