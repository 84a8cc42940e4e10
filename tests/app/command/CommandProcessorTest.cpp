// The command line's commands on the in-memory platform: the same processor the running instance
// and the stand-alone command line use, over the program's core controller and lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/command/ClippingLine.h"
#include "app/command/CommandProcessor.h"
#include "app/lists/ListsFixture.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Answer {
    std::string out;
    std::string err;
    int status = 0;
    // How many parts the answer came in.
    int parts = 0;
};

class CapturedOutput final : public CommandOutput {
  public:
    void write(std::string_view text) override { out += text; }
    void writeError(std::string_view text) override { err += text; }
    std::string out;
    std::string err;
};

class CommandProcessorTest : public ListsFixture {
  protected:
    CommandProcessorTest() { makeProcessor(); }

    void makeProcessor() {
        processor = std::make_unique<CommandProcessor>(
            CommandProcessor::Environment{.context = controller->coreData()->managedObjectContext(),
                                          .defaults = defaults,
                                          .runLoop = runLoop,
                                          .core = controller.get(),
                                          .isInstance = true,
                                          .storePath = storePath(),
                                          .quit = [this] { ++quits; }});
    }
    void restartAll() {
        processor.reset();
        restart();
        makeProcessor();
    }

    Answer run(const Json& request, const std::string& data = {}) {
        auto commandRun = processor->start(request, data);
        CapturedOutput output;
        Answer answer;
        for (bool more = true; more; ++answer.parts) {
            more = commandRun->writeNext(output);
        }
        answer.out = output.out;
        answer.err = output.err;
        answer.status = commandRun->exitStatus();
        return answer;
    }
    // The JSON of `list` with these request fields.
    Json listJson(Json request = Json::object()) {
        request["command"] = "list";
        request["json"] = true;
        const auto answer = run(request);
        EXPECT_EQ(answer.status, 0) << answer.err;
        return Json::parse(answer.out);
    }
    std::vector<std::string> listedStrings(Json request = Json::object()) {
        std::vector<std::string> strings;
        for (const auto& clipping : listJson(std::move(request))) {
            strings.push_back(clipping["string"].get<std::string>());
        }
        return strings;
    }

    std::unique_ptr<CommandProcessor> processor;
    int quits = 0;
};

TEST_F(CommandProcessorTest, ListsTheDisplayListInItsSortOrderWithTheFilters) {
    auto work = addList("Work");
    addClipping("alpha", 100);
    addClipping("beta report", 200, work);
    addClipping("gamma", 300);
    addClipping("https://example.org/report", 400);
    // The unstarred list sorts by creation date, oldest first, in the settings as the panel keeps
    // them.
    defaults.setInteger(1, "UnstarredList.sortTag1");
    defaults.setBool(true, "UnstarredList.reverseSort");

    struct Case {
        Json selection;
        Json extra;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Json::object(),
         Json::object(),
         {"https://example.org/report", "gamma", "beta report", "alpha"}},
        {{{"membership", "unstarred"}},
         Json::object(),
         {"alpha", "gamma", "https://example.org/report"}},
        {{{"membership", "list"}, {"list", "Work"}}, Json::object(), {"beta report"}},
        {{{"search", "REPORT"}}, Json::object(), {"https://example.org/report", "beta report"}},
        {{{"kind", 4}}, Json::object(), {"https://example.org/report"}},
        {Json::object(), {{"limit", 2}}, {"https://example.org/report", "gamma"}},
    };
    for (const auto& testCase : cases) {
        Json request = testCase.extra;
        request["selection"] = testCase.selection;
        EXPECT_EQ(listedStrings(request), testCase.expected) << request.dump();
    }
}

TEST_F(CommandProcessorTest, WritesEveryFieldOfAClippingAsJson) {
    auto work = addList("Work");
    auto clipping = addClipping("first line\nsecond", 1'700'000'000.25, work, "Named");
    clipping->setShortcut("KCM:(18,256)");
    clipping->setUseCount(3);
    context().save();

    const Json listed = listJson();
    ASSERT_EQ(listed.size(), 1u);
    const Json& json = listed[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ElementsAre("index", "uri", "name", "desc", "creationDate", "lastUseDate",
                                  "useCount", "crc64", "kinds", "type", "string", "list",
                                  "application", "shortcut", "rankInList", "items"));
    EXPECT_EQ(json["index"], 0);
    EXPECT_EQ(json["uri"], clipping->objectID().uriRepresentation());
    EXPECT_EQ(json["name"], "Named");
    EXPECT_EQ(json["desc"], nullptr);
    EXPECT_EQ(json["creationDate"], "2023-11-14T22:13:20.250Z");
    EXPECT_EQ(json["useCount"], 3);
    EXPECT_THAT(json["crc64"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{16}"));
    EXPECT_EQ(json["type"], "text");
    EXPECT_EQ(json["string"], "first line\nsecond");
    EXPECT_EQ(json["list"], "Work");
    EXPECT_EQ(json["application"], nullptr);
    EXPECT_EQ(json["shortcut"], "KCM:(18,256)");
    EXPECT_EQ(json["items"],
              Json::parse(R"([{"types":[{"type":"public.utf8-plain-text","size":17}]}])"));

    // show answers the same object, by index or by uri.
    const auto byUri = run({{"command", "show"}, {"clipping", json["uri"]}, {"json", true}});
    ASSERT_EQ(byUri.status, 0) << byUri.err;
    EXPECT_EQ(Json::parse(byUri.out)["crc64"], json["crc64"]);
    const auto text = run({{"command", "show"}, {"clipping", "0"}});
    EXPECT_THAT(text.out, HasSubstr("public.utf8-plain-text (17 bytes)"));
}

TEST_F(CommandProcessorTest, TextThatIsNotUTF8IsWrittenWithReplacementCharacters) {
    addClipping("plain", 100, nullptr, std::string("bad \xff\xfe name"));
    const auto answer = run({{"command", "list"}, {"json", true}});
    ASSERT_EQ(answer.status, 0);
    EXPECT_EQ(Json::parse(answer.out)[0]["name"], "bad \xEF\xBF\xBD\xEF\xBF\xBD name");
    const auto line = run({{"command", "list"}});
    EXPECT_THAT(line.out, HasSubstr("bad \xEF\xBF\xBD\xEF\xBF\xBD name"));
}

TEST(ClippingLineTest, EscapesControlCharactersAndCutsToTheWidth) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"tab\there", 0, "> tab\\there"},
        {"first\r\nsecond", 0, "> first\\r"},
        {"\x1b[31mred", 0, "> \\e[31mred"},
        {"bell\x07 del\x7f next\xc2\x85", 0, "> bell\\x07 del\\x7f next\\x85"},
        {"exactly ten", 13, "> exactly ten"},
        {"eleven char", 12, "> eleven ch…"},
        {"ünïcödé text", 8, "> ünïcö…"},
        {"\t\t\t", 6, "> \\t…"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(terminalLine("> ", testCase.text, testCase.columns), testCase.expected)
            << testCase.text;
    }
}

TEST_F(CommandProcessorTest, LongListsAreWrittenInPartsAndSkipClippingsDeletedMeanwhile) {
    for (int i = 0; i < 450; ++i) {
        addClipping("clipping " + std::to_string(i), 1000 + i);
    }
    auto commandRun = processor->start({{"command", "list"}, {"json", true}});
    CapturedOutput output;
    ASSERT_TRUE(commandRun->writeNext(output));
    // The row after the first part goes before the next part is written.
    auto doomed = storedText("clipping 249");
    controller->deletePasteboardContents(doomed);
    context().save();
    int parts = 1;
    for (bool more = true; more; ++parts) {
        more = commandRun->writeNext(output);
    }
    EXPECT_EQ(parts, 3);
    const Json listed = Json::parse(output.out);
    ASSERT_EQ(listed.size(), 449u);
    EXPECT_EQ(listed[199]["index"], 199);
    // Indexes stay those of the moment the command started.
    EXPECT_EQ(listed[200]["index"], 201);
    EXPECT_EQ(listed[200]["string"], "clipping 248");
}

TEST_F(CommandProcessorTest, AddIsACaptureInsertionWithTheHistoryLimit) {
    defaults.setInteger(2, "NumberUnstarredItemsToKeep");
    addClipping("old one", 100);
    addClipping("old two", 200);
    observer.calls.clear();

    const auto added = run({{"command", "add"}, {"name", "From the shell"}}, "new text");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_THAT(added.out, HasSubstr("x-quillbox://"));
    EXPECT_THAT(observer.calls, ElementsAre("before adding", "added"));

    restartAll();
    EXPECT_THAT(storedTexts(), ElementsAre("new text", "old two"));
    EXPECT_EQ(storedText("new text")->name(), "From the shell");
    EXPECT_EQ(storedText("new text")->application(), nullptr);
}

TEST_F(CommandProcessorTest, AddWithSeparatedRecordsMakesOneClippingEach) {
    const auto added =
        run({{"command", "add"}, {"separated", true}}, std::string("one\0two\0three\0", 14));
    ASSERT_EQ(added.status, 0) << added.err;
    restartAll();
    EXPECT_EQ(storedTexts().size(), 3u);

    // A batch larger than the history limit keeps its newest records.
    defaults.setInteger(4, "NumberUnstarredItemsToKeep");
    ASSERT_EQ(
        run({{"command", "add"}, {"separated", true}}, std::string("four\0five\0six", 14)).status,
        0);
    restartAll();
    EXPECT_EQ(storedTexts().size(), 4u);
    EXPECT_EQ(storedText("one"), nullptr);
    EXPECT_EQ(storedText("two"), nullptr);
    EXPECT_NE(storedText("six"), nullptr);

    // Nothing, or an empty record among others, adds nothing at all.
    EXPECT_EQ(run({{"command", "add"}}, "").status, 2);
    EXPECT_EQ(run({{"command", "add"}, {"separated", true}}, std::string("a\0\0b", 4)).status, 2);
    restartAll();
    EXPECT_EQ(storedTexts().size(), 4u);
}

TEST_F(CommandProcessorTest, DeleteResolvesEveryReferenceFirstAndDeletesNothingOnABadOne) {
    addClipping("one", 100);
    auto two = addClipping("two", 200);
    addClipping("three", 300);

    const auto bad = run({{"command", "delete"}, {"clippings", {"0", "7"}}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "quillbox: No clipping at index 7\n");
    EXPECT_EQ(storedTexts().size(), 3u);

    // Row 0 is "three"; row 2 is "one" as the rows were when the command began.
    const auto good = run(
        {{"command", "delete"}, {"clippings", {"0", "2", two->objectID().uriRepresentation()}}});
    ASSERT_EQ(good.status, 0) << good.err;
    restartAll();
    EXPECT_THAT(storedTexts(), IsEmpty());
}

TEST_F(CommandProcessorTest, StarFilesIntoTheDefaultOrTheNamedListAndUnstarTakesOut) {
    auto work = addList("Work");
    addClipping("one", 100);
    addClipping("two", 200);

    EXPECT_EQ(run({{"command", "star"}, {"clipping", "0"}}).status, 0);
    EXPECT_EQ(run({{"command", "star"}, {"clipping", "1"}, {"list", "Work"}}).status, 0);
    const auto missing = run({{"command", "star"}, {"clipping", "0"}, {"list", "Nope"}});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "quillbox: No list named \"Nope\"\n");

    restartAll();
    EXPECT_EQ(storedText("two")->list()->name(), CopyPasteController::kFirstListName);
    EXPECT_EQ(storedText("one")->list()->name(), "Work");

    EXPECT_EQ(run({{"command", "unstar"},
                   {"clipping", "0"},
                   {"selection", {{"membership", "list"}, {"list", "Work"}}}})
                  .status,
              0);
    restartAll();
    EXPECT_EQ(storedText("one")->list(), nullptr);
    const auto lists = Json::parse(run({{"command", "lists"}, {"json", true}}).out);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]["name"], CopyPasteController::kFirstListName);
    EXPECT_EQ(lists[0]["count"], 1);
    EXPECT_EQ(lists[1]["count"], 0);
}

TEST_F(CommandProcessorTest, FailuresAnswerOneLineAndStatusTwo) {
    addClipping("one", 100);
    struct Case {
        Json request;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"command", "show"}, {"clipping", "7"}}, "No clipping at index 7"},
        {{{"command", "show"}, {"clipping", "x-quillbox://nothing/PasteboardContents/p9"}},
         "No clipping x-quillbox://nothing/PasteboardContents/p9"},
        {{{"command", "show"}, {"clipping", "seven"}}, "Not a clipping index or URI: seven"},
        {{{"command", "list"}, {"selection", {{"membership", "list"}, {"list", "Nope"}}}},
         "No list named \"Nope\""},
        {{{"command", "list"}, {"selection", {{"application", "org.example.None"}}}},
         "No application with the bundle ID \"org.example.None\""},
        {{{"command", "defaults"}, {"action", "read"}, {"key", "NoSuchKey"}},
         "No setting \"NoSuchKey\""},
        {{{"command", "export"}}, "export is not available in this build"},
        {{{"command", "frobnicate"}}, "unknown command \"frobnicate\""},
    };
    for (const auto& testCase : cases) {
        const auto answer = run(testCase.request);
        EXPECT_EQ(answer.status, 2) << testCase.request.dump();
        EXPECT_EQ(answer.err, "quillbox: " + testCase.message + "\n");
        EXPECT_THAT(answer.out, IsEmpty());
    }
}

TEST_F(CommandProcessorTest, ALimitWrittenRawlyAppliesAtTheNextCopy) {
    for (int i = 0; i < 5; ++i) {
        addClipping("old " + std::to_string(i), 100 + i);
    }
    const auto written = run({{"command", "defaults"},
                              {"action", "write"},
                              {"key", "NumberUnstarredItemsToKeep"},
                              {"valueType", "-int"},
                              {"value", "2"}});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(storedTexts().size(), 5u);
    EXPECT_EQ(
        run({{"command", "defaults"}, {"action", "read"}, {"key", "NumberUnstarredItemsToKeep"}})
            .out,
        "2\n");

    copyText("fresh");
    settle();
    EXPECT_THAT(storedTexts(), ElementsAre("fresh", "old 4"));

    EXPECT_EQ(
        run({{"command", "defaults"}, {"action", "delete"}, {"key", "NumberUnstarredItemsToKeep"}})
            .status,
        0);
    EXPECT_TRUE(defaults.objectForKey("NumberUnstarredItemsToKeep").isNull());
}

TEST_F(CommandProcessorTest, CopyWritesThroughTheTransformerAndRecordsTheUseAfterwards) {
    auto clipping = addClipping("rich", 100);
    clipping->itemsWrapper()->items().front()->setTypesAndData(
        {{"public.utf8-plain-text", byteArrayFromString("rich")},
         {"public.html", byteArrayFromString("<b>rich</b>")}});
    context().save();
    const auto changesBefore = pasteboard.changeCount();

    ASSERT_EQ(run({{"command", "copy"}, {"clipping", "0"}, {"plain", true}}).status, 0);
    ASSERT_EQ(pasteboard.items().size(), 1u);
    EXPECT_THAT(pasteboard.items()[0].types(), ElementsAre("public.utf8-plain-text"));
    EXPECT_EQ(clipping->useCount(), 0u);

    runLoop.advance(CommandProcessor::kAfterPasteDelay);
    settle();
    ASSERT_EQ(run({{"command", "copy"}, {"clipping", "0"}}).status, 0);
    EXPECT_THAT(pasteboard.items()[0].types(), ::testing::Contains("public.html"));
    settle();
    EXPECT_EQ(pasteboard.changeCount(), changesBefore + 2);

    restartAll();
    // Our own writes were never captured as new clippings.
    EXPECT_THAT(storedTexts(), ElementsAre("rich"));
    EXPECT_EQ(storedText("rich")->useCount(), 2u);
    EXPECT_GT(*storedText("rich")->lastUseDate(), dateFromSecondsSince1970(100));
}

TEST_F(CommandProcessorTest, CommandsThatNeedTheInstanceFailWithoutIt) {
    processor = std::make_unique<CommandProcessor>(
        CommandProcessor::Environment{.context = controller->coreData()->managedObjectContext(),
                                      .defaults = defaults,
                                      .runLoop = runLoop});
    addClipping("one", 100);
    for (const char* command : {"copy", "quit", "add", "delete", "star"}) {
        const auto answer =
            run({{"command", command}, {"clipping", "0"}, {"clippings", {"0"}}}, "text");
        EXPECT_EQ(answer.status, 2) << command;
        EXPECT_THAT(answer.err, ::testing::StartsWith("quillbox: ")) << command;
    }
    EXPECT_EQ(run({{"command", "count"}}).out, "1\n");
    EXPECT_THAT(run({{"command", "status"}}).out, HasSubstr("Quillbox is not running."));
}

TEST_F(CommandProcessorTest, QuitAsksTheInstanceToQuitAfterAnswering) {
    EXPECT_EQ(run({{"command", "quit"}}).status, 0);
    EXPECT_EQ(quits, 0);
    runLoop.runPending();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace Quillbox::Testing
