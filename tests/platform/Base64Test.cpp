/*
 * Checks the base64 helpers in both directions. base64Of and appendBase64 encode; bytesOfBase64
 * and appendBytesOfBase64 decode, and the second of these reports which Base64Error applies where
 * the first only returns nullopt. Encoding is checked against fixed vectors, against base64Length,
 * and by round trips over every byte value.
 */
#include <gtest/gtest.h>

#include "platform/Base64.h"

namespace Quillbox {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Of(byteArrayFromString(bytes)), text);
        // The text is streamed on failure so that a broken vector names itself.
        EXPECT_EQ(bytesOfBase64(text), byteArrayFromString(bytes)) << text;
    }
}

TEST(Base64Test, EveryByteValueSurvivesAtEveryPaddingLength) {
    ByteArray all;
    for (int value = 0; value < 256; ++value) {
        all.push_back(static_cast<std::uint8_t>(value));
    }
    // Dropping 0, 1 or 2 trailing bytes from 256 leaves lengths whose remainders mod 3 are 1, 0
    // and 2, so every padding form is exercised.
    for (std::size_t cut = 0; cut < 3; ++cut) {
        ByteArray bytes(all.begin(), all.end() - static_cast<std::ptrdiff_t>(cut));
        const std::string text = base64Of(bytes);
        EXPECT_EQ(text.size(), base64Length(bytes.size()));
        EXPECT_EQ(bytesOfBase64(text), bytes);
    }
    // Appending adds to what the string holds.
    std::string text = "x";
    appendBase64(text, byteArrayFromString("foo"));
    EXPECT_EQ(text, "xZm9v");
}

TEST(Base64Test, RejectsAnythingButStrictBase64) {
    const std::pair<const char*, Base64Error> cases[] = {
        {"Zm9", Base64Error::Length},     {"Zm9vY", Base64Error::Length},
        {"Zm 9", Base64Error::Character}, {"Zm9v\nYg==", Base64Error::Length},
        {"Zm9*", Base64Error::Character}, {"Z=9v", Base64Error::Character},
        {"Zg=v", Base64Error::Character}, {"====", Base64Error::Character},
        {"Z===", Base64Error::Character}, {"Zm9v====", Base64Error::Character},
        {"Zm9-", Base64Error::Character}, {"\xc3\xa9Zm", Base64Error::Character},
    };
    for (const auto& [text, expected] : cases) {
        ByteArray bytes;
        // Each text must fail both ways. "Zm9v\nYg==" has nine characters and expects Length even
        // though it also holds a newline, while "Zm 9" has four characters and expects Character,
        // so a bad length is reported ahead of a bad character.
        EXPECT_EQ(appendBytesOfBase64(bytes, text), expected) << text;
        EXPECT_EQ(bytesOfBase64(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace Quillbox
