/*
 * Pins the text form "KCM:(key,modifiers)" of a key code with modifiers, written in unsigned
 * decimal, along with its parsing, equality and hashing. fromText accepts white space around the
 * whole text and around each number, and it accepts leading zeros. It refuses every other
 * variation: a space between colon and parenthesis, signs, hex, fractions, extra text, an embedded
 * NUL, or a number beyond 16 bits for the key code or 32 bits for the modifiers.
 */
#include "app/shortcuts/KeyCodeAndModifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Quillbox::KeyCodeAndModifiers;

TEST(KeyCodeAndModifiersTest, TextFormWritesKeyCodeAndModifiers) {
    EXPECT_EQ(KeyCodeAndModifiers(18, 768).text(), "KCM:(18,768)");
    EXPECT_EQ(KeyCodeAndModifiers(0, 0).text(), "KCM:(0,0)");
    // Written unsigned, so that every value reads back.
    EXPECT_EQ(KeyCodeAndModifiers(65535, 4294967295u).text(), "KCM:(65535,4294967295)");
}

TEST(KeyCodeAndModifiersTest, FromTextReadsTheTextFormAndToleratesWhiteSpace) {
    struct Case {
        std::string text;
        std::uint16_t keyCode;
        std::uint32_t modifiers;
    };
    // Leading zeros read as decimal, so "018" is 18.
    const std::vector<Case> cases = {
        {"KCM:(18,768)", 18, 768},
        {"KCM:(0,0)", 0, 0},
        {"KCM:(65535,4294967295)", 65535, 4294967295u},
        {"  KCM:( 18 , 768 )", 18, 768},
        {"\nKCM:(\t18,\r\n768\n)\n", 18, 768},
        {"KCM:(018,0768)", 18, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const auto shortcut = KeyCodeAndModifiers::fromText(c.text);
        ASSERT_TRUE(shortcut.has_value());
        EXPECT_EQ(*shortcut, KeyCodeAndModifiers(c.keyCode, c.modifiers));
    }
}

// The text comes from stored settings and from other machines: any other shape, and any number
// that does not fit its field, is not a shortcut.
TEST(KeyCodeAndModifiersTest, FromTextRefusesEverythingElse) {
    // 65536 and 4294967296 are each one past their field's maximum; the 14-byte length keeps the
    // NUL and the x after it inside the string.
    const std::vector<std::string> texts = {
        "",
        "   ",
        "kcm:(18,768)",
        "KCM:(18;768)",
        "KCM:(18,768",
        "KCM:(18,768)x",
        "KCM:(18,768) KCM:(1,2)",
        "KCM:(18,768))",
        std::string("KCM:(18,768)\0x", 14),
        "KCM: (18,768)",
        "KCM(18,768)",
        "KCM:(18)",
        "KCM:(,768)",
        "KCM:(18,)",
        "KCM:(1 8,768)",
        "KCM:(0x12,0)",
        "KCM:(18.0,768)",
        "KCM:(65536,0)",
        "KCM:(0,4294967296)",
        "KCM:(99999999999999999999,0)",
        "KCM:(-1,0)",
        "KCM:(+1,0)",
        "KCM:(18,-768)",
        "KCM:(18,+768)",
        "KCM:(\xd9\xa1\xd9\xa8,768)",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(KeyCodeAndModifiers::fromText(text).has_value()) << "'" << text << "'";
    }
}

TEST(KeyCodeAndModifiersTest, EqualValuesAreEqualKeys) {
    EXPECT_EQ(KeyCodeAndModifiers(9, 256), KeyCodeAndModifiers(9, 256));
    EXPECT_NE(KeyCodeAndModifiers(9, 256), KeyCodeAndModifiers(9, 768));
    EXPECT_NE(KeyCodeAndModifiers(9, 256), KeyCodeAndModifiers(8, 256));
    // The hash is the key code shifted 32 bits left, OR'd with the modifiers, here (9 << 32) |
    // 256. With a 64-bit size_t, distinct values therefore never share a hash.
    EXPECT_EQ(std::hash<KeyCodeAndModifiers>()(KeyCodeAndModifiers(9, 256)),
              (std::size_t{9} << 32) | 256);
    const std::unordered_set<KeyCodeAndModifiers> shortcuts = {
        KeyCodeAndModifiers(9, 256), KeyCodeAndModifiers(9, 256), KeyCodeAndModifiers(8, 256)};
    // The duplicate collapses, leaving two entries.
    EXPECT_EQ(shortcuts.size(), 2u);
}

}  // namespace
