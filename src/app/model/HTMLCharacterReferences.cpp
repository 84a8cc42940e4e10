/*
 * Replaces each "&" that begins a numeric or named reference with that reference's character and
 * copies all other text unchanged. replaceHTMLCharacterReferences finds each "&" and tries
 * numberAt after "&#", or longestNameAt otherwise. numberAt turns the digits into a code point
 * through characterOfNumber. longestNameAt looks up table names through findName's binary search.
 * The table is read only, so calls share no changing state.
 */
#include "app/model/HTMLCharacterReferences.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/model/HTMLCharacterReferenceTable.h"

namespace Quillbox {
namespace {

namespace Table = HTMLCharacterReferenceTable;

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Encodes one code point as 1 to 4 UTF-8 bytes according to its range; for example, U+00AC gives
// 0xC0|(0xAC>>6) = 0xC2, then 0x80|(0xAC&0x3F) = 0xAC. Its only input comes from
// characterOfNumber, so it is at most U+10FFFF and never a surrogate.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A binary search: kNamed must be sorted by name in std::string_view order, or lower_bound can
// miss a name. The exact-match test stops a longer name that merely starts with `name` from
// counting.
const Table::NamedReference* findName(std::string_view name) {
    const auto found = std::lower_bound(
        Table::kNamed.begin(), Table::kNamed.end(), name,
        [](const Table::NamedReference& entry, std::string_view key) { return entry.name < key; });
    return found != Table::kNamed.end() && found->name == name ? &*found : nullptr;
}

// The longest table name at the start of `text` (which follows an "&").
const Table::NamedReference* longestNameAt(std::string_view text) {
    // The run is capped at kLongestName, so each "&" costs a bounded amount of work and the whole
    // pass stays linear.
    std::size_t run = 0;
    while (run < text.size() && run < Table::kLongestName &&
           std::isalnum(static_cast<unsigned char>(text[run]))) {
        ++run;
    }
    // A name ending in ";" is tried first, then ever shorter prefixes of the run down to two
    // characters. For "notit;", "notit;", "notit" and "noti" are not found but "not" is, so three
    // characters are consumed and "it;" stays as text.
    if (run < text.size() && text[run] == ';') {
        if (const auto* entry = findName(text.substr(0, run + 1))) {
            return entry;
        }
    }
    for (std::size_t length = run; length >= 2; --length) {
        if (const auto* entry = findName(text.substr(0, length))) {
            return entry;
        }
    }
    return nullptr;
}

char32_t characterOfNumber(char32_t number) {
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    for (const auto& [code, replacement] : Table::kC1Replacements) {
        if (code == number) {
            return replacement;
        }
    }
    return number;
}

int digitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hexadecimal && std::isxdigit(static_cast<unsigned char>(c))) {
        return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    }
    return -1;
}

// A numeric reference at the start of `text` (which follows "&#"): its character and length.
std::optional<std::pair<char32_t, std::size_t>> numberAt(std::string_view text) {
    const bool hexadecimal = !text.empty() && (text[0] == 'x' || text[0] == 'X');
    const unsigned base = hexadecimal ? 16 : 10;
    std::size_t at = hexadecimal ? 1 : 0;
    const std::size_t firstDigit = at;
    char32_t number = 0;
    // Scanning stops at the first non-digit, so with "&#x" and no digit the result is none, and
    // the caller copies the "&" as text.
    for (int digit; at < text.size() && (digit = digitValue(text[at], hexadecimal)) >= 0; ++at) {
        // Past the largest code point the value only has to stay out of range.
        number = std::min<char32_t>(number * base + digit, 0x110000);
    }
    if (at == firstDigit) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == ';') {
        ++at;
    }
    return std::pair{characterOfNumber(number), at};
}

}  // namespace

std::string replaceHTMLCharacterReferences(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    for (auto amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
        result.append(text.substr(at, amp - at));
        at = amp + 1;
        const auto rest = text.substr(at);
        if (!rest.empty() && rest[0] == '#') {
            if (const auto number = numberAt(rest.substr(1))) {
                appendUTF8(result, number->first);
                at += 1 + number->second;
                continue;
            }
        } else if (const auto* entry = longestNameAt(rest)) {
            result.append(entry->text);
            at += entry->name.size();
            continue;
        }
        result += '&';
    }
    result.append(text.substr(at));
    return result;
}

}  // namespace Quillbox
