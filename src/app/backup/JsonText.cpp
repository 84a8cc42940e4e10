/*
 * Turns text and numbers into JSON text, appended to a caller's string so that a backup line is
 * built in one buffer. Runs of plain ASCII are copied at once. Quotes, backslashes and control
 * bytes are escaped, well-formed UTF-8 sequences (checked by sequenceLength) are copied whole, and
 * any other byte is replaced. Numbers go through std::to_chars.
 */
#include "app/backup/JsonText.h"

#include <charconv>
#include <cmath>

namespace Quillbox {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Appended once for each byte that starts no well-formed sequence, so the output stays valid
// UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `text[i]` (a lead byte of 0x80 or more), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong forms, no surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // 0xF0 needs a second byte of at least 0x90 (no overlong forms), and 0xF4 at most 0x8F,
        // which keeps code points at or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Leads from 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 and
        // above start nothing.
        return 0;
    }
    // A sequence cut off by the end of the text is rejected as well, e.g. a lone 0xE2 as the last
    // byte.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of plain characters are copied at once.
        std::size_t run = i;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
                break;
            }
            ++run;
        }
        out.append(text, i, run - i);
        i = run;
        if (i == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (std::size_t length = sequenceLength(text, i)) {
                out.append(text, i, length);
                i += length;
            } else {
                // Only one byte is consumed, so the next bytes are examined again: 0xE2 0x82
                // followed by 'a' gives two replacements, then 'a'.
                out += kReplacement;
                ++i;
            }
            continue;
        }
        out += '\\';
        switch (c) {
            case '"':
            case '\\':
                out += static_cast<char>(c);
                break;
            case '\n':
                out += 'n';
                break;
            case '\t':
                out += 't';
                break;
            case '\r':
                out += 'r';
                break;
            default:
                out += "u00";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 0xF];
        }
        ++i;
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Fixed notation of a date needs at most a few dozen characters; huge values need more.
    char buffer[400];
    // Fixed notation without a precision gives the shortest form that reads back exactly. If it
    // does not fit the buffer, the shortest general form, which may use an exponent, is written
    // instead.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    out.append(buffer, result.ptr);
}

void appendJsonNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendJsonNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace Quillbox
