/*
 * Reads and writes CSS values found in inline style attributes. It splits a style attribute into
 * name/value declarations, parses colors (hex, rgb/rgba functions, a small set of names) and
 * lengths in points, and extracts or quotes a font family. It also formats colors and numbers back
 * to CSS text. The parsers share helpers that trim CSS whitespace, lower-case into a fixed
 * 64-character buffer, and read numbers with from_chars.
 */
#include "tern/richtext/CSSValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tern {

namespace {

// CSS fixes 96 px and 72 pt per inch, so one pixel is 0.75 point; parseCSSLength answers in
// points.
constexpr double kPointsPerPixel = 0.75;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A lower-case copy of a short text, made without allocating: parsing runs for every element of
// a document. A text too long to be any name or value read here gives an empty copy.
class ShortLowercase {
  public:
    explicit ShortLowercase(std::string_view text) {
        // A text over 64 characters yields an empty view: parseCSSColor then answers nullopt, and
        // a longer property name is visited as an empty name.
        if (text.size() <= buffer_.size()) {
            for (const char c : text) {
                // Only ASCII A–Z are lowered; other bytes, including UTF-8 sequences, are copied
                // unchanged.
                buffer_[size_++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
    }
    std::string_view view() const { return {buffer_.data(), size_}; }

  private:
    std::array<char, 64> buffer_{};
    std::size_t size_ = 0;
};

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    // from_chars takes no leading plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12px" fails here. isfinite rejects "inf" and "nan",
    // which from_chars accepts.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<Color> parseHexColor(std::string_view digits) {
    std::array<int, 4> components = {255, 255, 255, 255};
    // Only 3, 4, 6 or 8 digits are accepted; with 3 or 6 digits, alpha keeps its default of 255.
    const bool shortForm = digits.size() == 3 || digits.size() == 4;
    if (!shortForm && digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    const std::size_t width = shortForm ? 1 : 2;
    for (std::size_t index = 0; index * width < digits.size(); ++index) {
        int value = 0;
        const char* start = digits.data() + index * width;
        const auto result = std::from_chars(start, start + width, value, 16);
        if (result.ec != std::errc() || result.ptr != start + width) {
            return std::nullopt;
        }
        // A short-form digit times 17 repeats it: "f" gives 255, "8" gives 136 (0x88), so "#f80"
        // becomes 1, 0.533, 0 with alpha 1.
        components[index] = shortForm ? value * 17 : value;
    }
    return Color{components[0] / 255.0, components[1] / 255.0, components[2] / 255.0,
                 components[3] / 255.0};
}

std::optional<Color> parseFunctionColor(std::string_view arguments) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Commas, slashes and whitespace all separate parts, and runs of separators add no empty
    // parts, so "255, 0, 0 / 50%" gives four parts.
    for (std::size_t index = 0; index <= arguments.size(); ++index) {
        if (index == arguments.size() || arguments[index] == ',' || arguments[index] == '/' ||
            isSpace(arguments[index])) {
            if (index > start) {
                parts.push_back(arguments.substr(start, index - start));
            }
            start = index + 1;
        }
    }
    if (parts.size() != 3 && parts.size() != 4) {
        return std::nullopt;
    }
    std::array<double, 4> components = {0, 0, 0, 1};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        std::string_view part = parts[index];
        const bool percentage = endsWith(part, "%");
        if (percentage) {
            part.remove_suffix(1);
        }
        const std::optional<double> value = parseNumber(part);
        if (!value) {
            return std::nullopt;
        }
        // Percentages divide by 100, a plain alpha is used as is, and plain color numbers divide
        // by 255, all clamped to 0–1. For example, "128 50% 0" gives 0.502, 0.5, 0.
        const double scale = percentage ? 100 : (index == 3 ? 1 : 255);
        components[index] = std::clamp(*value / scale, 0.0, 1.0);
    }
    return Color{components[0], components[1], components[2], components[3]};
}

}  // namespace

void forEachCSSDeclaration(
    std::string_view style,
    const std::function<void(std::string_view name, std::string_view value)>& visit) {
    // A declaration without a colon is skipped. The value is trimmed and loses a trailing
    // "!important" in any case; the name is trimmed and lower-cased.
    auto visitDeclaration = [&visit](std::string_view declaration) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        std::string_view value = trimmed(declaration.substr(colon + 1));
        constexpr std::string_view kImportant = "!important";
        if (value.size() >= kImportant.size() &&
            ShortLowercase(value.substr(value.size() - kImportant.size())).view() == kImportant) {
            value = trimmed(value.substr(0, value.size() - kImportant.size()));
        }
        // The name points into a temporary ShortLowercase that lives only until this call returns,
        // so visit must copy it to keep it; the value points into style.
        visit(ShortLowercase(trimmed(declaration.substr(0, colon))).view(), value);
    };
    std::size_t start = 0;
    char quote = 0;
    // Semicolons inside single or double quotes do not split, and a backslash inside quotes skips
    // the next character, so "content: 'a;b'; color: red" gives two declarations.
    for (std::size_t index = 0; index < style.size(); ++index) {
        const char c = style[index];
        if (quote != 0) {
            if (c == '\\') {
                ++index;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            visitDeclaration(style.substr(start, index - start));
            start = index + 1;
        }
    }
    // The last declaration needs no trailing semicolon; empty segments from ";;" have no colon and
    // are skipped.
    if (start < style.size()) {
        visitDeclaration(style.substr(start));
    }
}

std::optional<Color> parseCSSColor(std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 19> kNames = {{
        {"black", 0x000000},   {"silver", 0xc0c0c0},  {"gray", 0x808080}, {"grey", 0x808080},
        {"white", 0xffffff},   {"maroon", 0x800000},  {"red", 0xff0000},  {"purple", 0x800080},
        {"fuchsia", 0xff00ff}, {"green", 0x008000},   {"lime", 0x00ff00}, {"olive", 0x808000},
        {"yellow", 0xffff00},  {"navy", 0x000080},    {"blue", 0x0000ff}, {"teal", 0x008080},
        {"aqua", 0x00ffff},    {"magenta", 0xff00ff}, {"cyan", 0x00ffff},
    }};
    const ShortLowercase lowercase(trimmed(value));
    const std::string_view text = lowercase.view();
    if (!text.empty() && text.front() == '#') {
        return parseHexColor(text.substr(1));
    }
    for (const std::string_view function : {"rgb(", "rgba("}) {
        // starts_with has already ensured text is non-empty, so back() is valid here.
        if (text.starts_with(function) && text.back() == ')') {
            return parseFunctionColor(
                text.substr(function.size(), text.size() - function.size() - 1));
        }
    }
    if (text == "transparent") {
        return Color{0, 0, 0, 0};
    }
    for (const auto& [name, rgb] : kNames) {
        if (text == name) {
            // Names are packed as 0xRRGGBB: navy, 0x000080, gives 0, 0, 128/255 with full alpha.
            return Color{(rgb >> 16) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1};
        }
    }
    return std::nullopt;
}

std::string formatCSSColor(const Color& color) {
    auto component = [](double value) {
        // Each component is clamped, then rounded to 0–255: 0.5 × 255 = 127.5 becomes 128.
        return std::to_string(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    // Only an alpha of exactly 1 gives rgb(); any other alpha gives, for example, "rgba(255, 0, 0,
    // 0.5)".
    std::string result = color.alpha == 1 ? "rgb(" : "rgba(";
    result += component(color.red) + ", " + component(color.green) + ", " + component(color.blue);
    if (color.alpha != 1) {
        result += ", " + formatCSSNumber(std::clamp(color.alpha, 0.0, 1.0));
    }
    return result + ")";
}

std::optional<double> parseCSSLength(std::string_view value, double fontSize) {
    const ShortLowercase lowercase(trimmed(value));
    const std::string_view text = lowercase.view();
    static constexpr std::array<std::pair<std::string_view, double>, 3> kUnits = {{
        {"pt", 1},
        {"px", kPointsPerPixel},
        {"em", 0},
    }};
    for (const auto& [unit, scale] : kUnits) {
        // Units are matched by suffix, and none of the three is a suffix of another. A scale of 0
        // marks em, which multiplies by fontSize: "2em" at 12 gives 24, and "12px" gives 9.
        if (endsWith(text, unit)) {
            const std::optional<double> number =
                parseNumber(text.substr(0, text.size() - unit.size()));
            if (!number) {
                return std::nullopt;
            }
            return *number * (scale != 0 ? scale : fontSize);
        }
    }
    // Percentages are relative to the font size: "150%" at 12 gives 18.
    if (endsWith(text, "%")) {
        const std::optional<double> number = parseNumber(text.substr(0, text.size() - 1));
        return number ? std::optional<double>(*number * fontSize / 100) : std::nullopt;
    }
    // A unitless number is accepted only as the literal "0".
    if (text == "0") {
        return 0.0;
    }
    return std::nullopt;
}

std::string firstCSSFontFamily(std::string_view value) {
    value = trimmed(value);
    // A quoted first family is read up to its closing quote, with a backslash taking the next
    // character literally; a missing closing quote takes the rest of the text.
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const char quote = value.front();
        std::string family;
        for (std::size_t index = 1; index < value.size() && value[index] != quote; ++index) {
            if (value[index] == '\\' && index + 1 < value.size()) {
                ++index;
            }
            family += value[index];
        }
        return family;
    }
    // An unquoted family runs up to the first comma, or the whole value when there is none, and is
    // trimmed.
    return std::string(trimmed(value.substr(0, value.find(','))));
}

std::string quotedCSSFontFamily(std::string_view family) {
    std::string result = "'";
    for (const char c : family) {
        // Quotes and backslashes are escaped so that firstCSSFontFamily reads the result back
        // unchanged.
        if (c == '\'' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "'";
}

std::string formatCSSNumber(double value) {
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back exactly: 0.5 becomes
    // "0.5", and 1 becomes "1".
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

}  // namespace Tern
