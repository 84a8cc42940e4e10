/*
 * Checks the bytes as UTF-8 in one pass. Only when some sequence is ill-formed does it build a
 * second string, in which ICU replaces each such sequence with U+FFFD.
 */
#include "app/model/UTF8Decoding.h"

#include <unicode/utf8.h>

namespace Quillbox {

std::string decodeUTF8(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* s = bytes.data();
    const std::size_t length = bytes.size();
    bool valid = true;
    for (std::size_t i = 0; valid && i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence, which ends the scan.
        valid = c >= 0;
    }
    if (valid) {
        // Well-formed input comes back byte for byte.
        return std::string(bytes.begin(), bytes.end());
    }
    std::string text;
    text.reserve(length + length / 2);
    std::size_t i = 0;
    while (i < length) {
        UChar32 c;
        // The replacement is re-encoded like any other code point.
        U8_NEXT_OR_FFFD(s, i, length, c);
        char encoded[U8_MAX_LENGTH];
        std::size_t size = 0;
        U8_APPEND_UNSAFE(encoded, size, c);
        text.append(encoded, size);
    }
    return text;
}

}  // namespace Quillbox
