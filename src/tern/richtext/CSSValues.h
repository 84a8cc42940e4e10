// The few pieces of CSS that rich text in HTML carries in its style attributes: declarations,
// colours and lengths. Parsing is forgiving: a value that cannot be read yields none and is
// ignored by the caller, as a browser ignores it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tern/text/Color.h"

namespace Tern {

// Calls `visit` with each declaration of a style attribute, the name in lower case and the value
// trimmed and without "!important". Semicolons inside quotes do not end a declaration.
void forEachCSSDeclaration(
    std::string_view style,
    const std::function<void(std::string_view name, std::string_view value)>& visit);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb()" and "rgba()" (with numbers or percentages,
// separated by commas or spaces), "transparent" and the sixteen basic colour names.
std::optional<Color> parseCSSColor(std::string_view value);
// "rgb(r, g, b)" with components from 0 to 255, or "rgba(r, g, b, a)" when alpha is not 1.
std::string formatCSSColor(const Color& color);

// A length in points: "pt", "px" (3/4 point), "em" and "%" relative to `fontSize`; a bare 0.
std::optional<double> parseCSSLength(std::string_view value, double fontSize);

// The first family of a font-family value, unquoted.
std::string firstCSSFontFamily(std::string_view value);
// A font-family value naming `family` alone, quoted.
std::string quotedCSSFontFamily(std::string_view family);

// Shortest decimal form of a number that reads back as the same double.
std::string formatCSSNumber(double value);

}  // namespace Tern
