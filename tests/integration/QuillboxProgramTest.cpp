/*
 * Checks what the real program records when other X clients own the clipboard: plain and rich
 * text, images and file lists, secret content, owners that never answer, short-lived owners,
 * bursts of copies, large data, attribution to the active window, a second instance, and
 * termination or a kill part-way through. Each test starts the program in SetUp. Most tests stop
 * it with SIGTERM before reading program.clippings(), so the store is read after the program has
 * ended. Copies come from xclip helpers that live as long as the program object, or from
 * TestSelectionOwner objects whose scope sets how long they own the clipboard.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "app/model/RgbaImage.h"
#include "integration/QuillboxProgram.h"
#include "support/TestSelectionOwner.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

class QuillboxProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(program.start()); }

    // Returns the text of each clipping, oldest first, with an empty string for a clipping that
    // has no text.
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const auto& clipping : program.clippings()) {
            texts.push_back(clipping.text);
        }
        return texts;
    }
    // Another application that owns the clipboard for `lifetime` with one text.
    void copyText(const std::string& text, std::chrono::milliseconds lifetime) {
        // The owner gives up the clipboard when it goes out of scope, so `lifetime` is the whole
        // window that the program has to read it.
        TestSelectionOwner owner(program.display(), {{"UTF8_STRING", text}}, {});
        std::this_thread::sleep_for(lifetime);
    }

    QuillboxProgram program;
};

TEST_F(QuillboxProgramTest, RecordsTextRichTextImagesAndFiles) {
    program.xclipCopy("UTF8_STRING", "plain words");
    ASSERT_TRUE(program.waitForClippings(1));
    {
        TestSelectionOwner owner(
            program.display(), {{"text/html", "<b>bold</b> words"}, {"UTF8_STRING", "bold words"}},
            {});
        ASSERT_TRUE(program.waitForClippings(2));
    }
    // The PNG is made from a 2 by 2 image filled with one RGBA colour, and its bytes are offered
    // as image/png.
    const ByteArray png = RgbaImage(2, 2, {255, 0, 0, 255}).png();
    program.xclipCopy("image/png", std::string(stringViewOf(png)));
    ASSERT_TRUE(program.waitForClippings(3));
    program.xclipCopy("text/uri-list", "file:///tmp/one.txt\r\nfile:///tmp/two.txt\r\n");
    ASSERT_TRUE(program.waitForClippings(4));

    ASSERT_EQ(program.stop(SIGTERM), 0);
    const auto clippings = program.clippings();
    ASSERT_EQ(clippings.size(), 4u);
    EXPECT_EQ(clippings[0].text, "plain words");
    EXPECT_THAT(clippings[1].types, HasSubstr("public.html"));
    EXPECT_THAT(clippings[1].types, HasSubstr("public.utf8-plain-text"));
    EXPECT_THAT(clippings[2].types, HasSubstr("public.png"));
    // The file URLs are found in the types column because that column holds the stored data as
    // well as the type names.
    EXPECT_THAT(clippings[3].types, HasSubstr("file:///tmp/one.txt"));
    EXPECT_THAT(clippings[3].types, HasSubstr("file:///tmp/two.txt"));
}

TEST_F(QuillboxProgramTest, SecretContentIsNeitherReadNorStored) {
    {
        TestSelectionOwner owner(
            program.display(),
            {{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}, {});
        std::this_thread::sleep_for(1500ms);
        // The owner logs each target that it is asked for. The program may ask only for TARGETS
        // and the hint, never for the text itself, and nothing is stored for it.
        EXPECT_THAT(owner.requests(), testing::Contains("x-kde-passwordManagerHint"));
        for (const std::string& request : owner.requests()) {
            EXPECT_THAT(request, testing::AnyOf("TARGETS", "x-kde-passwordManagerHint"));
        }
    }
    program.xclipCopy("UTF8_STRING", "after the secret");
    ASSERT_TRUE(program.waitForClippings(1));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    EXPECT_THAT(texts(), ElementsAre("after the secret"));
}

TEST_F(QuillboxProgramTest, AnOwnerThatNeverAnswersIsGivenUpOn) {
    {
        TestSelectionOwner silent(program.display(), {{"UTF8_STRING", "never sent"}},
                                  {.answers = false});
        std::this_thread::sleep_for(1500ms);
    }
    program.xclipCopy("UTF8_STRING", "still recording");
    // The program must give up on the silent owner and record the next copy within
    // waitForClippings' 30 seconds.
    ASSERT_TRUE(program.waitForClippings(1));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    EXPECT_THAT(texts(), ElementsAre("still recording"));
}

TEST_F(QuillboxProgramTest, ShortLivedOwnersAndBurstsAreAllRecorded) {
    copyText("gone after 50 ms", 50ms);
    ASSERT_TRUE(program.waitForClippings(1));
    for (int i = 0; i < 20; ++i) {
        copyText("burst " + std::to_string(i), 50ms);
    }
    ASSERT_TRUE(program.waitForClippings(21));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    const auto recorded = texts();
    ASSERT_EQ(recorded.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        // The first clipping is at index 0, so burst i is expected at index i + 1, in the order of
        // the copies.
        EXPECT_EQ(recorded[static_cast<std::size_t>(i) + 1], "burst " + std::to_string(i));
    }
}

TEST_F(QuillboxProgramTest, LargeContentIsRecordedWhole) {
    std::string large(50 << 20, 'q');
    // The data begins with "<html>" and is 52,428,800 bytes long.
    large.replace(0, 6, "<html>");
    program.xclipCopy("text/html", large);
    ASSERT_TRUE(program.waitForClippings(1));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    const auto clippings = program.clippings();
    ASSERT_EQ(clippings.size(), 1u);
    // The types column holds the stored values, so its being longer than the data shows that all
    // of the data was stored.
    EXPECT_GT(clippings[0].types.size(), large.size()) << "the data came whole";
}

TEST_F(QuillboxProgramTest, CopiesAreAttributedToTheActiveWindow) {
    TestSelectionOwner editor(program.display(), {{"UTF8_STRING", "from the editor"}},
                              {.windowClass = "FakeEditor"});
    // As a window manager would: the editor's window is the active one. Then the next copy.
    XcbConnection connection(program.display().c_str());
    const xcb_window_t window = editor.window();
    // The editor's window is set as _NET_ACTIVE_WINDOW on the root window. The 700 ms pause gives
    // the program time to see that property before the next owner copies.
    xcb_change_property(connection.get(), XCB_PROP_MODE_REPLACE, connection.root(),
                        connection.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(connection.get());
    std::this_thread::sleep_for(700ms);
    TestSelectionOwner again(program.display(), {{"UTF8_STRING", "copied in front"}},
                             {.windowClass = "FakeEditor"});
    ASSERT_TRUE(program.waitForClippings(1));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    const auto clippings = program.clippings();
    ASSERT_FALSE(clippings.empty());
    // The first editor copy may be recorded as well, so only the last clipping is checked.
    EXPECT_EQ(clippings.back().text, "copied in front");
    EXPECT_EQ(clippings.back().application, "FakeEditor");
}

TEST_F(QuillboxProgramTest, ASecondInstanceSaysSoAndLeaves) {
    auto second = program.startAnother();
    // The second instance, in the same session, must exit 0 with its message while the first
    // instance keeps running.
    EXPECT_EQ(second->wait(30s), 0);
    EXPECT_THAT(second->output(), HasSubstr("Quillbox already runs."));
    EXPECT_TRUE(program.process().running());
}

TEST_F(QuillboxProgramTest, TerminationDuringCapturesLosesNothing) {
    for (int i = 0; i < 9; ++i) {
        copyText("copy " + std::to_string(i), 100ms);
    }
    // The last copy is still being read (a re-read is due) when the signal comes.
    TestSelectionOwner last(program.display(), {{"UTF8_STRING", "copy 9"}}, {});
    std::this_thread::sleep_for(100ms);
    // Nine copies are finished and "copy 9" still owns the clipboard when SIGTERM arrives; all ten
    // must be stored, and the store must still be sound.
    ASSERT_EQ(program.stop(SIGTERM), 0);
    EXPECT_EQ(texts().size(), 10u);
    EXPECT_EQ(program.integrityCheck(), "ok");
}

TEST_F(QuillboxProgramTest, AKilledProgramRestartsWithEverySavedClipping) {
    for (std::size_t i = 0; i < 5; ++i) {
        program.xclipCopy("UTF8_STRING", "saved " + std::to_string(i));
        ASSERT_TRUE(program.waitForClippings(i + 1));
    }
    // SIGKILL is 9, so the expected status is 137. The next start must succeed and find all five
    // saved clippings.
    ASSERT_EQ(program.stop(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(program.start()) << "the lock went with the killed process";
    program.xclipCopy("UTF8_STRING", "after the restart");
    ASSERT_TRUE(program.waitForClippings(6));
    ASSERT_EQ(program.stop(SIGTERM), 0);
    EXPECT_THAT(texts(), ElementsAre("saved 0", "saved 1", "saved 2", "saved 3", "saved 4",
                                     "after the restart"));
    EXPECT_EQ(program.integrityCheck(), "ok");
}

}  // namespace
}  // namespace Quillbox::Testing
