/*
 * Checks that decodeUTF8 keeps well-formed UTF-8, embedded NUL bytes included, and puts the
 * replacement character U+FFFD in place of ill-formed bytes. The table pins how many replacements
 * each case yields: one for a cut-off sequence, one per byte for an overlong form, three for an
 * encoded surrogate.
 */
#include "app/model/UTF8Decoding.h"

#include "platform/ByteArray.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

TEST(UTF8DecodingTest, ValidTextIsKeptAndStrayBytesReplaced) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The explicit length of 10 keeps the NUL from ending the string.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"latin-1 caf\xE9", "latin-1 caf\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD"},
        {"\xC0\xAF overlong", "\xEF\xBF\xBD\xEF\xBF\xBD overlong"},
        {"\xED\xA0\x80 surrogate", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUTF8(byteArrayFromString(c.bytes)), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace Quillbox
