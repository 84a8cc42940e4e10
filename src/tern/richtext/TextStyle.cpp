/*
 * Maps TextStyle to and from AttributedString attributes through shared tables that pair attribute
 * names with member pointers, so attributes() and from() stay in step. attributes() emits only
 * values that differ from their none value. from() starts from a default style and takes a name
 * only when its value holds the expected variant type.
 */
#include "tern/richtext/TextStyle.h"

#include <array>
#include <utility>

namespace Tern {

namespace {

using Attributes = AttributedString::Attributes;

// Natural has no entry, so it writes no "alignment" attribute, and an unknown name reads back as
// natural.
constexpr std::array<std::pair<TextStyle::Alignment, const char*>, 4> kAlignmentNames = {{
    {TextStyle::Alignment::left, "left"},
    {TextStyle::Alignment::center, "center"},
    {TextStyle::Alignment::right, "right"},
    {TextStyle::Alignment::justified, "justified"},
}};

// The members of the style that hold a number, a flag or a colour, by attribute name; a flag is
// the number 1 when set.
constexpr std::array<std::pair<const char*, double TextStyle::*>, 1> kNumbers = {{
    {"fontSize", &TextStyle::fontSize},
}};
constexpr std::array<std::pair<const char*, double TextStyle::Paragraph::*>, 5> kParagraphNumbers =
    {{
        {"headIndent", &TextStyle::Paragraph::headIndent},
        {"firstLineHeadIndent", &TextStyle::Paragraph::firstLineHeadIndent},
        {"tailIndent", &TextStyle::Paragraph::tailIndent},
        {"paragraphSpacingBefore", &TextStyle::Paragraph::spacingBefore},
        {"paragraphSpacing", &TextStyle::Paragraph::spacingAfter},
    }};
// Flags are written as 1.0; from() treats any non-zero number as set, so 0.5 reads as true.
constexpr std::array<std::pair<const char*, bool TextStyle::*>, 4> kFlags = {{
    {"bold", &TextStyle::bold},
    {"italic", &TextStyle::italic},
    {"underlineStyle", &TextStyle::underline},
    {"strikethroughStyle", &TextStyle::strikethrough},
}};
constexpr std::array<std::pair<const char*, std::optional<Color> TextStyle::*>, 3> kColors = {{
    {"foregroundColor", &TextStyle::foregroundColor},
    {"backgroundColor", &TextStyle::backgroundColor},
    {"underlineColor", &TextStyle::underlineColor},
}};
constexpr std::array<std::pair<const char*, std::string TextStyle::*>, 2> kStrings = {{
    {"fontName", &TextStyle::fontName},
    {"link", &TextStyle::link},
}};
constexpr const char* kAlignment = "alignment";

// Returns null when the name is absent or its value is another type; "bold" stored as a string
// gives null, so bold stays false.
template <typename T>
const T* valueOf(const Attributes& attributes, const char* name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

Attributes TextStyle::attributes() const {
    Attributes result;
    for (const auto& [name, member] : kNumbers) {
        // 0 means none and is left out; negative values are kept.
        if (this->*member != 0) {
            result.emplace(name, this->*member);
        }
    }
    for (const auto& [name, member] : kParagraphNumbers) {
        if (paragraph.*member != 0) {
            result.emplace(name, paragraph.*member);
        }
    }
    for (const auto& [name, member] : kFlags) {
        if (this->*member) {
            result.emplace(name, 1.0);
        }
    }
    for (const auto& [name, member] : kColors) {
        if (this->*member) {
            result.emplace(name, *(this->*member));
        }
    }
    for (const auto& [name, member] : kStrings) {
        if (!(this->*member).empty()) {
            result.emplace(name, this->*member);
        }
    }
    // An alignment matches at most one entry, so at most one value is emplaced.
    for (const auto& [alignment, name] : kAlignmentNames) {
        if (paragraph.alignment == alignment) {
            result.emplace(kAlignment, std::string(name));
        }
    }
    return result;
}

TextStyle TextStyle::from(const Attributes& attributes) {
    TextStyle style;
    for (const auto& [name, member] : kNumbers) {
        if (const double* value = valueOf<double>(attributes, name)) {
            style.*member = *value;
        }
    }
    for (const auto& [name, member] : kParagraphNumbers) {
        if (const double* value = valueOf<double>(attributes, name)) {
            style.paragraph.*member = *value;
        }
    }
    for (const auto& [name, member] : kFlags) {
        if (const double* value = valueOf<double>(attributes, name)) {
            style.*member = *value != 0;
        }
    }
    for (const auto& [name, member] : kColors) {
        if (const Color* value = valueOf<Color>(attributes, name)) {
            style.*member = *value;
        }
    }
    for (const auto& [name, member] : kStrings) {
        if (const std::string* value = valueOf<std::string>(attributes, name)) {
            style.*member = *value;
        }
    }
    // The match is exact, so "Center" leaves the alignment natural.
    if (const std::string* value = valueOf<std::string>(attributes, kAlignment)) {
        for (const auto& [alignment, name] : kAlignmentNames) {
            if (*value == name) {
                style.paragraph.alignment = alignment;
            }
        }
    }
    return style;
}

}  // namespace Tern
