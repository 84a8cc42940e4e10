/*
 * Tests how a clipping derives its name through ClippingNameSources. A clipping that is only a
 * page address is named after that page's title, which WebPageTitleLoader fetches from an
 * in-memory HTTP client driven by a manual run loop. Final Cut Pro data is named at once from its
 * archive. The loader's disable key is registered as true and then set false, so title loading is
 * on here. Answers come only when derive advances the run loop, so whatever the meanwhile callback
 * does happens before the title arrives.
 */
#include <gtest/gtest.h>

#include "app/model/ClippingStoreFixture.h"
#include "app/model/PropertyListFixtures.h"
#include "app/model/WebPageTitleLoader.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryHttpClient.h"

namespace Quillbox::Testing {
namespace {

constexpr char kAddress[] = "https://example.org/article";

class NameDerivationTest : public ClippingStoreFixture {
  protected:
    NameDerivationTest() {
        defaults.registerDefaults({{WebPageTitleLoader::kDisableKey, true}});
        defaults.setBool(false, WebPageTitleLoader::kDisableKey);
        // The answer is delayed by 0.5, well within the 10 that derive advances, so it lands after
        // the meanwhile step.
        http.setAnswer(kAddress, {.headers = {{"Content-Type", "text/html"}},
                                  .body = "<title>An Article</title>",
                                  .delay = 0.5});
    }

    // Creates a clipping from one pasteboard item with the given type/data pairs, dated at the
    // epoch.
    std::shared_ptr<PasteboardContents> add(
        const std::vector<std::pair<std::string, std::string>>& pairs) {
        return PasteboardContents::createWithItems({pasteboardItem(pairs)}, *context,
                                                   dateFromSecondsSince1970(0));
    }
    // Derives the clipping's name, lets the page load, and answers with the names announced.
    std::vector<std::string> derive(const std::shared_ptr<PasteboardContents>& contents,
                                    const std::function<void()>& meanwhile = {}) {
        std::vector<std::string> announced;
        contents->mayDeriveNameAndDo(
            sources, [&](const auto& named) { announced.push_back(named->name().value_or("?")); });
        if (meanwhile) {
            meanwhile();
        }
        runLoop.advance(10);
        return announced;
    }
    // Reopens the store so the name is read from what was saved; "?" marks a store holding other
    // than exactly one clipping.
    std::optional<std::string> storedName() {
        reopen();
        const auto all = context->fetch<PasteboardContents>({.entityName = EntityName::kContents});
        return all.size() == 1 ? all.front()->name() : std::optional<std::string>("?");
    }

    ManualRunLoop runLoop;
    UserDefaults defaults;
    MemoryHttpClient http{runLoop};
    WebPageTitleLoader titles{defaults, &http};
    ClippingNameSources sources{defaults, titles};
};

// The announced title must also survive a reopen, showing that the derived name was saved.
TEST_F(NameDerivationTest, ALinkToItselfIsNamedAfterItsPageAndTheNameIsSaved) {
    auto link = add({{PasteboardType::kString, kAddress}});
    EXPECT_EQ(derive(link), std::vector<std::string>{"An Article"});
    EXPECT_EQ(storedName(), "An Article");
}

// A URL name already gives the link its text, so no page request is made and no name is set.
TEST_F(NameDerivationTest, ALinkWithTextOfItsOwnIsNotLoaded) {
    auto named =
        add({{PasteboardType::kURLName, "Read this"}, {PasteboardType::kString, kAddress}});
    EXPECT_TRUE(derive(named).empty());
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(storedName(), std::nullopt);
}

// In all three cases nothing is announced. A name the user set before the answer arrives is kept,
// and a clipping deleted and saved meanwhile leaves only the first one. That remaining clipping
// already has a name, so it triggers no request, leaving exactly the two requests made by the
// first two derivations.
TEST_F(NameDerivationTest, AClippingThatChangedMeanwhileKeepsItsState) {
    auto renamed = add({{PasteboardType::kString, kAddress}});
    EXPECT_TRUE(derive(renamed, [&] { renamed->setName("Mine"); }).empty());
    EXPECT_EQ(storedName(), "Mine");

    auto deleted = add({{PasteboardType::kString, kAddress}});
    context->save();
    EXPECT_TRUE(derive(deleted, [&] {
                    context->deleteObject(deleted);
                    context->save();
                }).empty());
    EXPECT_EQ(countOf(EntityName::kContents), 1u);

    auto alreadyNamed = context->fetch<PasteboardContents>({.entityName = EntityName::kContents});
    ASSERT_EQ(alreadyNamed.size(), 1u);
    EXPECT_TRUE(derive(alreadyNamed.front()).empty());
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST_F(NameDerivationTest, AnEmptyTitleIsNoName) {
    http.setAnswer(kAddress,
                   {.headers = {{"Content-Type", "text/html"}}, .body = "<title>&#32;x</title>"});
    auto link = add({{PasteboardType::kString, kAddress}});
    // "&#32;x" is not blank before its references are replaced, so it is a name; a title of
    // blanks only is not.
    EXPECT_EQ(derive(link), std::vector<std::string>{" x"});
    http.setAnswer("https://example.org/blank",
                   {.headers = {{"Content-Type", "text/html"}}, .body = "<title>\n</title>"});
    // A page whose title is only a line break produces no announcement.
    EXPECT_TRUE(derive(add({{PasteboardType::kString, "https://example.org/blank"}})).empty());
}

// The archive holds a sequence named "Cut 1" and a title effect at "/T/Big Title.moti". The
// expected name joins the sequence name and the effect's file name without its extension using " +
// ". It is announced without advancing the run loop. Once the defaults key is set,
// proposeNameAndDo calls back exactly once with no name and the clipping stays unnamed.
TEST_F(NameDerivationTest, VideoEditorDataIsNamedAtOnceUnlessSwitchedOff) {
    ArchiveBuilder archive;
    const auto root = archive.dictionary(
        {{archive.string("objects"),
          archive.array(
              {archive.object(
                   "FigTimeRangeAndObject",
                   {{"object", archive.object("FFAnchoredSequence",
                                              {{"displayName", archive.string("Cut 1")}})}}),
               archive.dictionary({{archive.string("effect.video.title"),
                                    archive.array({archive.string("/T/Big Title.moti")})}})})}});
    const auto bytes = pasteboardData(archive.bytes(root));
    const std::string data(bytes.begin(), bytes.end());

    auto copy = add({{PasteboardType::kFinalCutProData, data}});
    std::vector<std::string> announced;
    copy->mayDeriveNameAndDo(sources,
                             [&](const auto& named) { announced.push_back(*named->name()); });
    EXPECT_EQ(announced, std::vector<std::string>{"Cut 1 + Big Title"});

    defaults.setBool(true, "DisableLoadingDisplayNamesFromFCPXData");
    auto second = add({{PasteboardType::kFinalCutProData, data}});
    int calls = 0;
    second->proposeNameAndDo(sources, [&](const auto& name) {
        ++calls;
        EXPECT_EQ(name, std::nullopt);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second->name(), std::nullopt);
}

// Plain text that is not an address gets a single callback with no proposal and causes no page
// request.
TEST_F(NameDerivationTest, OtherContentGetsNoProposal) {
    int calls = 0;
    add({{PasteboardType::kString, "just text"}})->proposeNameAndDo(sources, [&](const auto& name) {
        ++calls;
        EXPECT_EQ(name, std::nullopt);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(http.requests().empty());
}

}  // namespace
}  // namespace Quillbox::Testing
