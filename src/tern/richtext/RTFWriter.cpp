/*
 * Turns an AttributedString into RTF in two passes. The constructor converts each run's attributes
 * to a TextStyle and fills the font and colour tables in order of first use. write() then emits
 * the header, the tables and the text. Each run's text is cut after every "\n", and each piece
 * becomes its own group of character controls, wrapped in a HYPERLINK field when the style has a
 * link. A paragraph gets \pard and the paragraph attributes of the run it starts in.
 */
#include "tern/richtext/RTFWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tern/richtext/HyperlinkField.h"
#include "tern/richtext/TextStyle.h"
#include "tern/text/UnicodeConversion.h"

namespace Tern {

namespace {

// RTF measures indents and spacing in twips, so 1.5 pt becomes 30.
constexpr double kTwipsPerPoint = 20;

// Clamps to 0..1 and scales to 0..255; 0.5 gives lround(127.5) = 128 and 1.2 gives 255.
int colorComponent(double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Only the 8-bit red, green and blue values are compared, so colours that differ by less than one
// step share a table entry.
bool sameRGB(const Color& one, const Color& other) {
    return colorComponent(one.red) == colorComponent(other.red) &&
           colorComponent(one.green) == colorComponent(other.green) &&
           colorComponent(one.blue) == colorComponent(other.blue);
}

class Writer {
  public:
    explicit Writer(const AttributedString& text) : text_(text) {
        styles_.reserve(text.runs().size());
        for (const AttributedString::Run& run : text.runs()) {
            styles_.push_back(TextStyle::from(run.attributes));
            const TextStyle& style = styles_.back();
            // An empty name means no font, so it takes no table entry.
            if (!style.fontName.empty()) {
                indexOf(fonts_, style.fontName);
            }
            // The constructor adds every colour here, so the lookups made while writing find
            // existing entries.
            for (const auto& color :
                 {style.foregroundColor, style.backgroundColor, style.underlineColor}) {
                if (color) {
                    colorIndex(*color);
                }
            }
        }
    }

    std::string write() {
        // A size estimate only: the text plus some control words per run; the string still grows
        // if it needs more.
        out_.reserve(text_.length() + text_.runs().size() * 32 + 256);
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\uc1";
        writeTables();
        out_ += '\n';
        // This flag carries across runs, so a paragraph that spans runs gets \pard once. For runs
        // "ab\ncd" and "ef", the pieces are "ab\n" (after \pard), "cd" (after \pard) and "ef"
        // (none).
        bool paragraphStart = true;
        for (std::size_t index = 0; index < text_.runs().size(); ++index) {
            const AttributedString::Run& run = text_.runs()[index];
            const std::u16string_view characters =
                std::u16string_view(text_.string()).substr(run.location, run.length);
            // Pieces end after each paragraph break, so that the next one can be set up.
            std::size_t start = 0;
            while (start < characters.size()) {
                const std::size_t lineEnd = characters.find(u'\n', start);
                const std::size_t end =
                    lineEnd == std::u16string_view::npos ? characters.size() : lineEnd + 1;
                if (paragraphStart) {
                    writeParagraph(styles_[index].paragraph);
                }
                writePiece(styles_[index], characters.substr(start, end - start));
                paragraphStart = lineEnd != std::u16string_view::npos;
                start = end;
            }
        }
        out_ += "}\n";
        return std::move(out_);
    }

  private:
    // Linear search; an unseen value is appended and its new index returned, and that index is the
    // N of \fN.
    static std::size_t indexOf(std::vector<std::string>& list, const std::string& value) {
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (list[index] == value) {
                return index;
            }
        }
        list.push_back(value);
        return list.size() - 1;
    }

    // Colour table indexes start at 1; entry 0 is the automatic colour.
    std::size_t colorIndex(const Color& color) {
        // The first colour added is table index 1 and the second is 2.
        for (std::size_t index = 0; index < colors_.size(); ++index) {
            if (sameRGB(colors_[index], color)) {
                return index + 1;
            }
        }
        colors_.push_back(color);
        return colors_.size();
    }

    // The colour table begins with ";" for the empty automatic entry 0. A table with no entries is
    // left out.
    void writeTables() {
        if (!fonts_.empty()) {
            out_ += "{\\fonttbl";
            for (std::size_t index = 0; index < fonts_.size(); ++index) {
                out_ += "{\\f";
                writeNumber(static_cast<long>(index));
                out_ += "\\fnil ";
                writeText(utf16FromUTF8(fonts_[index]), true);
                out_ += ";}";
            }
            out_ += '}';
        }
        if (!colors_.empty()) {
            out_ += "{\\colortbl;";
            for (const Color& color : colors_) {
                writeControl("\\red", colorComponent(color.red));
                writeControl("\\green", colorComponent(color.green));
                writeControl("\\blue", colorComponent(color.blue));
                out_ += ';';
            }
            out_ += '}';
        }
    }

    // \pard resets paragraph properties to their defaults, so only values that differ from the
    // default follow; natural alignment writes nothing.
    void writeParagraph(const TextStyle::Paragraph& paragraph) {
        out_ += "\\pard";
        switch (paragraph.alignment) {
            case TextStyle::Alignment::natural:
                break;
            case TextStyle::Alignment::left:
                out_ += "\\ql";
                break;
            case TextStyle::Alignment::center:
                out_ += "\\qc";
                break;
            case TextStyle::Alignment::right:
                out_ += "\\qr";
                break;
            case TextStyle::Alignment::justified:
                out_ += "\\qj";
                break;
        }
        writeTwips("\\li", paragraph.headIndent);
        // \fi is relative to \li: headIndent 36 and firstLineHeadIndent 54 give \li720\fi360.
        writeTwips("\\fi", paragraph.firstLineHeadIndent - paragraph.headIndent);
        writeTwips("\\ri", paragraph.tailIndent);
        writeTwips("\\sb", paragraph.spacingBefore);
        writeTwips("\\sa", paragraph.spacingAfter);
        out_ += ' ';
    }

    // Every piece closes the groups it opens, so its controls do not reach the next piece; a link
    // that crosses a paragraph break becomes one field per piece.
    void writePiece(const TextStyle& style, std::u16string_view characters) {
        if (!style.link.empty()) {
            out_ += "{\\field{\\*\\fldinst{";
            writeText(utf16FromUTF8(hyperlinkInstruction(style.link)));
            out_ += "}}{\\fldrslt";
        }
        out_ += '{';
        const std::size_t controlsStart = out_.size();
        if (!style.fontName.empty()) {
            writeControl("\\f", static_cast<long>(indexOf(fonts_, style.fontName)));
        }
        if (style.fontSize > 0) {
            // \fs counts half points: 11.5 pt gives 23, and 11.3 gives lround(22.6) = 23.
            writeControl("\\fs", std::lround(style.fontSize * 2));
        }
        if (style.bold) {
            out_ += "\\b";
        }
        if (style.italic) {
            out_ += "\\i";
        }
        if (style.underline) {
            out_ += "\\ul";
        }
        if (style.strikethrough) {
            out_ += "\\strike";
        }
        if (style.foregroundColor) {
            writeControl("\\cf", static_cast<long>(colorIndex(*style.foregroundColor)));
        }
        if (style.backgroundColor) {
            writeControl("\\cb", static_cast<long>(colorIndex(*style.backgroundColor)));
        }
        if (style.underlineColor) {
            writeControl("\\ulc", static_cast<long>(colorIndex(*style.underlineColor)));
        }
        // A space ends the last control word; without one it would be text.
        if (out_.size() > controlsStart) {
            out_ += ' ';
        }
        writeText(characters);
        out_ += '}';
        if (!style.link.empty()) {
            out_ += "}}";
        }
    }

    // In the font table a semicolon would end the name, so it is written as \u.
    void writeText(std::u16string_view characters, bool fontName = false) {
        for (const char16_t character : characters) {
            if (character >= 0x20 && character < 0x7f && !(fontName && character == u';')) {
                if (character == u'\\' || character == u'{' || character == u'}') {
                    out_ += '\\';
                }
                out_ += static_cast<char>(character);
            } else if (character == u'\n') {
                // The "\n" after \par only breaks the line in the file; RTF ignores it as text.
                out_ += "\\par\n";
            } else if (character == u'\t') {
                out_ += "\\tab ";
            } else if (character == u'\u2028') {
                out_ += "\\line ";
            } else {
                // \u takes a signed 16-bit number.
                writeControl("\\u", static_cast<std::int16_t>(character));
                out_ += '?';
            }
        }
    }

    // Rounded to the nearest twip; a value that rounds to 0, such as 0.02 pt (0.4 twip), writes
    // nothing.
    void writeTwips(const char* control, double points) {
        const long twips = std::lround(points * kTwipsPerPoint);
        if (twips != 0) {
            writeControl(control, twips);
        }
    }

    void writeControl(const char* control, long value) {
        out_ += control;
        writeNumber(value);
    }

    void writeNumber(long value) {
        // 24 characters hold any 64-bit long with its sign. to_chars does not depend on the
        // locale.
        char buffer[24];
        const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
        out_.append(buffer, result.ptr);
    }

    // A reference, so the text must outlive the Writer.
    const AttributedString& text_;
    // One style per run, at the same index as the run.
    std::vector<TextStyle> styles_;
    std::vector<std::string> fonts_;
    std::vector<Color> colors_;
    std::string out_;
};

}  // namespace

std::string RTFWriter::write(const AttributedString& text) {
    return Writer(text).write();
}

}  // namespace Tern
