/*
 * Converts HTML to an AttributedString by letting libxml2's HTML parser stream SAX events into a
 * Reader, with no tree built. read first refuses oversized input, turns UTF-16 into UTF-8, strips
 * a UTF-8 byte order mark and caps attributes per tag. It then points a fresh parser context at
 * the shared handler, and each callback finds the Reader through the context's _private pointer.
 * The Reader keeps a stack of Frames, one per open element that is not skipped, each copied from
 * its parent and then changed by the element's name, attributes and style declarations. Text is
 * appended with the top frame's style. Line breaks between blocks and collapsed spaces are held as
 * pending flags and written only when visible text follows.
 */
#include "tern/richtext/HTMLReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tern/richtext/CSSValues.h"
#include "tern/richtext/HTMLAttributeCap.h"
#include "tern/richtext/StyledTextBuilder.h"
#include "tern/richtext/TextStyle.h"
#include "tern/text/UnicodeConversion.h"

namespace Tern {

namespace {

// The parent size used when no size has been set; "em" and "%" lengths are measured against it.
constexpr double kDefaultFontSize = 12;
constexpr std::size_t kMaximumAttributes = 64;

// A null libxml2 string reads as empty.
std::string_view textOf(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string_view();
}

// The value of an attribute in the parser's list of names and values (character references
// already decoded); empty when absent.
std::string_view attributeOf(const xmlChar** attributes, std::string_view name) {
    // The list is a null-terminated array of name and value pairs. The first pair with a matching
    // name wins, and a name with a null value gives an empty view.
    for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2) {
        if (textOf(attributes[0]) == name) {
            return textOf(attributes[1]);
        }
    }
    return {};
}

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose whole content, descendants included, adds no text.
constexpr std::array<std::string_view, 9> kSkipped = {
    "head", "script", "style", "title", "template", "noscript", "object", "iframe", "svg"};
// Each of these ends the current line when it opens and when it closes.
constexpr std::array<std::string_view, 36> kBlocks = {
    "p",      "div",     "h1",      "h2",         "h3",      "h4",     "h5",         "h6",
    "li",     "ul",      "ol",      "dl",         "dt",      "dd",     "blockquote", "pre",
    "table",  "tr",      "caption", "section",    "article", "header", "footer",     "nav",
    "aside",  "main",    "figure",  "figcaption", "address", "hr",     "form",       "fieldset",
    "center", "details", "summary", "listing"};
// Headings are bold as well as blocks.
constexpr std::array<std::string_view, 8> kBold = {"b",  "strong", "h1", "h2",
                                                   "h3", "h4",     "h5", "h6"};
constexpr std::array<std::string_view, 6> kItalic = {"i", "em", "cite", "dfn", "var", "address"};
constexpr std::array<std::string_view, 2> kUnderline = {"u", "ins"};
constexpr std::array<std::string_view, 3> kStrikethrough = {"s", "strike", "del"};
// These keep their white space, and a newline at the very start of their text is dropped.
constexpr std::array<std::string_view, 4> kPreformatted = {"pre", "listing", "xmp", "textarea"};
// The sizes of <font size="1"> to <font size="7">, in points.
constexpr std::array<double, 7> kFontSizes = {7.5, 10, 12, 13.5, 18, 24, 36};

// Compared without regard to case. "start" and "end" map to left and right. Anything else,
// including an empty value, gives none, and the caller keeps the inherited alignment.
std::optional<TextStyle::Alignment> alignmentOf(std::string_view value) {
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "left" || lower == "start") {
        return TextStyle::Alignment::left;
    }
    if (lower == "right" || lower == "end") {
        return TextStyle::Alignment::right;
    }
    if (lower == "center") {
        return TextStyle::Alignment::center;
    }
    if (lower == "justify") {
        return TextStyle::Alignment::justified;
    }
    return std::nullopt;
}

// Only these collapse; a no-break space or other Unicode space is kept as text.
bool isCollapsible(char16_t character) {
    return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r' ||
           character == u'\f';
}

// The state an element passes to its children. textIndent is kept apart from the paragraph so that
// firstLineHeadIndent can be worked out once the margin is known.
struct Frame {
    TextStyle style;
    bool preserveWhitespace = false;
    double textIndent = 0;
    double parentFontSize = kDefaultFontSize;
};

// Builds the text from the parser's events; elements arrive balanced, as the parser closes those
// left open.
class Reader {
  public:
    // The base frame is never popped, because endElement pops only for elements that pushed a
    // frame, so frames_.back() always exists.
    Reader() { frames_.emplace_back(); }

    AttributedString finish() { return text_.finish(); }

    // Returns false when the element is nested too deep, and reading must stop: the parser looks
    // through all open elements for every end tag, so depth makes it slow, not just deep.
    bool startElement(std::string_view name, const xmlChar** attributes) {
        // Depth is counted before the test, so endElement can tell the element that stopped the
        // reading: it is the one at kMaximumDepth + 1.
        if (++depth_ > HTMLReader::kMaximumDepth) {
            return false;
        }
        // Inside a skipped element, every descendant only counts toward skippedDepth_ and pushes
        // no frame, so the matching endElement must not pop one.
        if (skippedDepth_ > 0 || isOneOf(name, kSkipped)) {
            ++skippedDepth_;
            return true;
        }
        // The line ends before the new frame is pushed, so the pending break takes the style of
        // the text before it.
        const bool block = isOneOf(name, kBlocks);
        if (block) {
            endLine();
        }
        frames_.push_back(frameOf(attributes, name, block));
        // A line break right after <pre> belongs to the markup, not to the text.
        dropLeadingNewline_ = isOneOf(name, kPreformatted);
        if (name == "br") {
            addBreak(u'\n');
        } else if ((name == "td" || name == "th") && !atLineStart()) {
            addBreak(u'\t');
        }
        return true;
    }

    void endElement(std::string_view name) {
        // End events with nothing open are ignored.
        if (depth_ == 0) {
            return;
        }
        if (depth_ > HTMLReader::kMaximumDepth) {
            // The element that stopped the reading, closed as the parser winds up.
        } else if (skippedDepth_ > 0) {
            --skippedDepth_;
        } else {
            if (isOneOf(name, kBlocks)) {
                endLine();
            }
            // Pops the frame that the matching startElement pushed; balanced events keep the base
            // frame in place.
            frames_.pop_back();
        }
        --depth_;
    }

    void characters(std::string_view utf8) {
        if (skippedDepth_ == 0) {
            // converted_ is reused between events to keep its buffer.
            utf16FromUTF8(utf8, converted_);
            addText(converted_);
        }
    }

  private:
    Frame frameOf(const xmlChar** attributes, std::string_view name, bool block) const {
        Frame frame = frames_.back();
        TextStyle& style = frame.style;
        // The parent's size, taken before this element changes it: inside 12pt text, "font-size:
        // 2em" gives 24pt.
        frame.parentFontSize = style.fontSize > 0 ? style.fontSize : kDefaultFontSize;
        style.bold = style.bold || isOneOf(name, kBold);
        style.italic = style.italic || isOneOf(name, kItalic);
        style.underline = style.underline || isOneOf(name, kUnderline);
        style.strikethrough = style.strikethrough || isOneOf(name, kStrikethrough);
        frame.preserveWhitespace = frame.preserveWhitespace || isOneOf(name, kPreformatted);
        // An a without an href keeps any link it inherits.
        if (name == "a" && !attributeOf(attributes, "href").empty()) {
            style.link = attributeOf(attributes, "href");
        }
        if (name == "font") {
            applyFontElement(attributes, style);
        }
        // Order sets precedence: element defaults, then the font element, then align, then the
        // style attribute, which wins over all of them.
        if (block) {
            if (auto alignment = alignmentOf(attributeOf(attributes, "align"))) {
                style.paragraph.alignment = *alignment;
            }
        }
        forEachCSSDeclaration(attributeOf(attributes, "style"),
                              [&](std::string_view property, std::string_view value) {
                                  applyDeclaration(property, value, block, frame);
                              });
        if (block) {
            // Worked out after all declarations, so margin-left and text-indent may come in any
            // order. With margin-left 20pt and text-indent 10pt this gives 30pt. Both values carry
            // over from the parent frame.
            style.paragraph.firstLineHeadIndent = style.paragraph.headIndent + frame.textIndent;
        }
        return frame;
    }

    static void applyFontElement(const xmlChar** attributes, TextStyle& style) {
        if (const std::string_view face = attributeOf(attributes, "face"); !face.empty()) {
            style.fontName = firstCSSFontFamily(face);
        }
        if (auto color = parseCSSColor(attributeOf(attributes, "color"))) {
            style.foregroundColor = color;
        }
        const std::string_view size = attributeOf(attributes, "size");
        // Only a single digit from 1 to 7 counts. size="5" selects index 4, 18pt, while "+1" or
        // "10" are ignored.
        if (size.size() == 1 && size[0] >= '1' && size[0] <= '7') {
            style.fontSize = kFontSizes[static_cast<std::size_t>(size[0] - '1')];
        }
    }

    static void applyDeclaration(std::string_view property, std::string_view value, bool block,
                                 Frame& frame) {
        TextStyle& style = frame.style;
        TextStyle::Paragraph& paragraph = style.paragraph;
        // Property names arrive in lower case; values are compared exactly as written.
        if (property == "font-family") {
            style.fontName = firstCSSFontFamily(value);
        } else if (property == "font-size") {
            // A zero, negative or unreadable size keeps the inherited one.
            if (auto size = parseCSSLength(value, frame.parentFontSize); size && *size > 0) {
                style.fontSize = *size;
            }
        } else if (property == "font-weight") {
            if (value == "bold" || value == "bolder") {
                style.bold = true;
            } else if (value == "normal" || value == "lighter") {
                style.bold = false;
            } else if (!value.empty() && value[0] >= '1' && value[0] <= '9') {
                style.bold = value.size() == 3 && value >= "600";
            }
        } else if (property == "font-style") {
            // Any other value, "normal" among them, clears italics.
            style.italic = value == "italic" || value.starts_with("oblique");
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            applyTextDecoration(value, style);
        } else if (property == "text-decoration-color") {
            // Assigned even when unreadable, which clears any inherited underline colour.
            style.underlineColor = parseCSSColor(value);
        } else if (property == "color") {
            if (auto color = parseCSSColor(value)) {
                style.foregroundColor = color;
            }
        } else if (property == "background-color" || property == "background") {
            if (auto color = parseCSSColor(value)) {
                style.backgroundColor = color;
            }
        } else if (property == "white-space") {
            // Any other value, "normal" among them, turns preservation off, and this applies on
            // inline elements too.
            frame.preserveWhitespace =
                value == "pre" || value == "pre-wrap" || value == "break-spaces";
        } else if (block) {
            // Margins, indents and alignment take effect only on blocks; on inline elements they
            // are ignored.
            applyParagraphDeclaration(property, value, frame, paragraph);
        }
    }

    static void applyTextDecoration(std::string_view value, TextStyle& style) {
        // Words are split at single spaces and applied in order, so "underline none" leaves
        // neither decoration. A word that reads as a colour sets the underline colour.
        std::size_t start = 0;
        while (start < value.size()) {
            std::size_t end = value.find(' ', start);
            end = end == std::string_view::npos ? value.size() : end;
            const std::string_view word = value.substr(start, end - start);
            if (word == "underline") {
                style.underline = true;
            } else if (word == "line-through") {
                style.strikethrough = true;
            } else if (word == "none") {
                style.underline = false;
                style.strikethrough = false;
            } else if (auto color = parseCSSColor(word)) {
                style.underlineColor = color;
            }
            start = end + 1;
        }
    }

    static void applyParagraphDeclaration(std::string_view property, std::string_view value,
                                          Frame& frame, TextStyle::Paragraph& paragraph) {
        if (property == "text-align") {
            if (auto alignment = alignmentOf(value)) {
                paragraph.alignment = *alignment;
            }
            return;
        }
        const std::optional<double> length = parseCSSLength(value, frame.parentFontSize);
        if (!length) {
            return;
        }
        if (property == "margin-left") {
            // Left and right margins add to the inherited indent, so nested blocks with 10pt and
            // 20pt end at 30pt; top and bottom margins replace the value.
            paragraph.headIndent += *length;
        } else if (property == "margin-right") {
            paragraph.tailIndent += *length;
        } else if (property == "text-indent") {
            frame.textIndent = *length;
        } else if (property == "margin-top") {
            paragraph.spacingBefore = *length;
        } else if (property == "margin-bottom") {
            paragraph.spacingAfter = *length;
        }
    }

    // A pending break counts as a line start, so a run of block ends adds at most one newline.
    bool atLineStart() const { return pendingBreak_ || text_.empty() || text_.back() == u'\n'; }

    // The end of a block: later text starts on a new line, but no line is added for it yet, so
    // that blocks that end together, and the last block, add no empty lines.
    void endLine() {
        // Clears any pending space, so white space at the end of a block is dropped.
        pendingSpace_ = false;
        if (!atLineStart()) {
            pendingBreak_ = true;
        }
    }

    void flushBreak() {
        // Called only when something is about to be written, so a break still pending at the end
        // of the document is never added.
        if (pendingBreak_) {
            // The line break ends the last paragraph, so it takes its style.
            text_.append(u'\n', text_.backStyle());
            pendingBreak_ = false;
        }
    }

    void addBreak(char16_t character) {
        // A pending block break is written first. "<p>a</p><br>" thus gives "a\n\n".
        flushBreak();
        pendingSpace_ = false;
        append(std::u16string_view(&character, 1));
    }

    void addText(std::u16string_view characters) {
        const Frame& frame = frames_.back();
        // The flag is cleared by any text event, so only the first text after the element is
        // checked.
        if (std::exchange(dropLeadingNewline_, false) && characters.starts_with(u'\n')) {
            characters.remove_prefix(1);
        }
        buffer_.clear();
        // Example at a line start: "  a \n b" gives "a b". The leading spaces set nothing, the
        // middle run sets one pending space, and it is written before "b".
        for (const char16_t character : characters) {
            if (!frame.preserveWhitespace && isCollapsible(character)) {
                // Within this call the check uses the buffer, which the builder has not seen yet.
                // No space is queued at a line start or right after a preserved newline.
                if (buffer_.empty() ? !atLineStart() : buffer_.back() != u'\n') {
                    pendingSpace_ = true;
                }
                continue;
            }
            flushBreak();
            if (pendingSpace_) {
                // A pending space is written with the next visible character, in that character's
                // style, even when it was queued in an earlier element: in "a <b>b</b>" the space
                // is bold.
                buffer_ += u' ';
                pendingSpace_ = false;
            }
            buffer_ += character;
        }
        append(buffer_);
    }

    void append(std::u16string_view characters) {
        if (!characters.empty()) {
            // Every character takes the style of the innermost open element.
            text_.append(characters, frames_.back().style);
        }
    }

    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    std::size_t skippedDepth_ = 0;  // elements open inside a script, style, head...
    StyledTextBuilder text_;
    bool pendingBreak_ = false;
    bool pendingSpace_ = false;
    bool dropLeadingNewline_ = false;
    // buffer_ and converted_ are scratch strings kept as members so that their storage is reused
    // for every text event.
    std::u16string buffer_;
    std::u16string converted_;
};

// HTML in UTF-16, marked by a byte order mark or starting with "<" in UTF-16LE as some browsers
// write it to the clipboard, converted to UTF-8; none for other input, which is read as UTF-8.
// Converting here rather than in the parser keeps one path for every input.
std::optional<std::string> utf8FromUTF16HTML(std::string_view html) {
    // A UTF-16 byte order mark is dropped and sets the byte order. Without one, only "<" followed
    // by a zero byte is taken as UTF-16, and always as little-endian.
    bool bigEndian = false;
    if (html.starts_with("\xFF\xFE")) {
        html.remove_prefix(2);
    } else if (html.starts_with("\xFE\xFF")) {
        html.remove_prefix(2);
        bigEndian = true;
    } else if (!html.starts_with(std::string_view("<\0", 2))) {
        return std::nullopt;
    }
    // An odd last byte is dropped.
    std::u16string units(html.size() / 2, u'\0');
    for (std::size_t index = 0; index < units.size(); ++index) {
        const auto first = static_cast<unsigned char>(html[2 * index]);
        const auto second = static_cast<unsigned char>(html[2 * index + 1]);
        // Little-endian bytes 0x3C 0x00 give unit 0x003C.
        units[index] =
            static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return utf8FromUTF16(units);
}

// Valid only while read runs, since _private points at a local Reader.
Reader& readerOf(void* context) {
    return *static_cast<Reader*>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

// Parser warnings and errors are dropped.
void ignoreMessage(void*, const char*, ...) {}

htmlSAXHandler makeHandler() {
    // Zero-initialised, so every callback not set here is null and its events are not handled.
    htmlSAXHandler handler{};
    handler.startElement = [](void* context, const xmlChar* name, const xmlChar** attributes) {
        if (!readerOf(context).startElement(textOf(name), attributes)) {
            // After a stop the parser still closes the open elements; endElement ignores the
            // element that caused it.
            xmlStopParser(static_cast<htmlParserCtxtPtr>(context));
        }
    };
    handler.endElement = [](void* context, const xmlChar* name) {
        readerOf(context).endElement(textOf(name));
    };
    handler.characters = [](void* context, const xmlChar* text, int length) {
        readerOf(context).characters(std::string_view(reinterpret_cast<const char*>(text),
                                                      static_cast<std::size_t>(length)));
    };
    // White space the parser calls ignorable still reaches the collapsing in addText, so a space
    // between two inline elements is kept.
    handler.ignorableWhitespace = handler.characters;
    handler.warning = ignoreMessage;
    handler.error = ignoreMessage;
    handler.fatalError = ignoreMessage;
    return handler;
}

struct FreeContext {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

}  // namespace

std::optional<AttributedString> HTMLReader::read(std::string_view html) {
    // The size check comes first, so input that is too large is refused before any work.
    if (html.size() > kMaximumSize) {
        return std::nullopt;
    }
    // Initialises libxml2 once, before any thread parses; later calls do nothing.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    // Built once; a function-local static is initialised once even when several threads call read
    // at the same time.
    static const htmlSAXHandler handler = makeHandler();
    if (html.empty()) {
        // Empty input gives empty text without starting a parser.
        return AttributedString();
    }
    // `converted` and `capped` own the bytes that `html` then views, so both must outlive the
    // parse below.
    const std::optional<std::string> converted = utf8FromUTF16HTML(html);
    if (converted) {
        html = *converted;
    } else if (html.starts_with("\xEF\xBB\xBF")) {
        html.remove_prefix(3);
    }
    // Capping runs after conversion, so it always scans UTF-8.
    const std::optional<std::string> capped = htmlWithAttributesCapped(html, kMaximumAttributes);
    if (capped) {
        html = *capped;
    }
    const std::unique_ptr<htmlParserCtxt, FreeContext> context(
        htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size())));
    if (!context) {
        return std::nullopt;
    }
    // No tree is built: the parser hands its events to the reader. The handler is copied over the
    // context's own, which the context frees.
    *context->sax = handler;
    Reader reader;
    context->_private = &reader;
    // RECOVER keeps parsing through malformed markup, and NONET forbids network access.
    htmlCtxtUseOptions(context.get(), HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                          HTML_PARSE_NOWARNING);
    // Stated as the input's encoding, so that a meta element cannot switch it.
    xmlSwitchToEncoding(context.get(), xmlFindCharEncodingHandler("UTF-8"));
    // The encoding name the context recorded is freed before it is replaced.
    xmlFree(const_cast<xmlChar*>(context->input->encoding));
    context->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    // Every callback runs inside this call, so the reader is complete when it returns, including
    // after a stop for depth.
    htmlParseDocument(context.get());
    return reader.finish();
}

}  // namespace Tern
