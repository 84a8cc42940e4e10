/*
 * Checks two answers for each text: whether isURIReference accepts it as a well-formed URI
 * reference, and which scheme uriScheme reads from its start. The scheme is read independently of
 * validity. Texts rejected for a space, a raw non-ASCII byte, a bad percent escape, a second '#',
 * a non-digit port or a bad bracketed host still report "http". Texts without a leading-letter
 * scheme and colon are relative references with no scheme, and the empty string counts as valid.
 */
#include "app/model/URLSyntax.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

TEST(URLSyntaxTest, URIReferences) {
    struct Case {
        std::string text;
        bool valid;
        std::optional<std::string_view> scheme;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a/b?q=1&r=%20#top", true, "https"},
        {"mailto:ann@example.com", true, "mailto"},
        {"urn:isbn:0451450523", true, "urn"},
        {"a://name", true, "a"},
        {"svn+ssh://user:pw@host:22/repo", true, "svn+ssh"},
        {"http://[2001:db8::1]:8080/", true, "http"},
        {"http://[v1.fe80::a+en1]/", true, "http"},
        {"http://[::ffff:192.0.2.1]/", true, "http"},
        {"file:///home/ann/notes.txt", true, "file"},
        {"mailtoname", true, std::nullopt},
        {"relative/path?x#y", true, std::nullopt},
        {"//host/only", true, std::nullopt},
        {"./a:b", true, std::nullopt},
        {"", true, std::nullopt},
        {"://name", false, std::nullopt},
        {":mailtoname", false, std::nullopt},
        {"1http://x", false, std::nullopt},
        {"ht tp://x", false, std::nullopt},
        {"http://exa mple.com", false, "http"},
        {"http://example.com/caf\xC3\xA9", false, "http"},
        {"http://x/%2", false, "http"},
        {"http://x/%zz", false, "http"},
        {"http://x/a#b#c", false, "http"},
        {"http://x:80a/", false, "http"},
        {"http://[2001:db8::1/", false, "http"},
        {"http://[host]/", false, "http"},
        {"http://x/<script>", false, "http"},
        {"http://x/a\"b", false, "http"},
        {"http://x/a\\b", false, "http"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isURIReference(c.text), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(uriScheme(c.text), c.scheme) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace Quillbox
