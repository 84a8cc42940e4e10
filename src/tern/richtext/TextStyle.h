// Tern::TextStyle: the formatting that RTF and HTML carry, as one plain value that the readers
// build up while they parse and that the writers take apart, and its mapping to and from the
// attributes of an AttributedString. Attributes that no format can carry are not part of it, so
// they are dropped on the way through a file.
//
// Attribute names and values (an attribute is absent where the style has its "none" value):
//   "fontName" (string), "fontSize" (points), "bold", "italic" (1), "underlineStyle",
//   "strikethroughStyle" (1: a single line), "foregroundColor", "backgroundColor",
//   "underlineColor" (Color), "link" (the target, a string); and for the paragraph a character
//   belongs to: "alignment" ("left", "center", "right" or "justified"), "headIndent",
//   "firstLineHeadIndent", "tailIndent" (the indent from the right margin),
//   "paragraphSpacingBefore", "paragraphSpacing" (after the paragraph), all in points.
#pragma once

#include <optional>
#include <string>

#include "tern/text/AttributedString.h"

namespace Tern {

struct TextStyle {
    enum class Alignment { natural, left, center, right, justified };

    struct Paragraph {
        Alignment alignment = Alignment::natural;
        double headIndent = 0;
        double firstLineHeadIndent = 0;
        double tailIndent = 0;
        double spacingBefore = 0;
        double spacingAfter = 0;

        bool operator==(const Paragraph&) const = default;
    };

    std::string fontName;  // empty: none
    double fontSize = 0;   // 0: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<Color> underlineColor;
    std::string link;  // empty: none
    Paragraph paragraph;

    bool operator==(const TextStyle&) const = default;

    AttributedString::Attributes attributes() const;
    // The style of `attributes`; attributes of other names, or of values of the wrong kind, are
    // left out.
    static TextStyle from(const AttributedString::Attributes& attributes);
};

}  // namespace Tern
