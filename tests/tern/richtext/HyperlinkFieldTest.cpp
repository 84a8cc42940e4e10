/*
 * Tests reading and writing HYPERLINK field instructions. hyperlinkTarget takes the first argument
 * that belongs to no switch as the target and appends a \l anchor after '#'. \o and \t consume
 * their own arguments. The keyword counts only when unquoted and matches in any case, and an
 * instruction with no target gives nullopt. hyperlinkInstruction percent-encodes double quotes.
 */
#include "tern/richtext/HyperlinkField.h"

#include <gtest/gtest.h>

namespace {

TEST(HyperlinkFieldTest, FindsTheTargetAndAnchorAmongTheSwitches) {
    const struct {
        const char* instruction;
        std::optional<std::string> target;
    } cases[] = {
        {R"(HYPERLINK "https://example.org/")", "https://example.org/"},
        {R"( hyperlink  https://example.org/a )", "https://example.org/a"},
        {R"(HYPERLINK \o "tip" "https://example.org/" \t "_blank")", "https://example.org/"},
        {R"(HYPERLINK "file.doc" \l "part 2")", "file.doc#part 2"},
        {R"(HYPERLINK \l "top")", "#top"},
        {R"(HYPERLINK "unterminated)", "unterminated"},
        {R"(HYPERLINK)", std::nullopt},
        {R"(HYPERLINK \o "tip only")", std::nullopt},
        {R"(PAGE \* MERGEFORMAT)", std::nullopt},
        {R"("HYPERLINK" "x")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [instruction, target] : cases) {
        EXPECT_EQ(Tern::hyperlinkTarget(instruction), target) << instruction;
    }
}

TEST(HyperlinkFieldTest, InstructionsReadBackWithQuotesPercentEncoded) {
    EXPECT_EQ(Tern::hyperlinkInstruction("https://example.org/?q=\"a b\""),
              R"(HYPERLINK "https://example.org/?q=%22a b%22")");
    // The space in the target survives the round trip because the written target is enclosed in
    // quotes.
    EXPECT_EQ(Tern::hyperlinkTarget(Tern::hyperlinkInstruction("https://example.org/?q=a b")),
              "https://example.org/?q=a b");
}

}  // namespace
