/*
 * Turns an RTF document into an AttributedString in one pass over the input, dispatching on '{',
 * '}', backslash and plain text. A stack of Group records the destination, character style, code
 * page and indents for each brace level: each '{' copies the enclosing level and each '}' pops it,
 * so changes made inside a group end with it. Control words are looked up in words() and applied
 * by handleWord, either to the top group or to the font-table, colour-table and field-instruction
 * state. Text collects in pending buffers, is decoded by code page, and is then routed by put to
 * the builder, a font name or a field instruction. RTFReader::read checks size and signature
 * before parsing.
 */
#include "tern/richtext/RTFReader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tern/richtext/CodePageDecoder.h"
#include "tern/richtext/HyperlinkField.h"
#include "tern/richtext/StyledTextBuilder.h"
#include "tern/richtext/TextStyle.h"
#include "tern/text/UnicodeConversion.h"

namespace Tern {

namespace {

constexpr std::string_view kSignature = "{\\rtf";
constexpr int kAnsiCodePage = 1252;
// Longer control words are not looked up and count as unknown.
constexpr std::size_t kMaximumWordLength = 32;
// Digits past the tenth are consumed but ignored, keeping the value within int64 before it is
// clamped to int.
constexpr int kMaximumParameterDigits = 10;
constexpr int kMaximumUnicodeSkip = 255;
// RTF lengths are in twips; dividing by 20 gives points.
constexpr double kTwipsPerPoint = 20;

// Where put sends characters: document text, a font name, a field instruction, or nowhere.
enum class Destination { text, fontTable, colorTable, fieldInstruction, skip };

enum class Word {
    ansi,
    mac,
    pc,
    pca,
    ansicpg,
    deff,
    uc,
    u,
    fonttbl,
    colortbl,
    fldinst,
    fldrslt,
    skipped,
    f,
    fcharset,
    red,
    green,
    blue,
    plain,
    b,
    i,
    ul,
    ulnone,
    strike,
    fs,
    cf,
    cb,
    ulc,
    pard,
    ql,
    qc,
    qr,
    qj,
    li,
    ri,
    fi,
    sb,
    sa,
    par,
    line,
    tab,
    cell,
    character,
};

struct WordInfo {
    Word word;
    char16_t character = 0;  // for Word::character and the breaks
};

// Built once on first use. Keys are string literals, so the string_view keys stay valid. Several
// words share a meaning: every underline variant sets plain underline, \sect, \page and \row end a
// paragraph like \par, and \cell writes a tab.
const std::unordered_map<std::string_view, WordInfo>& words() {
    static const std::unordered_map<std::string_view, WordInfo> table = {
        {"ansi", {Word::ansi}},
        {"mac", {Word::mac}},
        {"pc", {Word::pc}},
        {"pca", {Word::pca}},
        {"ansicpg", {Word::ansicpg}},
        {"deff", {Word::deff}},
        {"uc", {Word::uc}},
        {"u", {Word::u}},
        {"fonttbl", {Word::fonttbl}},
        {"colortbl", {Word::colortbl}},
        {"fldinst", {Word::fldinst}},
        {"fldrslt", {Word::fldrslt}},
        // Destinations whose content is not text of the document.
        {"pict", {Word::skipped}},
        {"info", {Word::skipped}},
        {"stylesheet", {Word::skipped}},
        {"header", {Word::skipped}},
        {"headerl", {Word::skipped}},
        {"headerr", {Word::skipped}},
        {"headerf", {Word::skipped}},
        {"footer", {Word::skipped}},
        {"footerl", {Word::skipped}},
        {"footerr", {Word::skipped}},
        {"footerf", {Word::skipped}},
        {"footnote", {Word::skipped}},
        {"listtable", {Word::skipped}},
        {"listoverridetable", {Word::skipped}},
        {"revtbl", {Word::skipped}},
        {"rsidtbl", {Word::skipped}},
        {"filetbl", {Word::skipped}},
        {"object", {Word::skipped}},
        {"nonshppict", {Word::skipped}},
        {"shp", {Word::skipped}},
        {"private", {Word::skipped}},
        {"pn", {Word::skipped}},
        {"xe", {Word::skipped}},
        {"tc", {Word::skipped}},
        {"template", {Word::skipped}},
        {"themedata", {Word::skipped}},
        {"colorschememapping", {Word::skipped}},
        {"latentstyles", {Word::skipped}},
        {"datastore", {Word::skipped}},
        {"xmlnstbl", {Word::skipped}},
        {"f", {Word::f}},
        {"fcharset", {Word::fcharset}},
        {"red", {Word::red}},
        {"green", {Word::green}},
        {"blue", {Word::blue}},
        {"plain", {Word::plain}},
        {"b", {Word::b}},
        {"i", {Word::i}},
        {"ul", {Word::ul}},
        {"uld", {Word::ul}},
        {"uldash", {Word::ul}},
        {"uldashd", {Word::ul}},
        {"uldashdd", {Word::ul}},
        {"uldb", {Word::ul}},
        {"ulhwave", {Word::ul}},
        {"ulldash", {Word::ul}},
        {"ulth", {Word::ul}},
        {"ulthd", {Word::ul}},
        {"ulthdash", {Word::ul}},
        {"ulthdashd", {Word::ul}},
        {"ulthdashdd", {Word::ul}},
        {"ulthldash", {Word::ul}},
        {"ululdbwave", {Word::ul}},
        {"ulw", {Word::ul}},
        {"ulwave", {Word::ul}},
        {"ulnone", {Word::ulnone}},
        {"strike", {Word::strike}},
        {"striked", {Word::strike}},
        {"fs", {Word::fs}},
        {"cf", {Word::cf}},
        {"cb", {Word::cb}},
        {"highlight", {Word::cb}},
        {"ulc", {Word::ulc}},
        {"pard", {Word::pard}},
        {"ql", {Word::ql}},
        {"qc", {Word::qc}},
        {"qr", {Word::qr}},
        {"qj", {Word::qj}},
        {"li", {Word::li}},
        {"ri", {Word::ri}},
        {"fi", {Word::fi}},
        {"sb", {Word::sb}},
        {"sa", {Word::sa}},
        {"par", {Word::par, u'\n'}},
        {"sect", {Word::par, u'\n'}},
        {"page", {Word::par, u'\n'}},
        {"row", {Word::par, u'\n'}},
        {"line", {Word::line, u'\u2028'}},
        {"tab", {Word::tab, u'\t'}},
        {"cell", {Word::cell, u'\t'}},
        {"emdash", {Word::character, u'\u2014'}},
        {"endash", {Word::character, u'\u2013'}},
        {"bullet", {Word::character, u'\u2022'}},
        {"lquote", {Word::character, u'\u2018'}},
        {"rquote", {Word::character, u'\u2019'}},
        {"ldblquote", {Word::character, u'\u201c'}},
        {"rdblquote", {Word::character, u'\u201d'}},
        {"emspace", {Word::character, u'\u2003'}},
        {"enspace", {Word::character, u'\u2002'}},
        {"qmspace", {Word::character, u'\u2005'}},
    };
    return table;
}

// The code page of a font's character set (\fcharsetN); 0 for the document's.
int codePageOfCharset(int charset) {
    // A linear search. Charsets not listed, including 0, give 0 so the font falls back to the
    // document code page.
    static constexpr std::array<std::pair<int, int>, 16> kCodePages = {{
        {77, 10000},
        {128, 932},
        {129, 949},
        {130, 1361},
        {134, 936},
        {136, 950},
        {161, 1253},
        {162, 1254},
        {163, 1258},
        {177, 1255},
        {178, 1256},
        {186, 1257},
        {204, 1251},
        {222, 874},
        {238, 1250},
        {255, 437},
    }};
    for (const auto& [set, codePage] : kCodePages) {
        if (set == charset) {
            return codePage;
        }
    }
    return 0;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// -1 marks a non-hex character, which readHexByte uses to reject a malformed \'.
int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Per-brace-level state. A new group starts as a copy of the enclosing one, so it inherits
// formatting, and popping it restores the outer formatting.
struct Group {
    Destination destination = Destination::text;
    TextStyle style;
    int codePage = 0;  // 0: the document's
    int unicodeSkip = 1;
    // Paragraph indents in twips as written; RTF gives the first line's relative to the others.
    int leftIndent = 0;
    int firstLineIndent = 0;
};

// An entry of fonts_, keyed by font number. A codePage of 0 means the document's.
struct Font {
    std::string name;
    int codePage = 0;
};

class Parser {
  public:
    explicit Parser(std::string_view input) : input_(input) {}

    // Pending text is flushed before each brace so it is appended with the style of the group it
    // was written in. Reading stops at the end of input or when the outermost group closes;
    // anything after that brace is ignored.
    AttributedString read() {
        while (position_ < input_.size() && !finished_) {
            switch (input_[position_]) {
                case '{':
                    ++position_;
                    flushPending();
                    openGroup();
                    break;
                case '}':
                    ++position_;
                    flushPending();
                    closeGroup();
                    break;
                case '\\':
                    readControl();
                    break;
                default:
                    readText();
                    break;
            }
        }
        flushPending();
        return text_.finish();
    }

  private:
    // Assumes groups_ is not empty. That holds because read only starts on input beginning with
    // "{", and parsing stops once the outermost group is popped.
    bool skipping() const {
        return ignoredDepth_ > 0 || groups_.back().destination == Destination::skip;
    }

    void openGroup() {
        skipCount_ = 0;
        ignorable_ = false;
        if (ignoredDepth_ > 0 || groups_.size() >= RTFReader::kMaximumDepth) {
            ++ignoredDepth_;
        } else if (groups_.empty()) {
            groups_.emplace_back();
        } else {
            groups_.push_back(groups_.back());
        }
    }

    // Leaving the font table commits its last entry even without a closing ';'. Once out of the
    // table, the \deff font is applied to the group now on top, so text with no \f uses it.
    void closeGroup() {
        skipCount_ = 0;
        ignorable_ = false;
        if (ignoredDepth_ > 0) {
            --ignoredDepth_;
            return;
        }
        const Destination closing = groups_.back().destination;
        groups_.pop_back();
        if (groups_.empty()) {
            finished_ = true;
            return;
        }
        if (closing == Destination::fontTable) {
            commitFont();
            if (groups_.back().destination != Destination::fontTable) {
                applyDefaultFont(groups_.back());
            }
        }
    }

    // Reads up to the next control, brace or end of input. Raw CR and LF carry no content in RTF,
    // and only they may stand between \* and its word without clearing the flag.
    void readText() {
        const std::size_t start = position_;
        while (position_ < input_.size() && input_[position_] != '\\' && input_[position_] != '{' &&
               input_[position_] != '}') {
            ++position_;
        }
        const std::string_view chunk = input_.substr(start, position_ - start);
        if (chunk.find_first_not_of("\r\n") != std::string_view::npos) {
            ignorable_ = false;
        }
        if (skipping()) {
            return;
        }
        const Destination destination = groups_.back().destination;
        for (const char byte : chunk) {
            const auto c = static_cast<unsigned char>(byte);
            if (c == '\r' || c == '\n') {
                continue;
            }
            if (skipCount_ > 0) {
                --skipCount_;
            } else if (c >= 0x80) {
                putByte(c);
            } else if (c == ';' && destination == Destination::fontTable) {
                flushPending();
                commitFont();
            } else if (c == ';' && destination == Destination::colorTable) {
                commitColor();
            } else if (c >= 0x20 || c == '\t') {
                putASCII(static_cast<char16_t>(c));
            }
        }
    }

    // A non-letter after the backslash is a control symbol. A word may be followed by a numeric
    // parameter, and a single space after it is a delimiter, not text.
    void readControl() {
        ++position_;
        if (position_ >= input_.size()) {
            return;
        }
        const char symbol = input_[position_];
        if (!isLetter(symbol)) {
            ++position_;
            readSymbol(symbol);
            return;
        }
        const std::size_t start = position_;
        while (position_ < input_.size() && isLetter(input_[position_])) {
            ++position_;
        }
        const std::string_view word = input_.substr(start, position_ - start);
        std::optional<int> parameter = readParameter();
        if (position_ < input_.size() && input_[position_] == ' ') {
            ++position_;
        }
        flushPending();
        // The binary payload is skipped even inside skipped or over-deep groups, so its bytes are
        // never parsed. A missing or negative length skips nothing, and the length is capped at
        // the remaining input.
        if (word == "bin") {
            // Binary data of the given length follows; it never holds controls.
            const auto length = static_cast<std::size_t>(std::max(parameter.value_or(0), 0));
            position_ += std::min(length, input_.size() - position_);
        }
        // Reading and clearing together makes only the word right after \* see the flag.
        const bool ignorable = std::exchange(ignorable_, false);
        if (skipping()) {
            return;
        }
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        const auto found = word.size() <= kMaximumWordLength ? words().find(word) : words().end();
        if (found == words().end()) {
            if (ignorable) {
                groups_.back().destination = Destination::skip;
            }
            return;
        }
        handleWord(found->second, parameter);
    }

    // A '-' counts only when a digit follows it. Example: "\li-360" gives -360, and
    // "\fs99999999999" keeps ten digits, 9999999999, which clamps to INT_MAX.
    std::optional<int> readParameter() {
        bool negative = false;
        if (position_ + 1 < input_.size() && input_[position_] == '-' &&
            isDigit(input_[position_ + 1])) {
            negative = true;
            ++position_;
        }
        if (position_ >= input_.size() || !isDigit(input_[position_])) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        for (int digits = 0; position_ < input_.size() && isDigit(input_[position_]);
             ++position_, ++digits) {
            if (digits < kMaximumParameterDigits) {
                value = value * 10 + (input_[position_] - '0');
            }
        }
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    }

    // \' is handled before any flush, so consecutive hex bytes collect in one byte buffer and the
    // two halves of a double-byte character decode together.
    void readSymbol(char symbol) {
        if (symbol == '\'') {
            readHexByte();
            return;
        }
        flushPending();
        if (skipping()) {
            return;
        }
        if (symbol == '*') {
            ignorable_ = true;
            return;
        }
        ignorable_ = false;
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (symbol) {
            case '\\':
            case '{':
            case '}':
                putASCII(static_cast<char16_t>(symbol));
                break;
            case '~':
                put(u"\u00a0");
                break;
            case '_':
                put(u"\u2011");
                break;
            // A backslash before a line break acts as \par.
            case '\r':
            case '\n':
                put(u"\n");
                break;
            default:  // an optional hyphen, an index entry's marks: nothing to show
                break;
        }
    }

    // With fewer than two hex digits, nothing more is consumed and no byte is produced; the
    // following characters are read as text.
    void readHexByte() {
        int value = -1;
        if (position_ + 1 < input_.size()) {
            const int high = hexValue(input_[position_]);
            const int low = hexValue(input_[position_ + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                position_ += 2;
            }
        }
        ignorable_ = false;
        if (value < 0 || skipping()) {
            return;
        }
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        // Hex bytes inside the colour table are ignored.
        if (groups_.back().destination == Destination::colorTable) {
            return;
        }
        putByte(static_cast<unsigned char>(value));
    }

    // A switch without a parameter means on, and a parameter of 0 means off (\b0). A missing
    // parameter otherwise counts as 0.
    void handleWord(const WordInfo& info, std::optional<int> parameter) {
        Group& group = groups_.back();
        TextStyle& style = group.style;
        const int value = parameter.value_or(0);
        const bool on = !parameter || *parameter != 0;
        switch (info.word) {
            case Word::ansi:
                documentCodePage_ = kAnsiCodePage;
                break;
            case Word::mac:
                documentCodePage_ = 10000;
                break;
            case Word::pc:
                documentCodePage_ = 437;
                break;
            case Word::pca:
                documentCodePage_ = 850;
                break;
            case Word::ansicpg:
                // A zero or negative \ansicpg leaves the code page unchanged.
                if (value > 0) {
                    documentCodePage_ = value;
                }
                break;
            case Word::deff:
                defaultFont_ = value;
                break;
            case Word::uc:
                group.unicodeSkip = std::clamp(value, 0, kMaximumUnicodeSkip);
                break;
            case Word::u:
                if (parameter) {
                    // Negative values stand for code units above 32767.
                    const auto unit = static_cast<char16_t>(static_cast<std::uint16_t>(*parameter));
                    put(std::u16string_view(&unit, 1));
                    skipCount_ = static_cast<std::size_t>(group.unicodeSkip);
                }
                break;
            case Word::fonttbl:
                group.destination = Destination::fontTable;
                break;
            case Word::colortbl:
                group.destination = Destination::colorTable;
                break;
            case Word::fldinst:
                group.destination = Destination::fieldInstruction;
                // Cleared at each \fldinst, so the next \fldrslt uses only the last instruction
                // read.
                instruction_.clear();
                break;
            // The link goes on the result group's style, so it ends when that group closes. An
            // instruction that is not a hyperlink leaves any inherited link as it was.
            case Word::fldrslt:
                group.destination = Destination::text;
                if (std::optional<std::string> target =
                        hyperlinkTarget(utf8FromUTF16(instruction_))) {
                    style.link = std::move(*target);
                }
                break;
            case Word::skipped:
                group.destination = Destination::skip;
                break;
            // Inside the font table, \f starts a new entry and commits the previous one; elsewhere
            // it selects a font for the text.
            case Word::f:
                if (group.destination == Destination::fontTable) {
                    commitFont();
                    fontNumber_ = value;
                    fontCodePage_ = 0;
                } else {
                    selectFont(group, value);
                }
                break;
            case Word::fcharset:
                fontCodePage_ = codePageOfCharset(value);
                break;
            case Word::red:
            case Word::green:
            case Word::blue:
                // Relies on red, green and blue being consecutive in Word: \green128 stores 128 at
                // index 1.
                colorComponents_[static_cast<int>(info.word) - static_cast<int>(Word::red)] =
                    std::clamp(value, 0, 255);
                colorGiven_ = true;
                break;
            case Word::plain:
                resetCharacterStyle(group);
                break;
            case Word::b:
                style.bold = on;
                break;
            case Word::i:
                style.italic = on;
                break;
            case Word::ul:
                style.underline = on;
                break;
            case Word::ulnone:
                style.underline = false;
                break;
            case Word::strike:
                style.strikethrough = on;
                break;
            case Word::fs:
                // Sizes are in half-points: \fs24 gives 12 points. A zero or negative size gives
                // 0.
                style.fontSize = value > 0 ? value / 2.0 : 0;
                break;
            case Word::cf:
                // Indexes the colour table. An index out of range, or an automatic entry, gives no
                // colour.
                style.foregroundColor = color(value);
                break;
            case Word::cb:
                style.backgroundColor = color(value);
                break;
            case Word::ulc:
                style.underlineColor = color(value);
                break;
            // Resets the paragraph attributes and the raw indents but leaves the character
            // formatting.
            case Word::pard:
                style.paragraph = {};
                group.leftIndent = 0;
                group.firstLineIndent = 0;
                break;
            case Word::ql:
                style.paragraph.alignment = TextStyle::Alignment::left;
                break;
            case Word::qc:
                style.paragraph.alignment = TextStyle::Alignment::center;
                break;
            case Word::qr:
                style.paragraph.alignment = TextStyle::Alignment::right;
                break;
            case Word::qj:
                style.paragraph.alignment = TextStyle::Alignment::justified;
                break;
            case Word::li:
            // Both raw values are kept so the order of \li and \fi does not matter. Example:
            // \li720\fi-360 gives headIndent 36 and firstLineHeadIndent (720-360)/20 = 18.
            case Word::fi:
                (info.word == Word::li ? group.leftIndent : group.firstLineIndent) = value;
                style.paragraph.headIndent = group.leftIndent / kTwipsPerPoint;
                style.paragraph.firstLineHeadIndent =
                    (static_cast<double>(group.leftIndent) + group.firstLineIndent) /
                    kTwipsPerPoint;
                break;
            case Word::ri:
                style.paragraph.tailIndent = value / kTwipsPerPoint;
                break;
            case Word::sb:
                style.paragraph.spacingBefore = value / kTwipsPerPoint;
                break;
            case Word::sa:
                style.paragraph.spacingAfter = value / kTwipsPerPoint;
                break;
            case Word::par:
            case Word::line:
            case Word::tab:
            case Word::cell:
            case Word::character:
                put(std::u16string_view(&info.character, 1));
                break;
        }
    }

    // Inside the font table, bytes take the charset of the entry being read, so font names decode
    // in their own code page. Elsewhere they use the selected font's code page. 0 falls back to
    // the document's.
    int currentCodePage() const {
        const int codePage = groups_.back().destination == Destination::fontTable
                                 ? fontCodePage_
                                 : groups_.back().codePage;
        return codePage != 0 ? codePage : documentCodePage_;
    }

    std::optional<Color> color(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) {
            return std::nullopt;
        }
        return colors_[static_cast<std::size_t>(index)];
    }

    // An unknown font number clears the name and the code page rather than keeping the previous
    // font.
    void selectFont(Group& group, int number) {
        const auto found = fonts_.find(number);
        group.style.fontName = found != fonts_.end() ? found->second.name : std::string();
        group.codePage = found != fonts_.end() ? found->second.codePage : 0;
    }

    // Only fills a group that has no font yet. defaultFont_ -1 never matches, because commitFont
    // stores only numbers of 0 or more.
    void applyDefaultFont(Group& group) {
        if (group.style.fontName.empty() && fonts_.count(defaultFont_) != 0) {
            selectFont(group, defaultFont_);
        }
    }

    // \plain keeps the paragraph attributes and the link, so it does not cut a hyperlink's result
    // short, and then restores the default font.
    void resetCharacterStyle(Group& group) {
        TextStyle fresh;
        fresh.paragraph = group.style.paragraph;
        fresh.link = std::move(group.style.link);
        group.style = std::move(fresh);
        group.codePage = 0;
        applyDefaultFont(group);
    }

    // An entry without a font number is discarded. Names are trimmed of spaces, and a repeated
    // number overwrites the earlier entry.
    void commitFont() {
        if (fontNumber_ >= 0) {
            std::u16string_view name = fontName_;
            while (!name.empty() && name.front() == u' ') {
                name.remove_prefix(1);
            }
            while (!name.empty() && name.back() == u' ') {
                name.remove_suffix(1);
            }
            fonts_[fontNumber_] = {utf8FromUTF16(name), fontCodePage_};
        }
        fontNumber_ = -1;
        fontName_.clear();
    }

    // Each ';' adds exactly one entry so indices match \cf numbers. An entry without components is
    // automatic. Example: \red255\green0\blue0; gives (1, 0, 0, 1).
    void commitColor() {
        if (colorGiven_) {
            colors_.push_back(Color{colorComponents_[0] / 255.0, colorComponents_[1] / 255.0,
                                    colorComponents_[2] / 255.0, 1});
        } else {
            colors_.push_back(std::nullopt);  // the automatic colour
        }
        colorComponents_ = {};
        colorGiven_ = false;
    }

    // Characters are gathered in one of two pending buffers, ASCII or bytes of a code page, and
    // handed on when something else comes, so a run of text or of \'hh (the two bytes of a
    // double-byte character) is decoded at once.
    void putASCII(char16_t character) {
        if (!bytes_.empty()) {
            flushPending();
        }
        ascii_.push_back(character);
    }

    // A change of code page flushes first, so bytes of different code pages are never decoded
    // together.
    void putByte(unsigned char byte) {
        const int codePage = currentCodePage();
        if (!ascii_.empty() || (!bytes_.empty() && bytesCodePage_ != codePage)) {
            flushPending();
        }
        bytes_.push_back(static_cast<char>(byte));
        bytesCodePage_ = codePage;
    }

    // At most one buffer is non-empty here, as putASCII and putByte flush the other before adding.
    // decoded_ is reused between calls.
    void flushPending() {
        if (!ascii_.empty()) {
            put(ascii_);
            ascii_.clear();
        }
        if (!bytes_.empty()) {
            decoded_.clear();
            decoder_.decode(bytesCodePage_, bytes_, decoded_);
            bytes_.clear();
            put(decoded_);
        }
    }

    // Text inside over-deep groups goes nowhere. Colour-table and skipped text is dropped too.
    void put(std::u16string_view characters) {
        if (ignoredDepth_ > 0) {
            return;
        }
        const Group& group = groups_.back();
        switch (group.destination) {
            case Destination::text:
                text_.append(characters, group.style);
                break;
            case Destination::fontTable:
                fontName_.append(characters);
                break;
            case Destination::fieldInstruction:
                instruction_.append(characters);
                break;
            case Destination::colorTable:
            case Destination::skip:
                break;
        }
    }

    std::string_view input_;
    std::size_t position_ = 0;
    bool finished_ = false;
    std::vector<Group> groups_;
    std::size_t ignoredDepth_ = 0;  // groups open beyond the depth limit
    std::size_t skipCount_ = 0;     // fallback characters of a \u still to skip
    bool ignorable_ = false;        // the last control was \*
    StyledTextBuilder text_;

    // Stays 1252 until \ansi, \mac, \pc, \pca or \ansicpg changes it.
    int documentCodePage_ = kAnsiCodePage;
    CodePageDecoder decoder_;
    std::u16string ascii_;
    std::string bytes_;
    int bytesCodePage_ = kAnsiCodePage;
    std::u16string decoded_;

    // Filled by commitFont and read by selectFont. Keyed by the \f number.
    std::map<int, Font> fonts_;
    int defaultFont_ = -1;
    // -1 while no font-table entry is in progress.
    int fontNumber_ = -1;
    int fontCodePage_ = 0;
    std::u16string fontName_;

    std::vector<std::optional<Color>> colors_;
    std::array<int, 3> colorComponents_{};
    bool colorGiven_ = false;

    std::u16string instruction_;
};

}  // namespace

// Rejects input above kMaximumSize or not starting with "{\rtf". Otherwise a string is always
// returned, possibly empty, even for truncated input.
std::optional<AttributedString> RTFReader::read(std::string_view rtf) {
    if (rtf.size() > kMaximumSize || rtf.substr(0, kSignature.size()) != kSignature) {
        return std::nullopt;
    }
    return Parser(rtf).read();
}

}  // namespace Tern
