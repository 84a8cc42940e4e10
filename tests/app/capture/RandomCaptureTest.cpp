// Random schedules of what users and other applications do to the clipboard and the history,
// checked after every step against a model of what the history must hold. The number of schedules
// is QUILLBOX_RANDOM_SCHEDULES (default 200); QUILLBOX_RANDOM_SEED picks another first seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "app/capture/CaptureFixture.h"
#include "app/capture/PasteboardTransfer.h"

namespace Quillbox::Testing {
namespace {

// Content that must never be read: the data of this type goes with excluded and secret copies.
constexpr char kPrivateType[] = "x-test-private";
// Numbers identifying the two running applications; the same numbers choose which one is frontmost
// when a copy is made.
constexpr std::int64_t kEditor = 101;
constexpr std::int64_t kVault = 105;

// Reads a decimal number from the environment; an unset variable gives the fallback, and text
// strtoull cannot parse gives 0, which as the schedule count runs no schedules.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

class RandomCaptureTest : public CaptureFixture {
  protected:
    // A clipping the model expects: order is the copy number, so a higher order means a newer
    // copy, and starred means it sits in a list.
    struct Expected {
        std::uint64_t order;
        bool starred;
    };

    RandomCaptureTest() {
        workspace.setRunningApplications({{"Text Editor", "org.example.Editor", {}, kEditor, true},
                                          {"Vault", "org.example.Vault", {}, kVault, false}});
        launch();
        // Records Vault as an excluded application, so copies made while it is frontmost must not
        // enter the history.
        auto vault =
            PasteboardContentsApp::createWithName("Vault", "org.example.Vault", {}, context());
        vault->setBlacklisted(true);
        context().save();
    }

    std::int64_t limit() const { return controller->numberUnstarredItemsToKeep(); }

    // The model's clippings, trimmed to the limit: the oldest unstarred ones go.
    void trim(std::int64_t keep) {
        std::vector<std::pair<std::uint64_t, std::string>> unstarred;
        for (const auto& [text, expected] : model) {
            if (!expected.starred) {
                unstarred.push_back({expected.order, text});
            }
        }
        // Sorting the pairs in reverse puts the newest unstarred clipping first; every entry from
        // position keep onward is dropped, and a negative keep counts as 0. For orders 7, 4 and 2
        // with keep 2, the clipping with order 2 goes.
        std::sort(unstarred.rbegin(), unstarred.rend());
        for (std::size_t i = static_cast<std::size_t>(std::max<std::int64_t>(keep, 0));
             i < unstarred.size(); ++i) {
            model.erase(unstarred[i].second);
        }
    }

    void outsideCopy(std::mt19937_64& random) {
        const std::string text = "copy " + std::to_string(++copies);
        // Half the copies gain an RTF type on the same item after the first poll, so content grows
        // while it is being read.
        const bool staged = random() % 2 == 0;
        workspace.setFrontmostApplication(kEditor);
        runLoop.advance(kTick);
        pasteboard.writeItems({pasteboardItem({{kText, text}})});
        runLoop.advance(kTick + 0.1);
        if (staged) {
            pasteboard.addData(0, "public.rtf", byteArrayFromString("{\\rtf1 " + text + "}"));
        }
        settle();
        // The copy is expected in the history only while recording is on, and each new clipping
        // can push the oldest unstarred one out.
        if (queue().recordsNewPasteboardContents()) {
            model[text] = {copies, false};
            trim(limit());
        }
    }

    void forbiddenCopy(bool secret) {
        const std::string text = "forbidden " + std::to_string(++copies);
        // Both kinds carry the private type, whose data check() requires never to be requested;
        // the model is left unchanged because neither may be stored.
        auto item = pasteboardItem({{kText, text}, {kPrivateType, text}});
        if (secret) {
            item.setData(kPasswordManagerHintType, byteArrayFromString("secret"));
        }
        // A secret copy comes from the ordinary editor, so only its hint marks it; an excluded
        // copy comes from Vault.
        workspace.setFrontmostApplication(secret ? kEditor : kVault);
        runLoop.advance(kTick);
        pasteboard.writeItems({item});
        runLoop.advance(kTick);
        settle();
    }

    std::shared_ptr<PasteboardContents> anyStored(std::mt19937_64& random) {
        if (queue().count() == 0) {
            return nullptr;
        }
        return std::static_pointer_cast<PasteboardContents>(
            queue().objectAt(random() % queue().count()));
    }

    void step(std::mt19937_64& random) {
        // Draws one of ten actions, so outside copies take three in ten steps and each other
        // action one.
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                outsideCopy(random);
                break;
            case 3:
                if (auto contents = anyStored(random)) {
                    // Puts a stored clipping back on the pasteboard; the model is unchanged, so
                    // the test expects no new clipping from this.
                    queue().setCurrentPasteboardObjects(std::vector{contents}, true);
                    settle();
                }
                break;
            case 4:
                forbiddenCopy(random() % 2 == 0);
                break;
            case 5:
                if (auto contents = anyStored(random)) {
                    model.erase(contents->itemsWrapper()->string().value());
                    controller->deletePasteboardContentsAtIndexSet(
                        queue().indexSetOfObjects({contents}, true));
                }
                break;
            case 6: {
                // Limits range from -2 to 8. The model trims only for a value from 1 up to below
                // the current limit; other values leave it as is, and check() still requires the
                // unstarred count to stay within limit().
                const std::int64_t newLimit = static_cast<std::int64_t>(random() % 11) - 2;
                if (newLimit >= 1 && newLimit < limit()) {
                    trim(newLimit);
                }
                controller->setNumberUnstarredItemsToKeep(newLimit);
                break;
            }
            case 7:
                if (auto contents = anyStored(random)) {
                    // Starring means putting the clipping in the default list, which check() reads
                    // back as a non-null list.
                    contents->setList(controller->defaultList());
                    context().save();
                    model[contents->itemsWrapper()->string().value()].starred = true;
                }
                break;
            case 8:
                // Recording is switched off in one of four such steps and back on otherwise.
                defaults.setBool(random() % 4 == 0, "StopRecordingNewClippings");
                break;
            case 9: {
                const bool deleteAtExit = random() % 4 == 0;
                defaults.setBool(deleteAtExit, "AutoDeleteUnstarredClippingsAtExit");
                // With deletion at exit on, every unstarred clipping is expected to be gone after
                // the relaunch.
                if (deleteAtExit) {
                    trim(0);
                }
                relaunch();
                break;
            }
        }
    }

    void check() {
        std::map<std::string, bool> stored;
        std::int64_t unstarred = 0;
        for (const auto& contents :
             context().fetch<PasteboardContents>({.entityName = EntityName::kContents})) {
            const bool starred = contents->list() != nullptr;
            stored[contents->itemsWrapper()->string().value_or("?")] = starred;
            unstarred += starred ? 0 : 1;
        }
        std::map<std::string, bool> expected;
        for (const auto& [text, clipping] : model) {
            expected[text] = clipping.starred;
        }
        ASSERT_EQ(stored, expected);
        ASSERT_LE(unstarred, limit());
        // The private type's data must never have been requested at any point, not just in this
        // step.
        ASSERT_EQ(pasteboard.dataRequestCount(kPrivateType), 0u);
    }

    std::map<std::string, Expected> model;
    std::uint64_t copies = 0;
};

TEST_F(RandomCaptureTest, TheHistoryHoldsExactlyWhatItShould) {
    const auto schedules = environmentNumber("QUILLBOX_RANDOM_SCHEDULES", 200);
    const auto firstSeed = environmentNumber("QUILLBOX_RANDOM_SEED", 1);
    // One fixture serves every seed, so the store, model and limit carry over from one schedule to
    // the next.
    for (std::uint64_t seed = firstSeed; seed < firstSeed + schedules; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        for (int i = 0; i < 8; ++i) {
            step(random);
            check();
            // Stops at the first fatal failure so the trace names the seed that broke the history.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}  // namespace
}  // namespace Quillbox::Testing
