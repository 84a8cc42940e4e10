/*
 * Tests where the store lives by default: under XDG_DATA_HOME when it is set to an absolute path,
 * otherwise under the home folder's .local/share, ending in Quillbox/Quillbox.storedata.
 * defaultStorePath takes a lookup function, so each case feeds it a map instead of the real
 * environment.
 */
#include "app/model/DefaultStorePath.h"

#include <gtest/gtest.h>

#include <map>

namespace Quillbox::Test {
namespace {

// Trailing slashes are not doubled. An empty or relative XDG_DATA_HOME falls back to HOME, and a
// HOME of "/" gives a path starting "/.local".
TEST(DefaultStorePathTest, FollowsTheXdgDataHomeRule) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}},
         "/data/ann/Quillbox/Quillbox.storedata"},
        {"XDG_DATA_HOME with a trailing slash",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann/"}},
         "/data/ann/Quillbox/Quillbox.storedata"},
        {"XDG_DATA_HOME unset",
         {{"HOME", "/home/ann"}},
         "/home/ann/.local/share/Quillbox/Quillbox.storedata"},
        {"XDG_DATA_HOME empty",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}},
         "/home/ann/.local/share/Quillbox/Quillbox.storedata"},
        {"XDG_DATA_HOME relative, which the rule says to ignore",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}},
         "/home/ann/.local/share/Quillbox/Quillbox.storedata"},
        {"HOME with a trailing slash",
         {{"HOME", "/home/ann/"}},
         "/home/ann/.local/share/Quillbox/Quillbox.storedata"},
        {"HOME is the root", {{"HOME", "/"}}, "/.local/share/Quillbox/Quillbox.storedata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name missing from the map answers nullopt, as an unset variable would.
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto found = c.environment.find(name);
            if (found == c.environment.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        EXPECT_EQ(defaultStorePath(lookup), c.expected);
    }
}

// With no variables at all, the home comes from the password entry. Only the shape of the result
// is checked, since it depends on the user running the test.
TEST(DefaultStorePathTest, WithoutHomeUsesThePasswordEntry) {
    std::string path = defaultStorePath([](const std::string&) { return std::nullopt; });
    EXPECT_TRUE(path.starts_with('/')) << path;
    EXPECT_TRUE(path.ends_with("/.local/share/Quillbox/Quillbox.storedata")) << path;
}

}  // namespace
}  // namespace Quillbox::Test
