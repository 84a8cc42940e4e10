/*
 * Encodes bytes as standard padded base64 and decodes it strictly, through a compile-time table
 * from character to sextet in which every byte outside the alphabet maps to 0xFF. Both directions
 * size the destination once and write through a raw pointer: whole three-byte or four-character
 * groups first, then a padded tail.
 */
#include "platform/Base64.h"

#include <array>

namespace Quillbox {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Indexed by the character's byte value; the loop writes alphabet positions 0..63 and leaves the
// other 192 entries at kInvalid.
constexpr std::array<std::uint8_t, 256> makeSextets() {
    std::array<std::uint8_t, 256> sextets{};
    sextets.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) {
        sextets[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return sextets;
}

constexpr std::array<std::uint8_t, 256> kSextets = makeSextets();

}  // namespace

std::size_t base64Length(std::size_t byteCount) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, 0 bytes give 0.
    return (byteCount + 2) / 3 * 4;
}

void appendBase64(std::string& text, std::span<const std::uint8_t> bytes) {
    const std::size_t start = text.size();
    text.resize(start + base64Length(bytes.size()));
    char* out = text.data() + start;
    const std::uint8_t* in = bytes.data();
    std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        std::uint32_t group =
            std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = kAlphabet[(group >> 6) & 0x3F];
        *out++ = kAlphabet[group & 0x3F];
    }
    // One or two leftover bytes go to the top of a zero-filled group: bytes 1, 2 give group
    // 0x010200, sextets 0, 16, 8, written as "AQI=".
    std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t(in[whole]) << 16;
        if (rest == 2) {
            group |= std::uint32_t(in[whole + 1]) << 8;
        }
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
}

std::string base64Of(std::span<const std::uint8_t> bytes) {
    std::string text;
    appendBase64(text, bytes);
    return text;
}

Base64Error appendBytesOfBase64(ByteArray& bytes, std::string_view text) {
    if (text.size() % 4 != 0) {
        return Base64Error::Length;
    }
    std::size_t padding = 0;
    // The empty check guards back(); a non-empty text here has at least four characters, so
    // text[size - 2] exists. An '=' before the last two maps to kInvalid and fails below.
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    const std::size_t start = bytes.size();
    // Eight characters ending in one '=' reserve 8 / 4 * 3 - 1 = 5 bytes.
    bytes.resize(start + text.size() / 4 * 3 - padding);
    std::uint8_t* out = bytes.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // Every group but a padded last one decodes four sextets into three bytes.
    const std::size_t whole = padding > 0 ? text.size() - 4 : text.size();
    for (std::size_t i = 0; i < whole; i += 4) {
        std::uint8_t a = kSextets[in[i]], b = kSextets[in[i + 1]], c = kSextets[in[i + 2]],
                     d = kSextets[in[i + 3]];
        // An invalid character's 0xFF, unlike any sextet, has the top bits set.
        if (((a | b | c | d) & 0xC0) != 0) {
            return Base64Error::Character;
        }
        std::uint32_t group =
            std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | d;
        *out++ = static_cast<std::uint8_t>(group >> 16);
        *out++ = static_cast<std::uint8_t>(group >> 8);
        *out++ = static_cast<std::uint8_t>(group);
    }
    if (padding > 0) {
        std::uint8_t a = kSextets[in[whole]], b = kSextets[in[whole + 1]];
        // With two '=' the third character is not looked up and counts as zero, so only one byte
        // is written.
        std::uint8_t c = padding == 1 ? kSextets[in[whole + 2]] : 0;
        if (((a | b | c) & 0xC0) != 0) {
            return Base64Error::Character;
        }
        std::uint32_t group =
            std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6;
        *out++ = static_cast<std::uint8_t>(group >> 16);
        if (padding == 1) {
            *out++ = static_cast<std::uint8_t>(group >> 8);
        }
    }
    return Base64Error::None;
}

std::optional<ByteArray> bytesOfBase64(std::string_view text) {
    ByteArray bytes;
    // The partly filled buffer is dropped on failure.
    if (appendBytesOfBase64(bytes, text) != Base64Error::None) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace Quillbox
