/*
 * Drives WebPageTitleLoader against an in-memory HTTP client on a manually advanced run loop, so
 * network timing is virtual and every request is recorded. Each test proposes an address, lets
 * time pass and checks the titles handed to the callback, where nullopt means no title. Together
 * the tests pin the request's headers and bounds, which answers give a title, and how redirects
 * and slow servers end. They also fix how much of the body is read and that destroying the loader
 * drops callbacks still in flight.
 */
#include <gtest/gtest.h>

#include "app/model/WebPageTitleLoader.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryHttpClient.h"

namespace Quillbox::Testing {
namespace {

using Answer = MemoryHttpClient::Answer;

constexpr char kPage[] = "https://example.org/page";

// Sets no status code, so the Answer default applies, which the tests show counts as success.
Answer htmlPage(std::string body, const char* type = "text/html; charset=utf-8") {
    return {.headers = {{"Content-Type", type}}, .body = std::move(body)};
}

class WebPageTitleLoaderTest : public ::testing::Test {
  protected:
    // The registered default switches requests off, and the false stored over it switches them on
    // for these tests; removing the stored value falls back to the default.
    WebPageTitleLoaderTest() {
        defaults.registerDefaults({{WebPageTitleLoader::kDisableKey, true}});
        defaults.setBool(false, WebPageTitleLoader::kDisableKey);
    }

    // Proposes a name for `address` and lets `seconds` of virtual time pass.
    void propose(const std::string& address, TimeInterval seconds = 0.1) {
        loader.proposeNameForWebLink(address,
                                     [this](const auto& title) { titles.push_back(title); });
        runLoop.advance(seconds);
    }

    // Declared before http and loader, so it is built first and destroyed last; http needs runLoop
    // and loader needs defaults and http, which this order provides.
    ManualRunLoop runLoop;
    UserDefaults defaults;
    MemoryHttpClient http{runLoop};
    WebPageTitleLoader loader{defaults, &http};
    std::vector<std::optional<std::string>> titles;
};

TEST_F(WebPageTitleLoaderTest, ByDefaultNoRequestIsMade) {
    defaults.removeObjectForKey(WebPageTitleLoader::kDisableKey);
    http.setAnswer(kPage, htmlPage("<title>Page</title>"));
    propose(kPage);
    EXPECT_TRUE(http.requests().empty());
    // The callback still runs, exactly once, with no title.
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(WebPageTitleLoaderTest, TheRequestAsksForHTMLInUTF8WithinBounds) {
    http.setAnswer(kPage, htmlPage("<title>Page</title>"));
    propose(kPage);
    ASSERT_EQ(http.requests().size(), 1u);
    const auto& request = http.requests().front();
    EXPECT_EQ(request.url, kPage);
    EXPECT_EQ(request.headers, (std::vector<HttpClient::Header>{{"Accept", "text/html"},
                                                                {"Accept-Charset", "utf-8"}}));
    // A 5-second deadline, at most 10 redirects, and a body bound of 1 MiB (1u << 20 = 1048576
    // bytes).
    EXPECT_EQ(request.deadline, 5);
    EXPECT_EQ(request.maxRedirects, 10);
    EXPECT_EQ(request.maxBodyBytes, 1u << 20);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"Page"}));
}

TEST_F(WebPageTitleLoaderTest, OnlyA2xxHTMLAnswerGivesATitle) {
    struct Case {
        const char* what;
        Answer answer;
        std::optional<std::string> title;
    };
    // An upper-case tag, surrounding spaces, and both a named and a numeric entity, which must
    // come out decoded and trimmed.
    const std::string page = "<TITLE>  Caf&eacute; &#38; co</TITLE>";
    // text/html may appear among other types but must match case-sensitively. The 500 case uses a
    // lowercase header name, so only its status decides it. A title that trims to nothing, or a
    // body that is not UTF-8, gives no title.
    const std::vector<Case> cases = {
        {"HTML with a character set", htmlPage(page), "Caf\u00e9 & co"},
        {"HTML among other words", htmlPage(page, "application/xhtml+xml, text/html"),
         "Caf\u00e9 & co"},
        {"plain text", htmlPage(page, "text/plain"), std::nullopt},
        {"the test is case-sensitive", htmlPage(page, "Text/HTML"), std::nullopt},
        {"no content type", {.body = page}, std::nullopt},
        {"not found",
         {.statusCode = 404, .headers = {{"Content-Type", "text/html"}}, .body = page},
         std::nullopt},
        {"server error",
         {.statusCode = 500, .headers = {{"content-type", "text/html"}}, .body = page},
         std::nullopt},
        {"no content",
         {.statusCode = 204, .headers = {{"Content-Type", "text/html"}}},
         std::nullopt},
        {"no title", htmlPage("<html><body>x</body></html>"), std::nullopt},
        {"empty title", htmlPage("<title> </title>"), std::nullopt},
        {"Latin-1 body", htmlPage("<title>Caf\xe9</title>"), std::nullopt},
    };
    for (const auto& c : cases) {
        titles.clear();
        http.setAnswer(kPage, c.answer);
        propose(kPage);
        EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{c.title})) << c.what;
    }
}

TEST_F(WebPageTitleLoaderTest, RedirectsAreFollowedOnlyToWebAddressesAndOnlyTen) {
    const auto redirect = [](std::string to) {
        return Answer{.statusCode = 301, .headers = {{"Location", std::move(to)}}};
    };
    // Hops 0 to 10 each redirect to the next, and hop 11 serves the page. From /1 that is ten
    // redirects, within the bound; from /0 it is eleven and gives no title.
    for (int hop = 0; hop < 11; ++hop) {
        http.setAnswer("http://example.org/" + std::to_string(hop),
                       redirect("http://example.org/" + std::to_string(hop + 1)));
    }
    http.setAnswer("http://example.org/11", htmlPage("<title>Far</title>"));
    propose("http://example.org/1");
    propose("http://example.org/0");
    http.setAnswer("http://example.org/ftp", redirect("ftp://example.org/file.html"));
    http.setAnswer("ftp://example.org/file.html", htmlPage("<title>Other scheme</title>"));
    propose("http://example.org/ftp");
    // A non-web address is answered with no title, without any request.
    propose("file:///etc/passwd");
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"Far", std::nullopt, std::nullopt,
                                                               std::nullopt}));
    EXPECT_EQ(http.requests().size(), 3u);
}

TEST_F(WebPageTitleLoaderTest, AServerThatTakesLongerThanFiveSecondsGivesNoTitle) {
    http.setAnswer(
        "https://slow.example/",
        {.headers = {{"Content-Type", "text/html"}}, .body = "<title>Late</title>", .delay = 5.5});
    http.setAnswer("https://silent.example/", {.answers = false});
    // Trace: the slow request starts at 0 and the silent one at 4.9. At 5.1 the slow one has
    // passed its 5-second deadline and yields nothing, ahead of its 5.5-second answer. The silent
    // one's deadline at 9.9 falls within the final 10 seconds, and the late answer never adds a
    // third entry.
    propose("https://slow.example/", 4.9);
    propose("https://silent.example/", 0);
    EXPECT_TRUE(titles.empty());
    runLoop.advance(0.2);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{std::nullopt}));
    runLoop.advance(10);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
}

TEST_F(WebPageTitleLoaderTest, TheBodyIsReadToTheEndOfTheTitleOrOneMebibyte) {
    // A title that never ends in an endless page: what the first MiB holds, its last character
    // cut in half by the bound.
    std::string endless = "<title>";
    // One MiB holds the 7-byte tag and 1048569 bytes of text, an odd count, so the last two-byte
    // character is cut. Dropping its half leaves 1048568 bytes, which is (1u << 20) - 8.
    while (endless.size() < (2u << 20)) {
        endless += "\xc3\xa9";
    }
    http.setAnswer(kPage, htmlPage(endless));
    propose(kPage);
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_TRUE(titles[0]);
    EXPECT_EQ(titles[0]->size(), (1u << 20) - 8);
    // Garbage after the end of the title is never read.
    titles.clear();
    // The trailing 0xFF would make the body invalid UTF-8, so getting "Kept" shows reading stopped
    // at the closing tag.
    http.setAnswer(kPage, htmlPage("<title>Kept</title>" + std::string(100'000, 'x') + "\xff"));
    propose(kPage);
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"Kept"}));
}

TEST_F(WebPageTitleLoaderTest, DestroyingTheLoaderCancelsWhatIsInFlight) {
    http.setAnswer(
        kPage,
        {.headers = {{"Content-Type", "text/html"}}, .body = "<title>x</title>", .delay = 1});
    int inFlightCalls = 0;
    int switchedOffCalls = 0;
    {
        // A separate loader sharing the fixture's client and defaults, destroyed at the end of
        // this block.
        WebPageTitleLoader shortLived(defaults, &http);
        shortLived.proposeNameForWebLink(kPage, [&](const auto&) { ++inFlightCalls; });
        defaults.setBool(true, WebPageTitleLoader::kDisableKey);
        // Without a request the answer comes at once.
        shortLived.proposeNameForWebLink(kPage, [&](const auto&) { ++switchedOffCalls; });
        EXPECT_EQ(switchedOffCalls, 1);
        // Only the delayed request is pending, because the switched-off call finished
        // synchronously.
        EXPECT_EQ(shortLived.pendingCount(), 1u);
    }
    // Virtual time well past the 1-second delay: the answer arrives after the loader is gone, and
    // its callback must not run.
    runLoop.advance(10);
    EXPECT_EQ(inFlightCalls, 0);
    EXPECT_EQ(switchedOffCalls, 1);
}

}  // namespace
}  // namespace Quillbox::Testing
