/*
 * Table-driven tests for the CSS value helpers: colour parsing, length conversion to points,
 * splitting declaration lists and reading font-family names. Each case pairs an input with its
 * expected optional result, and nullopt marks input the parser must reject. The << value after
 * each check names the failing input.
 */
#include "tern/richtext/CSSValues.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Tern::Color;

// Components are fractions of 1. #f00 expands each hex digit, rgb() channels are divided by 255
// (51 gives 0.2), and percentages map directly. Values out of range are clamped, so 300 becomes 1
// and -5 becomes 0. A wrong digit count, a non-hex digit, a missing channel or NaN all give
// nullopt.
TEST(CSSValuesTest, ParsesColourNotations) {
    const struct {
        const char* value;
        std::optional<Color> color;
    } cases[] = {
        {"#f00", Color{1, 0, 0, 1}},
        {" #00FF0080 ", Color{0, 1, 0, 128 / 255.0}},
        {"#0000ff", Color{0, 0, 1, 1}},
        {"rgb(255, 0, 51)", Color{1, 0, 0.2, 1}},
        {"RGBA(0 0 255 / 0.25)", Color{0, 0, 1, 0.25}},
        {"rgb(100%, 50%, 0%)", Color{1, 0.5, 0, 1}},
        {"rgb(300, -5, 0)", Color{1, 0, 0, 1}},
        {"Navy", Color{0, 0, 128 / 255.0, 1}},
        {"transparent", Color{0, 0, 0, 0}},
        {"#ff", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(a, b, c)", std::nullopt},
        {"rgb(nan, 0, 0)", std::nullopt},
        {"chartreuse-ish", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, color] : cases) {
        EXPECT_EQ(Tern::parseCSSColor(value), color) << value;
    }
}

// The second argument, 10, is the size that em and % resolve against, so 1.5em gives 15 and 200%
// gives 20. Pixels count as three quarters of a point (16px gives 12, -4PX gives -3). A bare
// number other than 0, a missing number and an overflowing one are rejected.
TEST(CSSValuesTest, ParsesLengthsInPoints) {
    const struct {
        const char* value;
        std::optional<double> points;
    } cases[] = {
        {"12pt", 12},
        {"16px", 12},
        {"1.5em", 15},
        {"200%", 20},
        {"0", 0},
        {"-4PX", -3},
        {"12", std::nullopt},
        {"pt", std::nullopt},
        {"1e999pt", std::nullopt},
    };
    for (const auto& [value, points] : cases) {
        EXPECT_EQ(Tern::parseCSSLength(value, 10), points) << value;
    }
}

// Names are trimmed and lowercased, semicolons inside quotes do not split, and !important is
// dropped. Empty and colon-less declarations are skipped. firstCSSFontFamily unquotes the first
// family, and quotedCSSFontFamily must produce a form that firstCSSFontFamily reads back
// unchanged.
TEST(CSSValuesTest, SplitsDeclarationsOutsideQuotes) {
    std::vector<std::pair<std::string, std::string>> seen;
    Tern::forEachCSSDeclaration(
        " Font-Family : 'a;b', \"c\\\";d\" ; color:red !important;;broken; x:y",
        [&seen](std::string_view name, std::string_view value) { seen.emplace_back(name, value); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"font-family", "'a;b', \"c\\\";d\""}, {"color", "red"}, {"x", "y"}}));
    EXPECT_EQ(Tern::firstCSSFontFamily("'a;b', \"c\""), "a;b");
    EXPECT_EQ(Tern::firstCSSFontFamily(" Helvetica Neue , Arial"), "Helvetica Neue");
    EXPECT_EQ(Tern::firstCSSFontFamily(Tern::quotedCSSFontFamily("it's \\ odd")), "it's \\ odd");
}

}  // namespace
