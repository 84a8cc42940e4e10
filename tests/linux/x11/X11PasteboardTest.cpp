/*
 * Tests X11Pasteboard on a real Xvfb display that the whole suite shares. TestSelectionOwner,
 * xclip child processes and a fake clipboard manager act as the other clients. Read tests check
 * which targets become types, and they compare owner.requests() to see that owners are asked only
 * for what is read. Write tests read the data back through xclip. Selection changes arrive
 * asynchronously, so each test notes changeCount first and waits for the expected increase with
 * waitForChangeCount before it reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "linux/x11/X11Pasteboard.h"
#include "support/ChildProcess.h"
#include "support/TestSelectionOwner.h"
#include "support/XvfbDisplay.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

class X11PasteboardTest : public ::testing::Test {
  protected:
    // One display for the suite, created before the first test and deleted after the last, so
    // every test's pasteboard and helpers share it.
    static void SetUpTestSuite() { display_ = new XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    // The default per-type limit is 256 << 20 bytes (256 MiB), far above anything the tests copy
    // except where a test passes its own limit.
    std::unique_ptr<X11Pasteboard> makePasteboard(std::size_t limit = 256 << 20) {
        return std::make_unique<X11Pasteboard>(
            X11Pasteboard::Options{.displayName = display_->name(), .maximumTypeBytes = limit});
    }
    // Points a child at the test display through DISPLAY; for xclipIn the input is the data that
    // xclip -i reads.
    ChildProcess::Options env(std::optional<std::string> input = std::nullopt) {
        return {.environment = {{"DISPLAY", display_->name()}}, .input = std::move(input)};
    }
    // xclip owning the clipboard with `data` under `target` until it loses it.
    std::unique_ptr<ChildProcess> xclipIn(const std::string& target, const std::string& data) {
        // -quiet keeps xclip running in the foreground as this child while it owns the selection.
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"xclip", "-selection", "clipboard", "-quiet", "-t", target,
                                     "-i"},
            env(data));
    }
    std::string xclipOut(const std::string& target) {
        // Returns what xclip prints for the target, which is the data the current owner served.
        return ChildProcess::run({"xclip", "-selection", "clipboard", "-o", "-t", target}, env());
    }
    // Waits until the pasteboard has seen its change count reach `count`.
    static bool waitForChangeCount(X11Pasteboard& pasteboard, std::int64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The count is re-read each time round; poll only waits, at most 50 ms, for the
        // pasteboard's connection to become readable, and the 10 s deadline bounds the whole wait.
        while (pasteboard.changeCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd p{pasteboard.fileDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return true;
    }
    static std::string text(const PasteboardItem::Data& data) {
        // "(none)" keeps missing data apart from empty data in failure messages.
        return data ? std::string(stringViewOf(*data)) : "(none)";
    }

    static XvfbDisplay* display_;
};

XvfbDisplay* X11PasteboardTest::display_ = nullptr;

TEST_F(X11PasteboardTest, TargetsBecomeTypesAndDataIsReadOnlyWhenAsked) {
    auto pasteboard = makePasteboard();
    const auto start = pasteboard->changeCount();
    // Eight targets: legacy text, three raster images and a private type, to see which of them
    // become types.
    TestSelectionOwner owner(display_->name(),
                             {{"COMPOUND_TEXT", "compound"},
                              {"STRING", "caf\xE9"},
                              {"UTF8_STRING", "caf\xC3\xA9"},
                              {"text/html", "<b>caf\xC3\xA9</b>"},
                              {"image/bmp", "BMP"},
                              {"image/png", "PNG"},
                              {"image/jpeg", "JPEG"},
                              {"application/x-private", "mine"}},
                             {});
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    // Exactly one more, not one per target.
    EXPECT_EQ(pasteboard->changeCount(), start + 1) << "one owner change is one change";

    const auto items = pasteboard->items();
    ASSERT_EQ(items.size(), 1u);
    // UTF8_STRING wins over STRING and COMPOUND_TEXT, png over bmp and jpeg, and the unknown
    // target stays under its own name.
    EXPECT_THAT(items[0].types(), ElementsAre("public.utf8-plain-text", "public.html", "public.png",
                                              "application/x-private"));
    // Listing items asked only for TARGETS.
    EXPECT_THAT(owner.requests(), ElementsAre("TARGETS")) << "no data before it is read";
    EXPECT_EQ(text(items[0].data("public.utf8-plain-text")), "caf\xC3\xA9");
    EXPECT_EQ(text(items[0].data("public.png")), "PNG");
    // Each read is one request for the target chosen for that type.
    EXPECT_THAT(owner.requests(), ElementsAre("TARGETS", "UTF8_STRING", "image/png"));
    pasteboard->items();
    // A second listing of the same content adds no TARGETS request.
    EXPECT_EQ(owner.requests().size(), 3u) << "the targets of one content are asked for once";
}

// Capture reads every copy twice: large data of an unchanged owner comes from the owner once while
// the first read is held, small data each time.
TEST_F(X11PasteboardTest, LargeDataOfOneContentIsFetchedOnceWhileItIsHeld) {
    auto pasteboard = makePasteboard();
    const auto start = pasteboard->changeCount();
    // 2 << 20 bytes is 2 MiB, large enough to count as large data; "small" is not.
    const std::string large(2 << 20, 'L');
    TestSelectionOwner owner(display_->name(), {{"UTF8_STRING", "small"}, {"text/html", large}},
                             {});
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    auto first = pasteboard->items()[0].data("public.html");
    auto again = pasteboard->items()[0].data("public.html");
    ASSERT_NE(first, nullptr);
    // Shared pointers compare by address, so the second read returned the very same buffer and
    // caused no new request.
    EXPECT_EQ(again, first) << "the bytes already read";
    EXPECT_EQ(text(pasteboard->items()[0].data("public.utf8-plain-text")), "small");
    // Small data is asked for again on each read, hence two UTF8_STRING requests.
    EXPECT_EQ(text(pasteboard->items()[0].data("public.utf8-plain-text")), "small");
    first.reset();
    again.reset();
    // Compared through == so that a failure does not print 2 MiB.
    EXPECT_TRUE(text(pasteboard->items()[0].data("public.html")) == large)
        << "read anew once nobody holds it";
    EXPECT_THAT(owner.requests(),
                ElementsAre("TARGETS", "text/html", "UTF8_STRING", "UTF8_STRING", "text/html"));
}

TEST_F(X11PasteboardTest, AListOfURIsIsOneItemPerURIAndTextIsConvertedFromLatin1) {
    auto pasteboard = makePasteboard();
    const auto start = pasteboard->changeCount();
    // STRING holds Latin-1 bytes, and the URI list holds three URIs and a comment line.
    TestSelectionOwner owner(display_->name(),
                             {{"STRING", "caf\xE9"},
                              {"text/uri-list",
                               "file:///a%20b\r\nhttps://example.org/\r\n"
                               "# comment\r\nfile:///c\r\n"}},
                             {});
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    const auto items = pasteboard->items();
    // One item per URI; the comment line makes none.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_THAT(items[0].types(), ElementsAre("public.utf8-plain-text", "public.file-url"));
    // Text goes only to the first item, with the Latin-1 é (E9) turned into its UTF-8 form C3 A9.
    EXPECT_EQ(text(items[0].data("public.utf8-plain-text")), "caf\xC3\xA9");
    EXPECT_EQ(text(items[0].data("public.file-url")), "file:///a%20b");
    EXPECT_THAT(items[1].types(), ElementsAre("public.url")) << "a web address is no file";
    EXPECT_EQ(text(items[1].data("public.url")), "https://example.org/");
    // A file URL after the web address again becomes a file item.
    EXPECT_EQ(text(items[2].data("public.file-url")), "file:///c");
}

TEST_F(X11PasteboardTest, SecretContentIsAskedForItsTargetsAndHintOnly) {
    auto pasteboard = makePasteboard();
    const auto start = pasteboard->changeCount();
    // Plain text and a file URL offered together with the password-manager hint.
    TestSelectionOwner owner(display_->name(),
                             {{"text/plain;charset=utf-8", "hunter2"},
                              {"text/uri-list", "file:///secret"},
                              {"x-kde-passwordManagerHint", "secret"}},
                             {});
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    const auto items = pasteboard->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(text(items[0].data("x-kde-passwordManagerHint")), "secret");
    // Even after listing and reading, neither the text nor the URI list was fetched.
    EXPECT_THAT(owner.requests(), ElementsAre("TARGETS", "x-kde-passwordManagerHint"));
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersCostsOneTimeOutPerContent) {
    auto pasteboard = makePasteboard();
    const auto start = pasteboard->changeCount();
    // The owner takes the selection but never replies to any conversion.
    TestSelectionOwner owner(display_->name(), {{"UTF8_STRING", "x"}}, {.answers = false});
    // The ownership change is still counted even though nothing can be read.
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    EXPECT_TRUE(pasteboard->items().empty());
    EXPECT_TRUE(pasteboard->types().empty());
    // items() and then types() led to a single TARGETS request, so the unanswered content is not
    // asked again.
    EXPECT_THAT(owner.requests(), ElementsAre("TARGETS"));
}

TEST_F(X11PasteboardTest, OurWritesAreServedToOthersAndCountedOnce) {
    auto pasteboard = makePasteboard();
    PasteboardItem item;
    item.setData("public.utf8-plain-text", byteArrayFromString("written \xE2\x82\xAC"));
    // The html bytes are produced by the provider only when someone asks for them.
    item.setDataProvider("public.html", [] {
        return std::make_shared<const ByteArray>(byteArrayFromString("<i>written</i>"));
    });
    PasteboardItem file;
    file.setData("public.file-url", byteArrayFromString("file:///tmp/x"));
    const auto start = pasteboard->changeCount();
    // A successful write counts as one change, right away.
    ASSERT_TRUE(pasteboard->writeItems({item, file}));
    EXPECT_EQ(pasteboard->changeCount(), start + 1);

    EXPECT_EQ(xclipOut("UTF8_STRING"), "written \xE2\x82\xAC");
    EXPECT_EQ(xclipOut("text/html"), "<i>written</i>");
    // The file item's URL is served as a CRLF-terminated URI list.
    EXPECT_EQ(xclipOut("text/uri-list"), "file:///tmp/x\r\n");
    const std::string targets = xclipOut("TARGETS");
    for (const char* target : {"TARGETS", "TIMESTAMP", "MULTIPLE", "text/plain;charset=utf-8",
                               "x-special/gnome-copied-files"}) {
        EXPECT_NE(targets.find(target), std::string::npos) << target;
    }
    // xclip's reads did not change the count either.
    EXPECT_EQ(pasteboard->changeCount(), start + 1) << "our own ownership event is not a change";
    const auto back = pasteboard->items();
    // The second item is still the separate file item.
    ASSERT_EQ(back.size(), 2u) << "read back from memory, items as written";
    EXPECT_EQ(text(back[1].data("public.file-url")), "file:///tmp/x");

    // Another client taking the selection is a change, and afterwards only its content is seen.
    const auto other = xclipIn("text/plain", "theirs");
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 2));
    const auto items = pasteboard->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(text(items[0].data("public.utf8-plain-text")), "theirs");
}

TEST_F(X11PasteboardTest, LargeDataTravelsInPiecesBothWaysUpToTheLimit) {
    // 20 << 20 bytes is 20 MiB; every 4096th byte cycles through a to z, so a dropped or reordered
    // piece changes the content and not just the length.
    std::string large(20 << 20, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4096) {
        large[i] = static_cast<char>('a' + (i / 4096) % 26);
    }
    // A 30 MiB limit lets the 20 MiB type through.
    auto pasteboard = makePasteboard(30 << 20);
    auto start = pasteboard->changeCount();
    auto owner = xclipIn("text/html", large);
    ASSERT_TRUE(waitForChangeCount(*pasteboard, start + 1));
    auto items = pasteboard->items();
    ASSERT_EQ(items.size(), 1u);
    // INCR is the X protocol's piecewise transfer for data too large for one property.
    EXPECT_TRUE(text(items[0].data("public.html")) == large) << "read through INCR";

    PasteboardItem item;
    item.setData("public.html", byteArrayFromString(large));
    // Writing makes this pasteboard the owner in place of the xclip child.
    ASSERT_TRUE(pasteboard->writeItems({item}));
    EXPECT_TRUE(xclipOut("text/html") == large) << "written through INCR";

    // A second pasteboard on the same display, capped at 1 MiB; its change count is noted on its
    // own.
    auto capped = makePasteboard(1 << 20);
    start = capped->changeCount();
    // Assigning destroys the previous xclip child; the new one takes the clipboard from the
    // pasteboard.
    owner = xclipIn("text/html", large);
    ASSERT_TRUE(waitForChangeCount(*capped, start + 1));
    items = capped->items();
    ASSERT_EQ(items.size(), 1u);
    // 20 MiB exceeds the cap, so the type's data is absent, not truncated.
    EXPECT_EQ(items[0].data("public.html"), nullptr) << "a type beyond the limit is not read";
}

// A clipboard manager as the desktop runs one: asked to SAVE_TARGETS, it fetches the listed
// targets from the clipboard's owner in one MULTIPLE request and keeps them.
class FakeClipboardManager {
  public:
    // The hidden window receives property changes, which the conversions below deliver their data
    // through.
    explicit FakeClipboardManager(const std::string& display)
        : connection_(display.c_str()),
          window_(connection_.createHiddenWindow(XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const xcb_atom_t manager = connection_.atom("CLIPBOARD_MANAGER");
        // Owning CLIPBOARD_MANAGER is what makes the pasteboard find this object as the manager.
        xcb_set_selection_owner(connection_.get(), window_, manager, XCB_CURRENT_TIME);
        // A round trip, so that the server has made us the manager before the test goes on.
        XcbPointer<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner_reply(
            connection_.get(), xcb_get_selection_owner(connection_.get(), manager), nullptr));
        // The save is served on a thread, because the test's saveToClipboardManager call blocks
        // until this object answers.
        thread_ = std::thread([this] { serveOneSave(); });
    }
    // Joins the thread left by saved(), or the serving thread if saved() was never called.
    ~FakeClipboardManager() { thread_.join(); }

    // Target name to data, once the save is done.
    std::map<std::string, std::string> saved() {
        // Waits for the single save to finish before its results are read.
        thread_.join();
        // Leaves a joinable thread behind, because the destructor's join would throw on a thread
        // that was already joined.
        thread_ = std::thread([] {});
        return saved_;
    }

  private:
    // Skips events of other types; null after 10 s or when no event arrives.
    XcbEvent waitFor(std::uint8_t type) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (XcbEvent event = connection_.waitForEvent(deadline)) {
            // The high bit marks events delivered by SendEvent, so it is masked off before the
            // type is compared.
            if ((event->response_type & 0x7F) == type) {
                return event;
            }
        }
        return nullptr;
    }
    // Serves one SAVE_TARGETS request: it reads the listed targets, fetches all of them from the
    // CLIPBOARD owner in one MULTIPLE conversion, stores what arrives, and only then answers the
    // original requestor.
    void serveOneSave() {
        const XcbEvent event = waitFor(XCB_SELECTION_REQUEST);
        if (!event) {
            return;
        }
        const auto request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
        // The requestor's property holds the target atoms it wants saved.
        const auto targets = connection_.readProperty(request.requestor, request.property);
        std::vector<xcb_atom_t> pairs;
        // The atoms are 32-bit, 4 bytes each, and each gets its own property to land in: for two
        // targets pairs is [t0, SAVED_0, t1, SAVED_1].
        for (std::size_t at = 0; targets && at + 4 <= targets->data.size(); at += 4) {
            xcb_atom_t target = XCB_NONE;
            std::memcpy(&target, targets->data.data() + at, 4);
            pairs.push_back(target);
            pairs.push_back(connection_.atom("SAVED_" + std::to_string(at / 4)));
        }
        const xcb_atom_t multiple = connection_.atom("SAVED_MULTIPLE");
        // The count passed is the number of 32-bit atoms, four for two pairs, not the number of
        // pairs.
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, multiple,
                            connection_.atom("ATOM_PAIR"), 32,
                            static_cast<std::uint32_t>(pairs.size()), pairs.data());
        xcb_convert_selection(connection_.get(), window_, connection_.atom("CLIPBOARD"),
                              connection_.atom("MULTIPLE"), multiple, XCB_CURRENT_TIME);
        xcb_flush(connection_.get());
        // Without a SelectionNotify nothing is saved, but the requestor is still answered below.
        if (waitFor(XCB_SELECTION_NOTIFY)) {
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
                // A target whose property is absent is left out of saved_.
                if (auto data = connection_.readProperty(window_, pairs[i + 1])) {
                    saved_[connection_.atomName(pairs[i])] = std::string(stringViewOf(data->data));
                }
            }
        }
        // Answering with the request's own property, rather than none, reports that the save
        // succeeded.
        TestSelectionOwner::notifyRequestor(connection_.get(), request, request.property);
    }

    XcbConnection connection_;
    xcb_window_t window_;
    std::map<std::string, std::string> saved_;
    std::thread thread_;
};

TEST_F(X11PasteboardTest, AtQuitAClipboardManagerGetsEveryTarget) {
    auto pasteboard = makePasteboard();
    // Nothing of its own has been written yet, and no manager exists yet.
    EXPECT_FALSE(pasteboard->saveToClipboardManager(1s)) << "nothing of ours to hand over";
    PasteboardItem item;
    item.setData("public.utf8-plain-text", byteArrayFromString("kept"));
    item.setData("public.html", byteArrayFromString("<p>kept</p>"));
    ASSERT_TRUE(pasteboard->writeItems({item}));

    // Created after the write, so the pasteboard already owns the content it is to hand over.
    FakeClipboardManager manager(display_->name());
    // Returns once the manager has answered, well within the 5 s allowed.
    EXPECT_TRUE(pasteboard->saveToClipboardManager(5s));
    auto saved = manager.saved();
    EXPECT_EQ(saved["UTF8_STRING"], "kept");
    EXPECT_EQ(saved["text/html"], "<p>kept</p>");
}

}  // namespace
}  // namespace Quillbox::Testing
