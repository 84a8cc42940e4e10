#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "TestModel.h"
#include "store/ArrayController.h"
#include "store/Key.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/TextFolding.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox::Test {
namespace {

// Words of several scripts, with diacritics, case-folding specials and FTS query syntax.
const std::vector<std::string> kWords = {
    "Café",  "cafe",   "naïve", "NAÏVE",    "ΣΟΦΊΑ",   "σοφία", "Ёлка",   "ёлка",     "東京タワー",
    "東京",  "😀🎉",     "🎉",     "Straße",   "STRASSE", "ß",     "ﬁnance", "İstanbul", "Ωmega",
    "Ǆemal", "a\"b",   "x*y",   "AND",      "NEAR(",   "OR",    "two",    "words",    "Äbc",
    "xabcx", "résumé", "über",  "ÅNGSTRÖM", "ﬀ",       "-",     "^",      "(",        "Ⅻ"};

// What the test knows of a note: its title and its attachment's text, either absent.
struct NoteText {
    std::optional<std::string> title;
    std::optional<std::string> text;
};

std::string randomText(std::mt19937& random) {
    std::string text;
    std::size_t words = 1 + random() % 5;
    for (std::size_t i = 0; i < words; ++i) {
        text += (i == 0 ? "" : random() % 4 == 0 ? "" : " ") + kWords[random() % kWords.size()];
    }
    return text;
}

std::optional<std::string> maybeText(std::mt19937& random) {
    return random() % 6 == 0 ? std::nullopt : std::optional(randomText(random));
}

// The first `length` characters of `text` from character `start` (UTF-8).
std::string characters(const std::string& text, std::size_t start, std::size_t length) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    std::size_t first = std::min(start, starts.size() - 1);
    std::size_t last = std::min(first + length, starts.size() - 1);
    return text.substr(starts[first], starts[last] - starts[first]);
}

// A history of notes in the test's memory and in a store, with the searches to check on it.
class SearchTest : public ::testing::Test {
  protected:
    void open(std::shared_ptr<const Model> model = testModel(), StoreOptions options = {}) {
        context.reset();
        coordinator.reset();
        coordinator = StoreCoordinator::open(std::move(model), path, options);
        context = coordinator->makeMainContext();
    }

    void setNote(StoredObject& note, const NoteText& text) {
        note.setValue("title", text.title ? Value(*text.title) : Value());
        auto attachment = note.object("attachment");
        if (text.text) {
            if (!attachment) {
                attachment = context->insert("Attachment");
                note.setObject("attachment", attachment);
            }
            attachment->setValue("text", *text.text);
        } else if (attachment) {
            attachment->setValue("text", Value());
        }
    }

    // Adds `count` notes; note i is created at second i, so newest first is by i descending.
    void addNotes(std::size_t count, std::uint32_t seed) {
        std::mt19937 random(seed);
        for (std::size_t i = 0; i < count; ++i) {
            NoteText text{maybeText(random), maybeText(random)};
            std::int64_t count = notes.empty() ? 0 : notes.rbegin()->first + 1;
            auto note = addNote(*context, "", count);
            setNote(*note, text);
            notes[count] = text;
            if (notes.size() % 500 == 0) {
                context->save();
            }
        }
        context->save();
    }

    // Changes the texts of some notes and deletes others, through the context.
    void editNotes(std::uint32_t seed, const std::vector<std::int64_t>& counts) {
        std::mt19937 random(seed);
        for (auto count : counts) {
            auto found = context->fetch({.entityName = "Note", .predicate = Key("count") == count});
            ASSERT_EQ(found.size(), 1u);
            if (random() % 3 == 0) {
                context->deleteObject(found[0]);
                notes.erase(count);
            } else {
                NoteText text{maybeText(random), maybeText(random)};
                setNote(*found[0], text);
                notes[count] = text;
            }
        }
        context->save();
    }

    // The counts of the notes whose title or text contains the needle, newest first, by brute
    // force.
    std::vector<std::int64_t> expected(const std::string& needle) const {
        std::string folded = foldForSearch(needle);
        std::vector<std::int64_t> counts;
        for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
            auto contains = [&](const std::optional<std::string>& text) {
                return text && foldForSearch(*text).find(folded) != std::string::npos;
            };
            if (contains(it->second.title) || contains(it->second.text)) {
                counts.push_back(it->first);
            }
        }
        return counts;
    }

    std::vector<std::string> needles() const {
        std::vector<std::string> list = {
            " ",   "\"", "*",   "AND", "NEAR(", "a\"b", "\"\"", "x*y", "two words", "words two",
            "ss",  "ß",  "SS",  "é",   "E",     "東京", "😀",    "🎉",   "fi",        "i̇st",
            "ΣΟΦ", "ЁЛ", "abc", "ÄBC", "zzzqq", "a",    "OR ",  "ff",  "Ω"};
        std::mt19937 random(99);
        std::vector<const std::string*> texts;
        for (const auto& [count, text] : notes) {
            for (const auto* part : {&text.title, &text.text}) {
                if (*part) {
                    texts.push_back(&**part);
                }
            }
        }
        for (std::size_t length = 1; length <= 6; ++length) {
            for (int i = 0; i < 5; ++i) {
                const std::string& text = *texts[random() % texts.size()];
                list.push_back(characters(text, random() % 12, length));
            }
        }
        return list;
    }

    static std::vector<std::int64_t> counts(const ObjectContext::ObjectList& objects) {
        std::vector<std::int64_t> result;
        for (const auto& object : objects) {
            result.push_back(object->value("count").asInt64());
        }
        return result;
    }

    // The search of the clipping list, newest first.
    static FetchRequest search(const std::string& needle, std::size_t limit = 0,
                               std::size_t offset = 0) {
        return {.entityName = "Note",
                .predicate = Key("title").containsFolded(needle) ||
                             Key("attachment.text").containsFolded(needle),
                .sortDescriptors = {{.keyPath = "created", .ascending = false}},
                .limit = limit,
                .offset = offset};
    }

    void expectSearchesExact(const std::string& when) {
        for (const auto& needle : needles()) {
            SCOPED_TRACE(when + ", needle '" + needle + "'");
            auto all = expected(needle);
            auto firstPage = std::vector<std::int64_t>(
                all.begin(), all.begin() + std::ptrdiff_t(std::min<std::size_t>(50, all.size())));
            EXPECT_EQ(counts(context->fetch(search(needle, 50))), firstPage);
            EXPECT_EQ(counts(context->fetch(search(needle))), all);
            auto page = std::vector<std::int64_t>(
                all.begin() + std::ptrdiff_t(std::min<std::size_t>(30, all.size())),
                all.begin() + std::ptrdiff_t(std::min<std::size_t>(50, all.size())));
            EXPECT_EQ(counts(context->fetch(search(needle, 20, 30))), page);
            EXPECT_EQ(context->count(search(needle)), all.size());
        }
    }

    // Whether each index agrees with the rows it indexes; throws when it does not.
    void checkIndexIntegrity() {
        auto database = Tern::SQLite::open(path);
        for (const char* index : {"Note__title__search", "Attachment__text__search"}) {
            database->exec(std::string("INSERT INTO \"") + index + "\" (\"" + index +
                           "\", rank) VALUES ('integrity-check', 1)");
        }
    }

    std::int64_t deletedRowsWaiting() {
        std::int64_t rows = 0;
        auto database = Tern::SQLite::open(path);
        for (const char* gone : {"Note__title__search_gone", "Attachment__text__search_gone"}) {
            database->prepare(std::string("SELECT COUNT(*) FROM \"") + gone + "\"")
                ->execute([&](const Tern::SQLiteRow& row, bool&) { rows += row.int64(0); });
        }
        return rows;
    }

    std::map<std::string, std::int64_t> pendingRows() {
        auto database = Tern::SQLite::open(path);
        return SearchIndex::pendingRows(*database);
    }

    // Runs up to `steps` steps of the index builder on a connection of its own, as the store's
    // thread does, and answers how many had work to do.
    std::size_t buildIndex(std::size_t steps, std::size_t rows) {
        auto database = Tern::SQLite::open(path);
        SearchIndex::registerFunctions(*database);
        SearchIndexBuilder builder(*database, *testModel());
        for (std::size_t i = 0; i < steps; ++i) {
            if (!builder.step(rows)) {
                return i;
            }
        }
        return steps;
    }

    // Makes the store what a version without a search index left: no index tables, no triggers.
    void dropSearchIndex() {
        context.reset();
        coordinator.reset();
        auto database = Tern::SQLite::open(path);
        std::vector<std::pair<std::string, std::string>> objects;
        auto select = database->prepare(
            "SELECT type, name FROM sqlite_master WHERE (type = 'trigger' OR sql LIKE 'CREATE "
            "VIRTUAL TABLE%' OR name LIKE '%search_gone') AND name LIKE '%search%' "
            "ORDER BY type = 'table'");
        select->execute([&](const Tern::SQLiteRow& row, bool&) {
            objects.emplace_back(std::string(*row.text(0)), std::string(*row.text(1)));
        });
        // The attachment's text: a virtual table, its table of deleted rows and four triggers.
        ASSERT_EQ(objects.size(), 6u);
        for (const auto& [type, name] : objects) {
            database->exec((type == "table" ? "DROP TABLE \"" : "DROP TRIGGER \"") + name + "\"");
        }
        database->exec(
            "DELETE FROM \"_metadata\" WHERE \"key\" LIKE 'search%' OR \"key\" = 'unicodeVersion'");
    }

    TemporaryFolder folder;
    std::string path = folder.file("Notes.storedata");
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
    // By count (the creation second).
    std::map<std::int64_t, NoteText> notes;
};

TEST_F(SearchTest, SearchesFindWhatABruteForceSearchFindsAfterEditsAndAReopening) {
    open();
    addNotes(3000, 1);
    std::vector<std::int64_t> edited;
    for (std::int64_t count = 5; count < 3000; count += 23) {
        edited.push_back(count);
    }
    editNotes(2, edited);
    open();
    EXPECT_TRUE(pendingRows().empty());
    expectSearchesExact("after reopening");
    // The opening removes the deleted notes' texts from the index.
    coordinator->waitForUpkeep();
    EXPECT_EQ(deletedRowsWaiting(), 0);
    EXPECT_NO_THROW(checkIndexIntegrity());
}

TEST_F(SearchTest, DeletedRowsAreNeverFoundWhileTheyWaitToLeaveTheIndex) {
    open();
    addNotes(900, 3);
    open(testModel(), {.maintainSearchIndex = false});
    ASSERT_EQ(context->deleteObjects({.entityName = "Note", .predicate = Key("count") < 300}),
              300u);
    std::erase_if(notes, [](const auto& entry) { return entry.first < 300; });
    open(testModel(), {.maintainSearchIndex = false});
    ASSERT_GT(deletedRowsWaiting(), 0);
    expectSearchesExact("deleted, still in the index");

    open();
    coordinator->waitForUpkeep();
    EXPECT_EQ(deletedRowsWaiting(), 0);
    EXPECT_NO_THROW(checkIndexIntegrity());
    expectSearchesExact("deleted and gone from the index");
}

TEST_F(SearchTest, UnsavedNotesAreJudgedInMemory) {
    open();
    addNotes(200, 3);
    auto fresh = addNote(*context, "", 1000);
    setNote(*fresh, {"Unsaved CAFÉ au lait", std::nullopt});
    notes[1000] = {"Unsaved CAFÉ au lait", std::nullopt};
    auto old = context->fetch({.entityName = "Note", .predicate = Key("count") == 10});
    setNote(*old.at(0), {std::nullopt, "changed to zzzqq"});
    notes[10] = {std::nullopt, "changed to zzzqq"};
    for (const char* needle : {"cafe au", "zzzqq", "Café"}) {
        SCOPED_TRACE(needle);
        auto all = expected(needle);
        all.resize(std::min<std::size_t>(all.size(), 50));
        EXPECT_EQ(counts(context->fetch(search(needle, 50))), all);
        EXPECT_EQ(counts(context->fetch(search(needle))), expected(needle));
    }
    EXPECT_EQ(expected("zzzqq"), (std::vector<std::int64_t>{10}));
}

// A store of the older model has no index: it is built in batches after opening, and searches stay
// exact before, during and after, also for rows changed while it is being built.
TEST_F(SearchTest, AStoreWithoutIndexIsIndexedInBatchesAndSearchesStayExact) {
    open(olderTestModel());
    addNotes(1200, 4);
    dropSearchIndex();
    open(testModel(), {.maintainSearchIndex = false});
    auto pending = pendingRows();
    EXPECT_EQ(pending.size(), 2u);
    expectSearchesExact("before indexing");

    ASSERT_EQ(buildIndex(3, 300), 3u);
    EXPECT_EQ(pendingRows().size(), 2u);
    editNotes(5, {3, 150, 700, 1100, 1150, 1199});
    addNotes(50, 6);
    expectSearchesExact("half indexed");

    open(testModel(), {.maintainSearchIndex = false});
    expectSearchesExact("half indexed, reopened");

    EXPECT_LT(buildIndex(100, 300), 100u);
    EXPECT_EQ(buildIndex(1, 300), 0u);
    EXPECT_TRUE(pendingRows().empty());
    open();
    expectSearchesExact("indexed");
    EXPECT_NO_THROW(checkIndexIntegrity());
}

// A change of the index's version or of the Unicode version the texts were folded with makes the
// store refold and reindex everything; opening does not wait for it.
TEST_F(SearchTest, AnOutdatedIndexIsRebuilt) {
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& outdated : {Case{"unicodeVersion", "1.0"}, Case{"searchIndexVersion", "0"}}) {
        SCOPED_TRACE(outdated.key);
        path = folder.file(std::string("Notes-") + outdated.key + ".storedata");
        open();
        addNotes(300, 7);
        context.reset();
        coordinator.reset();
        {
            auto database = Tern::SQLite::open(path);
            auto update =
                database->prepare("UPDATE \"_metadata\" SET \"value\" = ?1 WHERE \"key\" = ?2");
            update->bindText(1, outdated.value);
            update->bindText(2, outdated.key);
            update->execute();
            // A text folded by another version: the rebuild must fold it again.
            database->exec("UPDATE \"Attachment\" SET \"text__folded\" = 'stale'");
        }
        open(testModel(), {.maintainSearchIndex = false});
        EXPECT_EQ(pendingRows().size(), 2u);
        expectSearchesExact("before rebuilding");
        EXPECT_LT(buildIndex(100, 128), 100u);
        open();
        EXPECT_TRUE(pendingRows().empty());
        expectSearchesExact("rebuilt");
        EXPECT_NO_THROW(checkIndexIntegrity());
        notes.clear();
    }
}

// Searches of one or two characters, which the index cannot answer, are walked in slices that
// each look at no more rows than they are given, one per turn of the run loop; the first rows show
// as soon as they are found, and a new keystroke abandons the walk in progress.
TEST_F(SearchTest, ShortSearchesAreWalkedInBoundedSlices) {
    open();
    addNotes(1500, 8);
    constexpr std::size_t kFirstWindow = 50;
    constexpr std::size_t kRowsPerSlice = 97;
    std::deque<std::function<void()>> pending;
    auto runSlice = [&] {
        auto block = std::move(pending.front());
        pending.pop_front();
        block();
    };
    ArrayController controller(context, "Note");
    controller.setLoadScheduler(
        [&](std::function<void()> block) { pending.push_back(std::move(block)); }, kFirstWindow,
        kRowsPerSlice, std::chrono::hours(1));
    controller.setSortDescriptors(search("").sortDescriptors);
    auto type = [&](const std::string& needle) {
        controller.setFetchPredicate(search(needle).predicate);
        controller.fetch();
    };
    for (const std::string needle : {"ё", "东", "東", "ß", "s", "😀", "\"", "*", "e ", "ΣΟ", "Ǆ"}) {
        SCOPED_TRACE(needle);
        type("x");
        runSlice();
        type(needle);
        EXPECT_EQ(controller.count(), 0u) << "nothing is read before the first slice";
        auto all = expected(needle);
        std::size_t slices = 0;
        bool firstRowsShownEarly = false;
        while (!pending.empty()) {
            runSlice();
            ++slices;
            if (controller.isLoading() && controller.count() > 0) {
                firstRowsShownEarly = true;
                EXPECT_GE(controller.count(), kFirstWindow);
                EXPECT_EQ(counts(controller.allObjects()),
                          std::vector<std::int64_t>(
                              all.begin(), all.begin() + std::ptrdiff_t(std::min(controller.count(),
                                                                                 all.size()))));
            }
        }
        EXPECT_FALSE(controller.isLoading());
        EXPECT_EQ(counts(controller.allObjects()), all);
        EXPECT_GE(slices, notes.size() / kRowsPerSlice);
        // A needle found often shows its first rows long before the walk ends.
        if (all.size() > 4 * kFirstWindow) {
            EXPECT_TRUE(firstRowsShownEarly);
        }
    }
}

}  // namespace
}  // namespace Quillbox::Test
