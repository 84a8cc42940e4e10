/*
 * Builds the shared benchmark document once, from a generator with a fixed seed, so every run sees
 * the same text and the same runs. randomStyle draws one style from the generator, and
 * styledDocument appends words under a style that changes every six words before the builder
 * returns the finished AttributedString. Every style and word takes values from the same generator
 * in turn, so adding or removing a draw anywhere changes every later style and word.
 */
#include "support/StyledDocument.h"

#include <random>
#include <string>

#include "tern/richtext/StyledTextBuilder.h"

namespace QuillboxBench {
namespace {

using Tern::AttributedString;
using Tern::TextStyle;

// The loop stops at the first piece that brings the count to at least 2^20 = 1,048,576 UTF-16
// units, so the text can run past this by one piece.
constexpr std::size_t kTextSize = 1 << 20;

TextStyle randomStyle(std::mt19937& random) {
    static const char* const kFonts[] = {"Helvetica", "Times New Roman", "Menlo"};
    TextStyle style;
    style.fontName = kFonts[random() % 3];
    style.fontSize = 10 + static_cast<double>(random() % 8);
    style.bold = random() % 4 == 0;
    style.italic = random() % 5 == 0;
    style.underline = random() % 8 == 0;
    style.strikethrough = random() % 20 == 0;
    // The colour draw happens only inside this branch, so about one style in four differs from the
    // TextStyle default here.
    if (random() % 4 == 0) {
        style.foregroundColor = Tern::Color{(random() % 256) / 255.0, 0.2, 0.4, 1};
    }
    if (random() % 10 == 0) {
        style.link = "https://example.org/page/" + std::to_string(random() % 1000);
    }
    return style;
}

}  // namespace

const AttributedString& styledDocument() {
    // A function-local static: it is built on the first call and reused by every later call.
    static const AttributedString text = [] {
        static const char16_t* const kWords[] = {
            u"clipboard", u"history", u"paste", u"the", u"of", u"rich", u"text", u"and", u"format"};
        std::mt19937 random(7);
        Tern::StyledTextBuilder builder;
        TextStyle style;
        std::size_t size = 0;
        // size counts char16_t units, so each non-ASCII piece adds its UTF-16 length rather than
        // its UTF-8 length.
        for (std::size_t word = 0; size < kTextSize; ++word) {
            if (word % 6 == 0) {
                style = randomStyle(random);
                // Because 60 is a multiple of 6, this case always follows a fresh draw. The
                // justified style lasts until word 66 redraws it, so words 0–5 and 60–65 are
                // justified.
                if (word % 60 == 0) {
                    style.paragraph.alignment = TextStyle::Alignment::justified;
                    style.paragraph.headIndent = 18;
                }
            }
            // The ternary's condition is drawn before the word index. Word 79 ends with "\n" and
            // every other word ends with a space.
            const std::u16string piece =
                std::u16string(random() % 20 == 0 ? u"\u00e9t\u00e9 \u4e2d\u6587"
                                                  : kWords[random() % 9]) +
                (word % 80 == 79 ? u"\n" : u" ");
            builder.append(piece, style);
            size += piece.size();
        }
        return builder.finish();
    }();
    return text;
}

}  // namespace QuillboxBench
