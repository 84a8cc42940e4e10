/*
 * Tests typeConformsTo against a table of identifier pairs and checks that typeDeclarations forms
 * a sound graph. The table expects conformance to be reflexive for any string, to follow parents
 * transitively, and never to run from parent to child. Identifiers the table does not know relate
 * only to themselves. The declaration tests require unique identifiers and declared parents, with
 * no cycles, and every declared type must reach public.item or public.content.
 */
#include "platform/TypeConformance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Quillbox {
namespace {

// One pair, and whether type is expected to conform to parent.
struct ConformanceCase {
    const char* type;
    const char* parent;
    bool conforms;
};

// Lets gtest print a failing case as a readable sentence instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ConformanceCase& c) {
    return out << "'" << c.type << (c.conforms ? "' conforms to '" : "' does not conform to '")
               << c.parent << "'";
}

class TypeConformanceTest : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(TypeConformanceTest, Answers) {
    const ConformanceCase& c = GetParam();
    EXPECT_EQ(typeConformsTo(c.type, c.parent), c.conforms);
}

// The cases show two separate roots: public.content does not conform to public.item. A type can
// also reach public.data without reaching public.text, as public.file-url does through public.url.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeConformanceTest,
    ::testing::Values(
        // Reflexive, also for types the table does not know.
        ConformanceCase{"public.utf8-plain-text", "public.utf8-plain-text", true},
        ConformanceCase{"com.example.private", "com.example.private", true},
        ConformanceCase{"x-kde-passwordManagerHint", "x-kde-passwordManagerHint", true},
        // Direct parents and their ancestors.
        ConformanceCase{"public.utf8-plain-text", "public.plain-text", true},
        ConformanceCase{"public.utf8-plain-text", "public.text", true},
        ConformanceCase{"public.utf8-plain-text", "public.data", true},
        ConformanceCase{"public.utf8-plain-text", "public.content", true},
        ConformanceCase{"public.utf8-plain-text", "public.item", true},
        ConformanceCase{"com.apple.traditional-mac-plain-text", "public.text", true},
        ConformanceCase{"public.url-name", "public.text", true},
        ConformanceCase{"public.rtf", "public.text", true},
        ConformanceCase{"public.html", "public.text", true},
        ConformanceCase{"public.png", "public.image", true},
        ConformanceCase{"public.tiff", "public.image", true},
        ConformanceCase{"public.jpeg", "public.image", true},
        ConformanceCase{"com.compuserve.gif", "public.image", true},
        ConformanceCase{"com.microsoft.bmp", "public.image", true},
        ConformanceCase{"com.apple.icns", "public.image", true},
        ConformanceCase{"com.apple.pict", "public.image", true},
        ConformanceCase{"public.file-url", "public.url", true},
        ConformanceCase{"public.file-url", "public.data", true},
        ConformanceCase{"com.adobe.pdf", "public.composite-content", true},
        ConformanceCase{"public.mpeg-4", "public.movie", true},
        ConformanceCase{"com.apple.application-bundle", "com.apple.package", true},
        // Not related, or related the other way round.
        ConformanceCase{"public.text", "public.utf8-plain-text", false},
        ConformanceCase{"public.image", "public.png", false},
        ConformanceCase{"public.url", "public.file-url", false},
        ConformanceCase{"public.file-url", "public.text", false},
        ConformanceCase{"public.png", "public.text", false},
        ConformanceCase{"com.adobe.pdf", "public.image", false},
        ConformanceCase{"com.adobe.pdf", "public.text", false},
        ConformanceCase{"com.apple.flat-rtfd", "public.text", false},
        ConformanceCase{"public.image", "public.text", false},
        ConformanceCase{"public.content", "public.item", false},
        // Unknown types conform only to themselves; nothing conforms to them.
        ConformanceCase{"com.example.private", "public.data", false},
        ConformanceCase{"public.utf8-plain-text", "com.example.private", false},
        ConformanceCase{"dyn.ah62d4rv4gk8zavcgea", "public.image", false},
        ConformanceCase{"", "public.item", false}));

// The first loop fills the set completely before any parent is checked, so declaration order does
// not matter. In the first loop, insert returns false on a duplicate. A parent that conformed back
// to its own child would close a loop, since the child already conforms to it directly.
TEST(TypeDeclarationsTest, EveryParentIsDeclaredAndNoTypeIsDeclaredTwice) {
    std::set<std::string_view> declared;
    for (const TypeDeclaration& declaration : typeDeclarations()) {
        EXPECT_TRUE(declared.insert(declaration.identifier).second) << declaration.identifier;
    }
    for (const TypeDeclaration& declaration : typeDeclarations()) {
        for (const std::string_view parent : declaration.parents) {
            EXPECT_TRUE(declared.contains(parent)) << declaration.identifier << " → " << parent;
            EXPECT_FALSE(typeConformsTo(parent, declaration.identifier))
                << "cycle through " << declaration.identifier;
        }
    }
}

// Both roots are accepted because the table shows public.content does not conform to public.item.
TEST(TypeDeclarationsTest, EveryDeclaredTypeReachesARoot) {
    for (const TypeDeclaration& declaration : typeDeclarations()) {
        EXPECT_TRUE(typeConformsTo(declaration.identifier, "public.item") ||
                    typeConformsTo(declaration.identifier, "public.content"))
            << declaration.identifier;
    }
}

}  // namespace
}  // namespace Quillbox
