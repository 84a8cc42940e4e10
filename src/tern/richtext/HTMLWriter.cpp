/*
 * Serialises an AttributedString into a standalone UTF-8 HTML document that HTMLReader reads back.
 * Writer walks the runs and splits each at newlines. Each line becomes a <p> styled from the
 * paragraph attributes of the run that opens it. Each piece of a run inside it is wrapped in an
 * <a> for a link and a <span> carrying its character CSS. Text is escaped and encoded to UTF-8 by
 * hand, while attribute values go through writeEscaped, which also escapes double quotes.
 */
#include "tern/richtext/HTMLWriter.h"

#include "tern/richtext/CSSValues.h"
#include "tern/richtext/TextStyle.h"

namespace Tern {

namespace {

// The charset declared here matches the UTF-8 that writeText produces.
constexpr std::string_view kDocumentStart =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>";
constexpr std::string_view kDocumentEnd = "</body></html>\n";

// The reference that stands for a character HTML reads as markup, in text and attribute values
// alike; none for any other character.
const char* markupReference(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

// UTF-16 surrogates: D800 to DBFF lead a pair, and DC00 to DFFF end it.
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

class Writer {
  public:
    explicit Writer(const AttributedString& text) : text_(text) {}

    std::string write() {
        // A guess: one byte per unit, 64 bytes of markup per run and 128 for the document frame.
        out_.reserve(text_.length() + text_.runs().size() * 64 + 128);
        out_ += kDocumentStart;
        // True when a <p> must be opened before the next piece: at the start, and after each
        // newline.
        bool paragraphStart = true;
        for (const AttributedString::Run& run : text_.runs()) {
            const TextStyle style = TextStyle::from(run.attributes);
            const std::u16string_view characters =
                std::u16string_view(text_.string()).substr(run.location, run.length);
            std::size_t start = 0;
            while (start < characters.size()) {
                const std::size_t lineEnd = characters.find(u'\n', start);
                // The newline stays inside its piece and is written within the paragraph. Run
                // "ab\ncd" gives "<p …>ab\n</p><p …>cd", and that paragraph is closed later.
                const std::size_t end =
                    lineEnd == std::u16string_view::npos ? characters.size() : lineEnd + 1;
                if (paragraphStart) {
                    // A paragraph takes its style from the run whose piece opens it, even when it
                    // spans several runs.
                    writeParagraphStart(style.paragraph);
                }
                writePiece(style, characters.substr(start, end - start));
                paragraphStart = lineEnd != std::u16string_view::npos;
                if (paragraphStart) {
                    out_ += "</p>";
                }
                start = end;
            }
        }
        // Closes the last paragraph when the text does not end with a newline. Text that ends with
        // one opens no empty paragraph, and empty text gives only the document frame.
        if (!paragraphStart) {
            out_ += "</p>";
        }
        out_ += kDocumentEnd;
        // out_ is moved out, so each Writer writes once.
        return std::move(out_);
    }

  private:
    void writeParagraphStart(const TextStyle::Paragraph& paragraph) {
        // margin:0 cancels a browser's default paragraph margins. pre-wrap keeps spaces, tabs and
        // the newline, and the reader keeps them under pre-wrap too, so "ab\ncd" reads back
        // unchanged.
        out_ += "<p style=\"margin:0;white-space:pre-wrap";
        switch (paragraph.alignment) {
            // natural writes no text-align, so the reader's default applies.
            case TextStyle::Alignment::natural:
                break;
            case TextStyle::Alignment::left:
                out_ += ";text-align:left";
                break;
            case TextStyle::Alignment::center:
                out_ += ";text-align:center";
                break;
            case TextStyle::Alignment::right:
                out_ += ";text-align:right";
                break;
            case TextStyle::Alignment::justified:
                out_ += ";text-align:justify";
                break;
        }
        writeLength("margin-left", paragraph.headIndent);
        // The reverse of the reader's firstLineHeadIndent = headIndent + text-indent. With a head
        // indent of 20 and a first line indent of 30, this writes
        // margin-left:20pt;text-indent:10pt.
        writeLength("text-indent", paragraph.firstLineHeadIndent - paragraph.headIndent);
        writeLength("margin-right", paragraph.tailIndent);
        writeLength("margin-top", paragraph.spacingBefore);
        writeLength("margin-bottom", paragraph.spacingAfter);
        out_ += "\">";
    }

    void writeLength(std::string_view property, double points) {
        // Zero lengths are left out.
        if (points != 0) {
            out_.append(";")
                .append(property)
                .append(":")
                .append(formatCSSNumber(points))
                .append("pt");
        }
    }

    void writePiece(const TextStyle& style, std::u16string_view characters) {
        // The link wraps the span, so it spans the piece's whole styled text.
        if (!style.link.empty()) {
            out_ += "<a href=\"";
            writeEscaped(style.link);
            out_ += "\">";
        }
        const std::string css = characterCSS(style);
        if (!css.empty()) {
            out_ += "<span style=\"";
            // The CSS sits inside a double-quoted attribute, so any double quote in it, such as
            // one from a quoted family name, becomes &quot;.
            writeEscaped(css);
            out_ += "\">";
        }
        writeText(characters);
        if (!css.empty()) {
            out_ += "</span>";
        }
        if (!style.link.empty()) {
            out_ += "</a>";
        }
    }

    // The properties HTMLReader reads back, joined with ";". It is empty when the style sets none,
    // and then no span is written.
    static std::string characterCSS(const TextStyle& style) {
        std::string css;
        auto add = [&css](std::string_view property, const std::string& value) {
            css.append(css.empty() ? "" : ";").append(property).append(":").append(value);
        };
        if (!style.fontName.empty()) {
            add("font-family", quotedCSSFontFamily(style.fontName));
        }
        // A size of zero or less is left out.
        if (style.fontSize > 0) {
            add("font-size", formatCSSNumber(style.fontSize) + "pt");
        }
        if (style.bold) {
            add("font-weight", "bold");
        }
        if (style.italic) {
            add("font-style", "italic");
        }
        if (style.underline || style.strikethrough) {
            // With both set, this gives "underline line-through".
            add("text-decoration-line", std::string(style.underline ? "underline" : "") +
                                            (style.underline && style.strikethrough ? " " : "") +
                                            (style.strikethrough ? "line-through" : ""));
        }
        if (style.underlineColor) {
            add("text-decoration-color", formatCSSColor(*style.underlineColor));
        }
        if (style.foregroundColor) {
            add("color", formatCSSColor(*style.foregroundColor));
        }
        if (style.backgroundColor) {
            add("background-color", formatCSSColor(*style.backgroundColor));
        }
        return css;
    }

    void writeEscaped(std::string_view text) {
        // Bytes other than the four escaped characters are copied unchanged.
        for (const char c : text) {
            if (const char* reference = markupReference(c)) {
                out_ += reference;
            } else if (c == '"') {
                out_ += "&quot;";
            } else {
                out_ += c;
            }
        }
    }

    // Text as UTF-8 with the markup characters escaped; a lone surrogate becomes U+FFFD.
    void writeText(std::u16string_view characters) {
        for (std::size_t index = 0; index < characters.size(); ++index) {
            char32_t c = characters[index];
            // ASCII takes its own path, for escaping and for dropping control characters.
            if (c < 0x80) {
                writeASCII(static_cast<char>(c));
                continue;
            }
            if (isHighSurrogate(static_cast<char16_t>(c)) && index + 1 < characters.size() &&
                isLowSurrogate(characters[index + 1])) {
                // Combines a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
                // the low unit is consumed.
                c = 0x10000 + ((c - 0xD800) << 10) + (characters[++index] - 0xDC00);
            } else if (isHighSurrogate(static_cast<char16_t>(c)) ||
                       isLowSurrogate(static_cast<char16_t>(c))) {
                // A surrogate that is not part of a valid pair.
                c = 0xFFFD;
            }
            writeUTF8(c);
        }
    }

    void writeASCII(char c) {
        if (const char* reference = markupReference(c)) {
            out_ += reference;
            return;
        }
        switch (c) {
            case '\r':
                // Written as a reference so that parsers do not fold it with a following line feed.
                out_ += "&#13;";
                break;
            default:
                // Other control characters below 0x20 are dropped.
                if (c >= 0x20 || c == '\t' || c == '\n') {
                    out_ += c;
                }
        }
    }

    // Called only with c at 0x80 or above. It writes two, three or four bytes: U+00E9 gives 0xC3
    // 0xA9.
    void writeUTF8(char32_t c) {
        if (c < 0x800) {
            out_ += static_cast<char>(0xC0 | (c >> 6));
        } else {
            if (c < 0x10000) {
                out_ += static_cast<char>(0xE0 | (c >> 12));
            } else {
                out_ += static_cast<char>(0xF0 | (c >> 18));
                out_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            }
            out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out_ += static_cast<char>(0x80 | (c & 0x3F));
    }

    // A reference to the caller's text, which must outlive the Writer; in HTMLWriter::write it
    // does.
    const AttributedString& text_;
    std::string out_;
};

}  // namespace

std::string HTMLWriter::write(const AttributedString& text) {
    // A fresh Writer for each call, since write moves its output out.
    return Writer(text).write();
}

}  // namespace Tern
