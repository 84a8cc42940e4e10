/*
 * Checks that a copied web link can be named after its page's title, fetched through
 * MemoryHttpClient. The client answers the one address after a one-second delay on the fixture's
 * run loop. Loading stays off unless DisableLoadingTitlesFromWebLinks is false, which is why each
 * test sets defaults before calling launch() itself.
 */
#include "app/capture/CaptureFixture.h"
#include "platform/memory/MemoryHttpClient.h"

namespace Quillbox::Testing {
namespace {

constexpr char kAddress[] = "https://example.org/news";

class LinkNameCaptureTest : public CaptureFixture {
  protected:
    // Points the fixture's http at pages before any launch, so the program uses this client.
    LinkNameCaptureTest() {
        http = &pages;
        pages.setAnswer(kAddress, {.headers = {{"Content-Type", "text/html"}},
                                   .body = "<title>Today&rsquo;s News</title>",
                                   .delay = 1});
    }

    // Relaunches and reads the persisted name. A placeholder stands for a missing clipping so it
    // is not mistaken for an unnamed one.
    std::optional<std::string> storedName() {
        relaunch();
        auto found = storedText(kAddress);
        return found ? found->name() : std::optional<std::string>("<no clipping>");
    }

    MemoryHttpClient pages{runLoop};
};

TEST_F(LinkNameCaptureTest, ACopiedLinkIsNamedAfterItsPageOnceTheUserAllowsIt) {
    defaults.setBool(false, "DisableLoadingTitlesFromWebLinks");
    launch();
    int updates = 0;
    controller->setOnQueueChange([&] { ++updates; });
    copyText(kAddress);
    // Right after the copy the page has not answered, so the clipping has no name yet.
    EXPECT_EQ(storedText(kAddress)->name(), std::nullopt);
    settle();
    // The HTML entity in the title is decoded in the stored name.
    EXPECT_EQ(storedText(kAddress)->name(), "Today\u2019s News");
    EXPECT_GE(updates, 1);
    EXPECT_EQ(storedName(), "Today\u2019s News");
}

TEST_F(LinkNameCaptureTest, ByDefaultNoPageIsLoaded) {
    launch();
    copyText(kAddress);
    settle();
    EXPECT_TRUE(pages.requests().empty());
    EXPECT_EQ(storedName(), std::nullopt);
}

TEST_F(LinkNameCaptureTest, QuittingWhileAPageLoadsLeavesTheClippingUnnamed) {
    defaults.setBool(false, "DisableLoadingTitlesFromWebLinks");
    launch();
    copyText(kAddress);
    // Quits before the one-second answer, so the request went out but no name is saved.
    quit();
    runLoop.advance(10);
    EXPECT_EQ(pages.requests().size(), 1u);
    EXPECT_EQ(storedName(), std::nullopt);
}

}  // namespace
}  // namespace Quillbox::Testing
