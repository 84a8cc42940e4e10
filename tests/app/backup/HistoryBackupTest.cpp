// Export and import of whole histories, always checked on stores that were closed and opened again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup/HistoryExport.h"
#include "app/backup/HistoryImport.h"
#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "store/Key.h"
#include "store/StoreCoordinator.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// One store file, opened and closed as the tests need.
class History {
  public:
    // Opens at once, so a History can be used as soon as it is built.
    explicit History(std::string path) : path_(std::move(path)) { open(); }

    void open() {
        coordinator_ = StoreCoordinator::open(pasteboardModel(), path_);
        context_ = coordinator_->makeMainContext();
    }
    // Saves first, then drops the context before its coordinator, so pending changes reach the
    // file and the store opened next reads only what was written. Tests use it to check data that
    // survived closing.
    void reopen() {
        context_->save();
        context_.reset();
        coordinator_.reset();
        open();
    }

    StoreCoordinator& store() { return *coordinator_; }
    ObjectContext& context() { return *context_; }

    // Saves the main context first, so changes made through context() are in the store that the
    // export is given.
    std::string exported() {
        context_->save();
        std::ostringstream out;
        exportHistory(*coordinator_, out);
        return out.str();
    }
    // Reopens after importing, so the checks that follow read the store as written instead of
    // through a context opened before the import.
    ImportReport import(const std::string& text, ImportOptions options = {}) {
        std::istringstream in(text);
        auto report = importHistory(*coordinator_, in, options);
        reopen();
        return report;
    }

    // Oldest first, so tests can index clippings in the order they were created, as fillSource
    // does at 1000.25, 1001.5, 1002, 1003 and 1004.125.
    std::vector<std::shared_ptr<PasteboardContents>> clippings() {
        return context_->fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}}});
    }
    // The first list with exactly this name, or null when there is none.
    std::shared_ptr<PasteboardContentsList> list(const std::string& name) {
        auto found = context_->fetch<PasteboardContentsList>(
            {.entityName = EntityName::kList, .predicate = Key("name") == name});
        return found.empty() ? nullptr : found.front();
    }
    std::size_t count(const char* entity) { return context_->count({.entityName = entity}); }

  private:
    std::string path_;
    std::shared_ptr<StoreCoordinator> coordinator_;
    std::shared_ptr<ObjectContext> context_;
};

// One pasteboard item carrying each type with its bytes, set in the order given.
PasteboardItem itemOf(const std::vector<std::pair<std::string, std::string>>& typesAndData) {
    PasteboardItem item;
    for (const auto& [type, data] : typesAndData) {
        item.setData(type, byteArrayFromString(data));
    }
    return item;
}

// The item's plain text, or an empty string when readString finds none.
std::string textOf(PasteboardContents& contents) {
    return contents.itemsWrapper()->readString().value_or("");
}

std::vector<std::string> textsOf(const std::vector<std::shared_ptr<PasteboardContents>>& list) {
    std::vector<std::string> texts;
    for (const auto& contents : list) {
        texts.push_back(textOf(*contents));
    }
    return texts;
}

// Splits on newlines; a final newline gives no empty last line, so linesOf(joined(lines)) gives
// back lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Ends every line with a newline, the last one included, which is how the tests rebuild a whole
// backup file from its lines.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

class HistoryBackupTest : public ::testing::Test {
  protected:
    // folder is declared before source, so the temporary folder exists before the store file is
    // opened in it.
    HistoryBackupTest() : source(folder.file("source.storedata")) {}

    // Creates a clipping in the source context from a list of items, each a list of type and data
    // pairs, with its creation time in seconds since 1970.
    std::shared_ptr<PasteboardContents> add(
        const std::vector<std::vector<std::pair<std::string, std::string>>>& items,
        double created) {
        std::vector<PasteboardItem> pasteboardItems;
        for (const auto& item : items) {
            pasteboardItems.push_back(itemOf(item));
        }
        return PasteboardContents::createWithItems(pasteboardItems, source.context(),
                                                   dateFromSecondsSince1970(created), {}, {});
    }
    std::shared_ptr<PasteboardContents> addText(const std::string& text, double created) {
        return add({{{PasteboardType::kString, text}}}, created);
    }

    // A small history with every kind of thing a backup carries.
    void fillSource() {
        auto& context = source.context();
        // An icon, a key equivalent and a modifier mask, so the import checks can confirm each
        // list field survives the file.
        auto work = PasteboardContentsList::createWithName("Work", byteArrayFromString("icon"),
                                                           context, dateFromSecondsSince1970(10));
        work->setKeyEquivalent("1");
        work->setKeyEquivalentModifierMask(PasteboardContentsList::kCommandModifierFlag);
        // Quotes in the name test string escaping; having no entries tests that empty lists are
        // carried too.
        auto empty = PasteboardContentsList::createWithName("Empty \"list\"", {}, context,
                                                            dateFromSecondsSince1970(20));
        (void)empty;
        auto editor =
            PasteboardContentsApp::createWithName("Editor", "org.example.editor", {}, context);
        auto excluded =
            PasteboardContentsApp::createWithName("Vault", "org.example.vault", {}, context);
        // An excluded application with no clippings, so the backup must carry applications on
        // their own, not only through clippings.
        excluded->setBlacklisted(true);

        auto first = addText("first", 1000.25);
        first->setApplication(editor);
        first->setUseCount(7);
        // Microseconds in the date test that a fraction of a second is kept through the file.
        first->setLastUseDate(dateFromSecondsSince1970(5000.000123));
        auto named =
            add({{{PasteboardType::kString, "Crème\n\tbrûlée"}, {"public.html", "<b>Crème</b>"}},
                 {{"public.png", std::string("\x89PNG\0\x01\xff", 7)}}},
                1001.5);
        // Quotes and a control character, which the export has to escape.
        named->setName("A \"named\" clipping\x01");
        named->setDesc("described");
        named->setShortcut("KCM:(9,256)");
        // A negative rank checks that signed numbers survive.
        named->setRankInList(-42);
        named->setApplication(editor);
        // Filed in the reverse of creation order, to show that the list keeps its own order.
        auto older = addText("filed first", 1002);
        auto newer = addText("filed second", 1003);
        newer->setList(work);
        older->setList(work);
        newer->setRankInList(3);
        addText("https://example.org/", 1004.125);
        // Saves everything and starts the tests from what is on disk.
        source.reopen();
    }

    TernTest::TemporaryFolder folder;
    History source;
};

TEST_F(HistoryBackupTest, ExportImportExportGivesTheSameBytes) {
    fillSource();
    const std::string backup = source.exported();
    History target(folder.file("target.storedata"));

    auto report = target.import(backup);

    EXPECT_EQ(report.clippingsAdded, 5u);
    EXPECT_EQ(report.listsAdded, 2u);
    EXPECT_EQ(report.applicationsAdded, 2u);
    // Re-exporting the imported store gives the same bytes, so nothing is lost, added or reordered
    // on the way through.
    EXPECT_EQ(target.exported(), backup);
    // The file is JSON Lines: a header, then one object per line, the end record last.
    auto lines = linesOf(backup);
    // One header, two lists, two applications, five clippings and the end record: 11 lines.
    ASSERT_EQ(lines.size(), 1u + 2u + 2u + 5u + 1u);
    for (const auto& line : lines) {
        EXPECT_TRUE(Json::accept(line)) << line;
    }
    EXPECT_EQ(Json::parse(lines.front())["clippings"], 5);
    EXPECT_EQ(Json::parse(lines.back())["record"], "end");
}

// An output device that takes `room` bytes and then refuses more, as a full disk does.
class FullDisk : public std::streambuf {
  public:
    explicit FullDisk(std::streamsize room) : room_(room) {}

  protected:
    // Accepts min(count, room) bytes and counts them off; once room is 0 every write takes
    // nothing, and the ostream then marks itself bad.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const std::streamsize taken = std::min(count, room_);
        room_ -= taken;
        return taken;
    }
    // Single characters go through the same count; returning eof reports the write as failed.
    int overflow(int c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

  private:
    std::streamsize room_;
};

TEST_F(HistoryBackupTest, ExportSaysWhenTheFileCannotBeWritten) {
    fillSource();
    // 100 bytes is too little for fillSource's history, so some write runs out part way.
    FullDisk disk(100);
    std::ostream out(&disk);
    try {
        exportHistory(source.store(), out);
        // Reached only when exportHistory returned without throwing.
        ADD_FAILURE() << "the export did not fail";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "Could not write the backup (is the disk full?)");
    }
}

TEST_F(HistoryBackupTest, ImportKeepsListsApplicationsRanksShortcutsAndDates) {
    fillSource();
    History target(folder.file("target.storedata"));
    target.import(source.exported());

    auto work = target.list("Work");
    ASSERT_TRUE(work);
    // newer was filed before older, so the list holds them in that filing order, the reverse of
    // their creation order.
    EXPECT_THAT(textsOf(work->entries()), ElementsAre("filed second", "filed first"));
    EXPECT_EQ(work->keyEquivalent(), "1");
    EXPECT_EQ(work->keyEquivalentModifierMask(), PasteboardContentsList::kCommandModifierFlag);
    EXPECT_EQ(work->icon(), byteArrayFromString("icon"));
    ASSERT_TRUE(target.list("Empty \"list\""));
    EXPECT_TRUE(target.list("Empty \"list\"")->entries().empty());

    auto vault =
        PasteboardContentsApp::applicationWithBundleID("org.example.vault", target.context());
    ASSERT_TRUE(vault);
    EXPECT_TRUE(vault->blacklisted());
    EXPECT_TRUE(vault->entries().empty());

    auto clippings = target.clippings();
    ASSERT_EQ(clippings.size(), 5u);
    // Sorted by creation date, index 0 is "first" (1000.25) and index 1 the named clipping
    // (1001.5).
    auto& first = *clippings[0];
    EXPECT_EQ(first.creationDate(), dateFromSecondsSince1970(1000.25));
    EXPECT_EQ(first.lastUseDate(), dateFromSecondsSince1970(5000.000123));
    EXPECT_EQ(first.useCount(), 7u);
    ASSERT_TRUE(first.application());
    EXPECT_EQ(first.application()->name(), "Editor");
    auto& named = *clippings[1];
    EXPECT_EQ(named.name(), "A \"named\" clipping\x01");
    EXPECT_EQ(named.desc(), "described");
    EXPECT_EQ(named.shortcut(), "KCM:(9,256)");
    EXPECT_EQ(named.rankInList(), -42);
    // Both clippings point to one application object, so the import matched Editor once instead of
    // creating it twice.
    EXPECT_EQ(named.application(), first.application());
    // Every item with every type and its bytes, in order.
    auto items = named.itemsWrapper()->items();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0]->typesAndData().size(), 2u);
    EXPECT_EQ(items[0]->typesAndData()[1].type(), "public.html");
    EXPECT_EQ(items[1]->typesAndData()[0].data(),
              byteArrayFromString(std::string("\x89PNG\0\x01\xff", 7)));
    EXPECT_EQ(textOf(named), "Crème\n\tbrûlée");
    // Index 3 is "filed second" (1003), whose rank 3 was set explicitly.
    EXPECT_EQ(clippings[3]->rankInList(), 3);
    // Index 4 is the link text, which was never filed in a list.
    EXPECT_FALSE(clippings[4]->list());
}

TEST_F(HistoryBackupTest, ImportingTwiceOrAnOverlappingHistoryAddsNothingTwice) {
    fillSource();
    const std::string backup = source.exported();
    History target(folder.file("target.storedata"));
    // The target already has one clipping of the source (same content, same moment) and one that
    // differs from another only by its date.
    PasteboardContents::createWithItems({itemOf({{PasteboardType::kString, "first"}})},
                                        target.context(), dateFromSecondsSince1970(1000.25), {},
                                        {});
    // Same text as "filed first" but created at 999, not 1002, so it must not count as already
    // present.
    PasteboardContents::createWithItems({itemOf({{PasteboardType::kString, "filed first"}})},
                                        target.context(), dateFromSecondsSince1970(999), {}, {});
    target.reopen();

    // Only "first" matches both content and date, so the first import adds 4 of 5; the second
    // finds all 5 already present.
    auto first = target.import(backup);
    auto second = target.import(backup);

    EXPECT_EQ(first.clippingsAdded, 4u);
    EXPECT_EQ(first.clippingsAlreadyPresent, 1u);
    EXPECT_EQ(second.clippingsAdded, 0u);
    EXPECT_EQ(second.clippingsAlreadyPresent, 5u);
    EXPECT_EQ(second.listsAdded, 0u);
    EXPECT_EQ(second.listsMatched, 2u);
    EXPECT_EQ(second.applicationsAdded, 0u);
    // The 4 added plus the 2 created beforehand make 6.
    EXPECT_EQ(target.count(EntityName::kContents), 6u);
    EXPECT_EQ(target.count(EntityName::kList), 2u);
    EXPECT_EQ(target.count(EntityName::kApp), 2u);
    EXPECT_THAT(textsOf(target.list("Work")->entries()),
                ElementsAre("filed second", "filed first"));
}

TEST_F(HistoryBackupTest, ImportDerivesChecksumKindsAndTextFromTheItems) {
    addText("https://example.org/page", 1);
    source.reopen();
    // The checksum computed when the clipping was stored, which the import must reproduce.
    const std::uint64_t crc64 = source.clippings().front()->crc64();
    auto lines = linesOf(source.exported());
    // A file whose derived values lie: another checksum, image kinds, and a text of its own.
    auto record = Json::parse(lines[1]);
    ASSERT_EQ(record["record"], "clipping");
    record["crc64"] = "0123456789abcdef";
    record["kinds"] = ContentKind::kImage;
    record["string"] = "not the text";
    lines[1] = record.dump();
    History target(folder.file("target.storedata"));

    target.import(joined(lines));

    auto imported = target.clippings();
    ASSERT_EQ(imported.size(), 1u);
    auto wrapper = imported.front()->itemsWrapper();
    EXPECT_EQ(wrapper->crc64(), crc64);
    // Derived from the item: the URL text counts both as text and as a link, whatever the file
    // claimed.
    EXPECT_EQ(wrapper->kinds(), ContentKind::kText | ContentKind::kLink);
    EXPECT_EQ(wrapper->string(), "https://example.org/page");
    // Found by its real checksum: a second import adds nothing.
    EXPECT_EQ(target.import(joined(lines)).clippingsAdded, 0u);
}

TEST_F(HistoryBackupTest, ImportWarnsWhenTheUnstarredClippingsExceedTheLimit) {
    fillSource();
    const std::string backup = source.exported();
    struct Case {
        std::int64_t limit;
        bool exceeds;
    };
    // Three of the five clippings are unstarred.
    for (const auto& [limit, exceeds] : {Case{2, true}, Case{3, false}, Case{1000, false}}) {
        History target(folder.file("limit-" + std::to_string(limit) + ".storedata"));
        auto report = target.import(backup, {.historyLimit = limit});
        EXPECT_EQ(report.unstarredClippings, 3u) << limit;
        EXPECT_EQ(report.exceedsHistoryLimit, exceeds) << limit;
        // A warning only: nothing is trimmed by the import.
        EXPECT_EQ(target.count(EntityName::kContents), 5u) << limit;
    }
}

TEST_F(HistoryBackupTest, ImportLeavesOutSecretContentAndShortcutsThatAreTaken) {
    // The password-manager hint type makes this clipping secret, so the import skips it.
    add({{{PasteboardType::kString, "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}}, 1);
    addText("mine", 2)->setShortcut("KCM:(1,256)");
    const std::string backup = source.exported();
    History target(folder.file("target.storedata"));
    PasteboardContents::createWithItems({itemOf({{PasteboardType::kString, "theirs"}})},
                                        target.context(), dateFromSecondsSince1970(3), {}, {})
        ->setShortcut("KCM:(1,256)");
    target.reopen();

    auto report = target.import(backup);

    EXPECT_EQ(report.secretClippingsSkipped, 1u);
    EXPECT_EQ(report.shortcutsDropped, 1u);
    EXPECT_EQ(report.clippingsAdded, 1u);
    auto clippings = target.clippings();
    // "mine" was created at 2 and "theirs" at 3, so they sort in that order.
    EXPECT_THAT(textsOf(clippings), ElementsAre("mine", "theirs"));
    EXPECT_EQ(clippings[0]->shortcut(), std::nullopt);
    EXPECT_EQ(clippings[1]->shortcut(), "KCM:(1,256)");
}

// Broken files: the import stops at the first bad line, naming it; the whole batches before it are
// in the store, nothing of the batch it is in.
class BrokenBackupTest : public HistoryBackupTest {
  protected:
    // Five clippings and no lists or applications make a 7-line file: the header, five clippings
    // and the end record.
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            addText("clipping " + std::to_string(i), 100 + i);
        }
        lines = linesOf(source.exported());
        ASSERT_EQ(lines.size(), 7u);
    }

    // Imports `text` in batches of two clippings; returns the error and the texts stored after.
    std::pair<ImportError, std::vector<std::string>> importBroken(const std::string& text) {
        // A fresh store per call, named by the counter, so each broken import starts empty.
        History target(folder.file("target-" + std::to_string(++imports) + ".storedata"));
        std::istringstream in(text);
        try {
            importHistory(target.store(), in, {.batchClippings = 2});
        } catch (const ImportError& error) {
            // Reopens so the texts read are those the failed import left in the file.
            target.reopen();
            return {error, textsOf(target.clippings())};
        }
        ADD_FAILURE() << "the import did not fail";
        return {ImportError("", 0, {}), {}};
    }

    std::vector<std::string> lines;
    int imports = 0;
};

TEST_F(BrokenBackupTest, AMalformedLineStopsTheImportAtItsBatch) {
    struct Case {
        const char* what;
        std::size_t line;
        std::function<std::string(std::string)> damage;
        const char* message;
    };
    // Builds a damage function that replaces the first occurrence of `from`; the expectation flags
    // a case whose text does not contain it.
    auto replace = [](std::string from, std::string to) {
        return [from, to](std::string line) {
            auto at = line.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            return line.replace(at, from.size(), to);
        };
    };
    const std::vector<Case> cases = {
        {"not JSON", 5, [](std::string line) { return "{" + line; },
         "Line 5: this line is not a JSON object"},
        {"an array", 4, [](std::string) { return std::string("[1,2]"); },
         "Line 4: this line is not a JSON object"},
        {"bad base64", 5, replace("\"data\":\"", "\"data\":\"*"),
         "Line 5: \"data\" must be base64 data"},
        {"a negative use count", 3, replace("\"useCount\":0", "\"useCount\":-1"),
         "Line 3: \"useCount\" must be a whole number, not negative"},
        {"a list no line defines", 4, replace("\"list\":null", "\"list\":7"),
         "Line 4: list 7 is not defined by a line before"},
        {"no items", 6, replace("\"items\":[", "\"items\":[],\"x\":["),
         "Line 6: \"items\" must be a list of at least one item"},
        {"no record type", 3, replace("\"record\":\"clipping\",", ""),
         "Line 3: the line has no \"record\" type"},
        {"a wrong end count", 7, replace("\"clippings\":5", "\"clippings\":6"),
         "Line 7: the end record counts 6 clippings, but the file holds 5: it is damaged"},
    };
    for (const auto& c : cases) {
        auto damaged = lines;
        // Lines are counted from 1, so the vector index is c.line - 1.
        damaged[c.line - 1] = c.damage(damaged[c.line - 1]);
        auto [error, stored] = importBroken(joined(damaged));
        EXPECT_EQ(error.message(), c.message) << c.what;
        EXPECT_EQ(error.line(), c.line) << c.what;
        // Lines 2 to 6 are the clippings, two to a batch.
        const std::size_t wholeBatches = (c.line - 2) / 2;
        EXPECT_EQ(stored.size(), 2 * wholeBatches) << c.what;
        EXPECT_EQ(error.report().clippingsAdded, 2 * wholeBatches) << c.what;
    }
}

TEST_F(BrokenBackupTest, AFileCutShortImportsOnlyWholeBatches) {
    const std::string whole = joined(lines);
    struct Case {
        const char* what;
        std::string text;
        std::size_t line;
        const char* message;
        std::size_t stored;
    };
    const std::size_t fifthLine = whole.find(lines[4]);
    const std::vector<Case> cases = {
        {"in the middle of line 5", whole.substr(0, fifthLine + lines[4].size() / 2), 5,
         "Line 5: the file ends in the middle of this line", 2},
        {"before the end record", joined({lines.begin(), lines.end() - 1}), 6,
         "The file ends after line 6 without its end record: it is incomplete, and nothing "
         "after the last whole batch was imported",
         4},
        {"after the header", lines[0] + "\n", 1,
         "The file ends after line 1 without its end record: it is incomplete, and nothing "
         "after the last whole batch was imported",
         0},
        {"empty", "", 0, "The file is empty: it is not a Quillbox history backup", 0},
    };
    for (const auto& c : cases) {
        auto [error, stored] = importBroken(c.text);
        EXPECT_EQ(error.message(), c.message) << c.what;
        EXPECT_EQ(error.line(), c.line) << c.what;
        EXPECT_EQ(stored.size(), c.stored) << c.what;
    }
    // The whole file completes an import that stopped, adding each clipping once.
    History target(folder.file("target-1.storedata"));
    auto report = target.import(whole);
    EXPECT_EQ(report.clippingsAdded, 3u);
    EXPECT_EQ(report.clippingsAlreadyPresent, 2u);
}

TEST_F(BrokenBackupTest, TheHeaderDecidesWhatIsRead) {
    struct Case {
        std::string header;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"format":"something else","version":1})",
         "Line 1: this is not a Quillbox history backup"},
        {R"({"format":"Quillbox history","version":2})",
         "Line 1: this backup was written by a newer version of Quillbox (format 2); this "
         "version reads format 1 and older"},
        {R"({"format":"Quillbox history"})", "Line 1: \"version\" must be a whole number from 1"},
    };
    for (const auto& c : cases) {
        auto damaged = lines;
        damaged[0] = c.header;
        auto [error, stored] = importBroken(joined(damaged));
        EXPECT_EQ(error.message(), c.message) << c.header;
        EXPECT_TRUE(stored.empty());
    }
    // Fields and records that this version does not know are passed over.
    auto later = lines;
    auto header = Json::parse(later[0]);
    header["writtenBy"] = "a later version";
    later[0] = header.dump();
    // An unknown record type placed after the header; the five clippings must still be read.
    later.insert(later.begin() + 1, R"({"record":"settings","NumberUnstarredItemsToKeep":5})");
    History target(folder.file("later.storedata"));
    EXPECT_EQ(target.import(joined(later)).clippingsAdded, 5u);
}

}  // namespace
}  // namespace Quillbox
