/*
 * Tests htmlWithAttributesCapped with a limit of 2. It returns nullopt when no tag exceeds the
 * limit. Otherwise it returns the HTML with each tag's extra attributes removed.
 */
#include "tern/richtext/HTMLAttributeCap.h"

#include <gtest/gtest.h>

namespace {

// Quoted values may hold '>', while comments and '<' followed by a space are not treated as tags.
// An unterminated quote among the removed attributes cuts the output at that point.
TEST(HTMLAttributeCapTest, LeavesOutTheAttributesOverTheLimitOfEachTag) {
    const struct {
        const char* html;
        std::optional<std::string> capped;
    } cases[] = {
        {"<p a b>x</p><i c d>y</i>", std::nullopt},
        {"<p a b c>x</p>", "<p a b >x</p>"},
        {"<p a=\"1 > 2\" b='x' c=3>t", "<p a=\"1 > 2\" b='x' >t"},
        {"<img a = 1 b=2/ c d/>", "<img a = 1 b=2/ >"},
        {"<p a b c d e>1</p><p c>2</p>< x y z>", "<p a b >1</p><p c>2</p>< x y z>"},
        {"<!-- a b c --><p a=\"unterminated b c", std::nullopt},
        {"<p a b c=\"unterminated >", "<p a b "},
        {"<p =a = b c d>", "<p =a = b c >"},
    };
    for (const auto& [html, capped] : cases) {
        EXPECT_EQ(Tern::htmlWithAttributesCapped(html, 2), capped) << html;
    }
}

}  // namespace
