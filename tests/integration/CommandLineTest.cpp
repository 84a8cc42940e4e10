// The command line against the real program on a private Xvfb display: with the instance running
// (over its socket) and without it (the command opens the store itself).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "integration/QuillboxProgram.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Json = nlohmann::json;
using namespace std::chrono_literals;

class CommandLineTest : public ::testing::Test {
  protected:
    // A failed start ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(program.start()); }

    std::vector<std::string> listedStrings(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = {"list", "--json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto result = program.command(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> strings;
        // Json::parse throws when the output is not JSON. The EXPECT above lets a bad status be
        // reported alongside that error.
        for (const auto& clipping : Json::parse(result.out)) {
            strings.push_back(clipping["string"].get<std::string>());
        }
        return strings;
    }
    // What another client reads from the clipboard.
    std::string readClipboard(const std::string& target = "UTF8_STRING") {
        // Only DISPLAY is set, so xclip reads the clipboard as an unrelated client would, outside
        // the program's folders.
        return ChildProcess::run(
            {"xclip", "-selection", "clipboard", "-o", "-t", target},
            {.environment = {{"DISPLAY", program.display()}}, .captureOutput = true});
    }

    QuillboxProgram program;
};

TEST_F(CommandLineTest, EveryCommandThroughTheRunningInstance) {
    ASSERT_EQ(program.command({"add", "first", "words"}).status, 0);
    ASSERT_EQ(program.command({"add", "--name", "Piped"}, "from standard input").status, 0);
    program.xclipCopy("UTF8_STRING", "copied\twith a tab");
    ASSERT_TRUE(program.waitForClippings(3));

    // Listings are newest first, so the xclip copy, made last, comes first.
    EXPECT_THAT(listedStrings(),
                ElementsAre("copied\twith a tab", "from standard input", "first words"));
    const auto text = program.command({"list"});
    EXPECT_EQ(text.status, 0);
    // The text form shows each clipping's index and kind, then its name when it has one (index 1
    // shows "Piped", not its words), and writes a tab as \t.
    EXPECT_EQ(text.out, "0 text  copied\\twith a tab\n1 text  Piped\n2 text  first words\n");

    const auto shown = program.command({"show", "1", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const Json clipping = Json::parse(shown.out);
    EXPECT_EQ(clipping["name"], "Piped");
    // 19 is the byte length of "from standard input".
    EXPECT_EQ(clipping["items"][0]["types"][0]["size"], 19);

    ASSERT_EQ(program.command({"star", clipping["uri"].get<std::string>()}).status, 0);
    // Starring by URI puts that clipping in Favorites, and count --unstarred then leaves the other
    // two.
    EXPECT_THAT(listedStrings({"--list", "Favorites"}), ElementsAre("from standard input"));
    EXPECT_EQ(program.command({"count", "--unstarred"}).out, "2\n");
    EXPECT_EQ(program.command({"lists"}).out, "Favorites\t1\n");
    // With --list, index 0 is counted within Favorites, not within the whole history.
    ASSERT_EQ(program.command({"unstar", "0", "--list", "Favorites"}).status, 0);
    // Indexes 0 and 2 are "copied\twith a tab" and "first words", which leaves only the piped
    // clipping.
    ASSERT_EQ(program.command({"delete", "0", "2"}).status, 0);
    EXPECT_THAT(listedStrings(), ElementsAre("from standard input"));
    const auto status = program.command({"status"});
    EXPECT_THAT(status.out, HasSubstr("Quillbox is running."));
    EXPECT_THAT(status.out, HasSubstr("Clippings: 1 (1 unstarred, 0 starred)"));

    ASSERT_EQ(program.command({"defaults", "write", "PlayCopySound", "-bool", "YES"}).status, 0);
    EXPECT_EQ(program.command({"defaults", "read", "PlayCopySound"}).out, "true\n");
    ASSERT_EQ(program.command({"defaults", "delete", "PlayCopySound"}).status, 0);

    EXPECT_EQ(program.command({"quit"}).status, 0);
    // quit must make the instance itself exit 0 within 30 seconds. The integrity check then reads
    // the store that it left behind.
    EXPECT_EQ(program.process().wait(30s), 0);
    EXPECT_EQ(program.integrityCheck(), "ok");
}

TEST_F(CommandLineTest, UsageErrorsAndFailures) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errorStart;
    };
    const std::vector<Case> cases = {
        {{"show", "7"}, 2, "quillbox: No clipping at index 7\n"},
        {{"list", "--list", "Nope"}, 2, "quillbox: No list named \"Nope\"\n"},
        {{"list", "--limit", "many"}, 1, "quillbox: --limit needs a whole number"},
        {{"list", "--kind", "sound"}, 1, "quillbox: unknown kind \"sound\""},
        {{"list", "--unstarred", "--shortcuts"}, 1, "quillbox: choose one of"},
        {{"show"}, 1, "quillbox: missing argument\n\nUsage: quillbox show"},
        {{"delete", "--frob", "0"}, 1, "quillbox: unknown option --frob"},
        {{"defaults", "write", "Key", "-bool", "maybe"}, 1, "quillbox: \"maybe\" is not a bool"},
        {{"frobnicate"}, 1, "quillbox: unknown command \"frobnicate\"\n\nUsage: quillbox"},
        {{"add"}, 2, "quillbox: nothing to add"},
    };
    for (const auto& testCase : cases) {
        // An empty standard input, not an absent one, is given, so "add" without arguments reads
        // nothing and fails with "nothing to add".
        const auto result = program.command(testCase.arguments, std::string());
        EXPECT_EQ(result.status, testCase.status) << testCase.arguments[0];
        EXPECT_THAT(result.err, StartsWith(testCase.errorStart)) << testCase.arguments[0];
        EXPECT_THAT(result.out, IsEmpty()) << testCase.arguments[0];
        // A status-2 failure prints one line and no usage text. Status-1 usage errors may go on
        // with the usage.
        if (testCase.status == 2) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        }
    }
    const auto help = program.command({"list", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: quillbox list"));
}

TEST_F(CommandLineTest, CopyIsPastedToOtherClientsAndNeverCapturedAgain) {
    program.xclipCopy("UTF8_STRING", "older");
    ASSERT_TRUE(program.waitForClippings(1));
    program.xclipCopy("UTF8_STRING", "newer");
    ASSERT_TRUE(program.waitForClippings(2));

    // Index 1 is "older", because "newer" was recorded last and sits at index 0.
    const auto copied = program.command({"copy", "1"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(readClipboard(), "older");
    // Long enough for capture to have seen the change and for the after-paste step.
    std::this_thread::sleep_for(1500ms);
    // Putting "older" on the clipboard must not add a third clipping. The same clipping keeps
    // index 1, and only its useCount rises to 1.
    EXPECT_EQ(program.clippings().size(), 2u);
    const Json older = Json::parse(program.command({"show", "1", "--json"}).out);
    EXPECT_EQ(older["string"], "older");
    EXPECT_EQ(older["useCount"], 1);
}

TEST_F(CommandLineTest, AFiftyMebibyteClippingIsReadBackWhole) {
    std::string big(50 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The i / 4096 term moves the letters by 3 from one 4096-byte block to the next. For
        // example, i = 0 gives 'a', i = 1 gives 'p' (7919 % 26 = 15), and i = 4096 is 'd' rather
        // than 'a', so a block that is lost, repeated or reordered changes what is read back.
        big[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
    }
    ASSERT_EQ(program.command({"add"}, big).status, 0);
    ASSERT_EQ(program.command({"copy", "0"}).status, 0);
    const std::string read = readClipboard();
    EXPECT_EQ(read.size(), big.size());
    EXPECT_TRUE(read == big);
}

TEST_F(CommandLineTest, AClientThatGoesAwayMidAnswerDoesNotHarmTheInstance) {
    std::string records;
    // About 800 KB of JSON, more than the socket and the pipe hold; 1,000 is the history limit.
    for (int i = 0; i < 1000; ++i) {
        // Each record is about 320 bytes and ends with a NUL, which "add -0" takes as the
        // separator, so the input becomes 1,000 clippings.
        records += "clipping number " + std::to_string(i) + ' ' + std::string(300, 'x') + '\0';
    }
    ASSERT_EQ(program.command({"add", "-0"}, records).status, 0);
    for (int i = 0; i < 3; ++i) {
        // head closes the pipe after 100 bytes, while the answer is still being written. The
        // pipeline's status is head's status, and the real checks are the count and the instance
        // that follow.
        const auto head = program.shell("\"$QUILLBOX\" list --json | head -c 100 >/dev/null");
        EXPECT_EQ(head.status, 0);
    }
    const auto count = program.command({"count"});
    EXPECT_EQ(count.status, 0);
    EXPECT_EQ(count.out, "1000\n");
    EXPECT_TRUE(program.process().running());
}

TEST_F(CommandLineTest, WithoutAnInstanceTheCommandsOpenTheStoreThemselves) {
    ASSERT_EQ(program.command({"add", "kept"}).status, 0);
    ASSERT_EQ(program.stop(SIGTERM), 0);

    const auto copy = program.command({"copy", "0"});
    // copy and quit need a running instance and fail with status 2. The store-only commands below
    // still succeed against the store file.
    EXPECT_EQ(copy.status, 2);
    EXPECT_EQ(copy.err, "quillbox: copy needs Quillbox running; start it with `quillbox`\n");
    EXPECT_EQ(program.command({"quit"}).status, 2);

    ASSERT_EQ(program.command({"add", "offline"}).status, 0);
    // Index 1 is "kept", since "offline" was added later and sits at index 0.
    ASSERT_EQ(program.command({"star", "1"}).status, 0);
    EXPECT_THAT(listedStrings(), ElementsAre("offline", "kept"));
    EXPECT_THAT(program.command({"status"}).out, HasSubstr("Quillbox is not running."));
    ASSERT_EQ(
        program.command({"defaults", "write", "NumberUnstarredItemsToKeep", "-int", "5"}).status,
        0);

    // The restarted instance must see the star and the default that were written while it was not
    // running.
    ASSERT_TRUE(program.start());
    EXPECT_THAT(listedStrings({"--list", "Favorites"}), ElementsAre("kept"));
    EXPECT_EQ(program.command({"defaults", "read", "NumberUnstarredItemsToKeep"}).out, "5\n");
}

}  // namespace
}  // namespace Quillbox::Testing
