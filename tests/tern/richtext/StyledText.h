// Test helpers: attributed text written as pieces of text with their styles.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "tern/richtext/StyledTextBuilder.h"
#include "tern/richtext/TextStyle.h"
#include "tern/text/UnicodeConversion.h"

#include <ostream>

namespace Tern {

// Failures show the runs with their attributes instead of bytes.
inline void PrintTo(const AttributedString& text, std::ostream* out) {
    for (const AttributedString::Run& run : text.runs()) {
        *out << "\n  \"" << utf8FromUTF16(text.string().substr(run.location, run.length)) << "\"";
        for (const auto& [name, value] : run.attributes) {
            *out << " " << name << "=";
            if (const auto* string = std::get_if<std::string>(&value)) {
                *out << *string;
            } else if (const auto* number = std::get_if<double>(&value)) {
                *out << *number;
            } else {
                const Color& color = std::get<Color>(value);
                *out << "rgba(" << color.red << "," << color.green << "," << color.blue << ","
                     << color.alpha << ")";
            }
        }
    }
}

}  // namespace Tern

namespace TernTest {

inline Tern::AttributedString styled(
    std::initializer_list<std::pair<std::u16string, Tern::TextStyle>> pieces) {
    Tern::StyledTextBuilder builder;
    for (const auto& [text, style] : pieces) {
        builder.append(text, style);
    }
    return builder.finish();
}

// A colour that survives 8 bits per component, as RTF and HTML store colours.
inline Tern::Color rgb(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

template <typename Change>
Tern::TextStyle with(Change change) {
    Tern::TextStyle style;
    change(style);
    return style;
}

}  // namespace TernTest
