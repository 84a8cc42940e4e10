// Every predicate runs three ways over the same notes: as SQL over saved rows, in memory over
// unsaved inserts, and in memory over saved notes with unsaved changes (whose related objects
// load from the store). All three must give the expected notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

// Selects which path the fetches take; the suite names below call these InSQL, InMemory and
// InMemoryOverSavedRows.
enum class Mode { Saved, Unsaved, Changed };

// gtest calls PrintTo to show a Mode parameter in its messages.
void PrintTo(Mode mode, std::ostream* out) {
    *out << (mode == Mode::Saved ? "saved" : mode == Mode::Unsaved ? "unsaved" : "changed");
}

// Keeps the built objects by name so that cases can refer to particular ones; notes are keyed by
// the row key, with "<nil>" for the note that has no title.
struct Graph {
    std::map<std::string, std::shared_ptr<StoredObject>> notes;
    std::map<std::string, std::shared_ptr<StoredObject>> folders;
    std::map<std::string, std::shared_ptr<StoredObject>> tags;
};

// Inserts three folders, one tag and five notes with their attachments, all unsaved; "Empty" gets
// no notes, so the to-many cases have a folder without any.
Graph build(ObjectContext& context) {
    Graph g;
    auto folder = [&](const std::string& name) {
        auto f = context.insert("Folder");
        f->setValue("name", name);
        g.folders[name] = f;
        return f;
    };
    auto work = folder("Work");
    auto home = folder("Home");
    folder("Empty");
    auto tag = context.insert("Tag");
    // The accented name lets a folded search for "FAVORITES" match it.
    tag->setValue("name", "Favoritës");
    g.tags["fav"] = tag;

    // title and rating are Values so that a row can leave them nil; an empty attachmentSize means
    // the note gets no attachment.
    struct Row {
        std::string key;
        Value title;
        std::int64_t count;
        std::int64_t flags;
        Value rating;
        bool pinned;
        std::shared_ptr<StoredObject> folder;
        std::optional<std::int64_t> attachmentSize;
        Value attachmentText;
        bool tagged;
    };
    // One note per row. Values the cases rely on: 0x43 & 0x43 equals 0x43 only for "Café au lait",
    // and 0x10 is set only in 0x11, the flags of "cafe noir". Rating is nil for two notes, and
    // every ordering case leaves both out. "Tea" and "100% O'Brien_x" have no attachment.
    std::vector<Row> rows = {
        {"Café au lait", "Café au lait", 1, 0x43, 2.5, true, work, 10, "Crème brûlée", true},
        {"cafe noir", "cafe noir", 2, 0x11, {}, false, work, 20, {}, false},
        {"Tea", "Tea", 3, 0x04, 4.0, false, nullptr, std::nullopt, {}, true},
        {"<nil>", {}, 4, 0x24, 1.0, true, home, 10, "tea time", false},
        {"100% O'Brien_x", "100% O'Brien_x", 5, 0, {}, false, nullptr, std::nullopt, {}, false},
    };
    for (const auto& row : rows) {
        auto note = context.insert("Note");
        note->setValue("title", row.title);
        note->setValue("count", row.count);
        note->setValue("flags", row.flags);
        note->setValue("rating", row.rating);
        note->setValue("pinned", row.pinned);
        // created is count seconds after 1970, so the "date" case, below 3 seconds, matches counts
        // 1 and 2.
        note->setValue("created", dateFromSecondsSince1970(double(row.count)));
        if (row.folder) {
            row.folder->addObject("notes", note);
        }
        // Without an attachment, the "attachment.size" path is broken for that note, yet both !=
        // 10 and the negated == 10 still select it.
        if (row.attachmentSize) {
            auto attachment = context.insert("Attachment");
            attachment->setValue("size", *row.attachmentSize);
            attachment->setValue("text", row.attachmentText);
            note->setObject("attachment", attachment);
        }
        // Two notes share the tag, so "tag.notes" counts 2 for each of them.
        if (row.tagged) {
            note->setObject("tag", tag);
        }
        g.notes[row.key] = note;
    }
    return g;
}

// The predicate is a function of the Graph because in Changed mode the objects are fetched again
// and differ from the ones build made.
struct Case {
    std::string name;
    std::string entity;
    std::function<Predicate(Graph&)> predicate;
    std::vector<std::string> expected;
};

// Sorted the way namesOf sorts, by byte value: digits and '<' come before capitals, and capitals
// come before lowercase.
const std::vector<std::string> allNotes = {"100% O'Brien_x", "<nil>", "Café au lait", "Tea",
                                           "cafe noir"};

std::vector<Case> cases() {
    // note(name) makes a function that looks the note up in whichever graph it is given.
    auto note = [](const char* name) { return [name](Graph& g) { return g.notes.at(name); }; };
    return {
        {"equal", "Note", [](Graph&) { return Key("title") == "Tea"; }, {"Tea"}},
        {"not equal keeps nil",
         "Note",
         [](Graph&) { return Key("title") != "Tea"; },
         {"100% O'Brien_x", "<nil>", "Café au lait", "cafe noir"}},
        {"is nil", "Note", [](Graph&) { return Key("title") == nullptr; }, {"<nil>"}},
        {"is not nil",
         "Note",
         [](Graph&) { return Key("title") != nullptr; },
         {"100% O'Brien_x", "Café au lait", "Tea", "cafe noir"}},
        {"greater",
         "Note",
         [](Graph&) { return Key("count") > 2; },
         {"100% O'Brien_x", "<nil>", "Tea"}},
        {"less or equal",
         "Note",
         [](Graph&) { return Key("count") <= 2; },
         {"Café au lait", "cafe noir"}},
        {"double at least",
         "Note",
         [](Graph&) { return Key("rating") >= 2.5; },
         {"Café au lait", "Tea"}},
        {"ordering skips nil", "Note", [](Graph&) { return Key("rating") < 2; }, {"<nil>"}},
        {"bool", "Note", [](Graph&) { return Key("pinned") == true; }, {"<nil>", "Café au lait"}},
        {"date",
         "Note",
         [](Graph&) { return Key("created") < dateFromSecondsSince1970(3); },
         {"Café au lait", "cafe noir"}},
        {"mask equal",
         "Note",
         [](Graph&) { return (Key("flags") & 0x43) == 0x43; },
         {"Café au lait"}},
        {"mask zero",
         "Note",
         [](Graph&) { return (Key("flags") & 0x10) == 0; },
         {"100% O'Brien_x", "<nil>", "Café au lait", "Tea"}},
        {"through to-one",
         "Note",
         [](Graph&) { return Key("attachment.size") == 10; },
         {"<nil>", "Café au lait"}},
        {"through to-one, not equal keeps broken paths",
         "Note",
         [](Graph&) { return Key("attachment.size") != 10; },
         {"100% O'Brien_x", "Tea", "cafe noir"}},
        {"negated through to-one",
         "Note",
         [](Graph&) { return !(Key("attachment.size") == 10); },
         {"100% O'Brien_x", "Tea", "cafe noir"}},
        {"to-one is nil",
         "Note",
         [](Graph&) { return Key("attachment") == nullptr; },
         {"100% O'Brien_x", "Tea"}},
        {"folded search through to-one",
         "Note",
         [](Graph&) { return Key("attachment.text").containsFolded("CREME"); },
         {"Café au lait"}},
        {"folded search",
         "Note",
         [](Graph&) { return Key("title").containsFolded("CAFE"); },
         {"Café au lait", "cafe noir"}},
        {"exact search",
         "Note",
         [](Graph&) { return Key("title").contains("caf"); },
         {"cafe noir"}},
        {"percent is literal",
         "Note",
         [](Graph&) { return Key("title").containsFolded("0%"); },
         {"100% O'Brien_x"}},
        {"underscore is literal",
         "Note",
         [](Graph&) { return Key("title").containsFolded("n_"); },
         {"100% O'Brien_x"}},
        {"quote is literal",
         "Note",
         [](Graph&) { return Key("title").containsFolded("o'b"); },
         {"100% O'Brien_x"}},
        {"nothing like a wildcard",
         "Note",
         [](Graph&) { return Key("title").containsFolded("%"); },
         {"100% O'Brien_x"}},
        {"object",
         "Note",
         [](Graph& g) { return Key("folder") == g.folders["Work"]; },
         {"Café au lait", "cafe noir"}},
        {"not that object",
         "Note",
         [](Graph& g) { return Key("folder") != g.folders["Work"]; },
         {"100% O'Brien_x", "<nil>", "Tea"}},
        {"attribute of to-one",
         "Note",
         [](Graph&) { return Key("folder.name") == "Work"; },
         {"Café au lait", "cafe noir"}},
        {"objects in",
         "Note",
         [](Graph& g) {
             // Notes in either folder; the two notes without a folder are left out.
             return Key("folder").in({g.folders["Work"], g.folders["Home"]});
         },
         {"<nil>", "Café au lait", "cafe noir"}},
        {"values in",
         "Note",
         [](Graph&) {
             // 99 matches no count, so only counts 1 and 3 are selected.
             return Key("count").in({1, 3, 99});
         },
         {"Café au lait", "Tea"}},
        {"empty in", "Note", [](Graph&) { return Key("count").in(std::vector<Value>{}); }, {}},
        {"self", "Note", [=](Graph& g) { return Key("self") == note("Tea")(g); }, {"Tea"}},
        {"self in",
         "Note",
         [=](Graph& g) {
             // self compares the note itself, here with two particular notes.
             return Key("self").in({note("Tea")(g), note("cafe noir")(g)});
         },
         {"Tea", "cafe noir"}},
        {"not over nil",
         "Note",
         [](Graph&) { return !(Key("rating") > 2); },
         {"100% O'Brien_x", "<nil>", "cafe noir"}},
        {"and, or",
         "Note",
         [](Graph&) {
             // count > 1 with pinned picks "<nil>" (count 4); "Café au lait" is pinned but has
             // count 1; the || adds "Tea".
             return (Key("count") > 1 && Key("pinned") == true) || Key("title") == "Tea";
         },
         {"<nil>", "Tea"}},
        {"count through to-one",
         "Note",
         [](Graph&) { return Key("tag.notes").count() == 2; },
         {"Café au lait", "Tea"}},
        {"to-one nil",
         "Note",
         [](Graph&) { return Key("tag") == nullptr; },
         {"100% O'Brien_x", "<nil>", "cafe noir"}},
        {"folded search of a to-one's text",
         "Note",
         [](Graph&) { return Key("tag.name").containsFolded("FAVORITES"); },
         {"Café au lait", "Tea"}},
        {"always", "Note", [](Graph&) { return Predicate(); }, allNotes},
        {"never", "Note", [](Graph&) { return Predicate::never(); }, {}},
        {"empty to-many", "Folder", [](Graph&) { return Key("notes").count() == 0; }, {"Empty"}},
        {"any",
         "Folder",
         [](Graph&) { return Key("notes").any(Key("count") >= 2); },
         {"Home", "Work"}},
        {"not any",
         "Folder",
         [](Graph&) { return !Key("notes").any(Key("pinned") == true); },
         {"Empty"}},
    };
}

// Names each object by "name" if it is a Folder and by "title" otherwise, with "<nil>" for nil,
// and sorts the names so results compare whatever order the fetch gives.
std::vector<std::string> namesOf(const ObjectContext::ObjectList& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) {
        const char* key = object->entity().name() == "Folder" ? "name" : "title";
        const Value& value = object->value(key);
        names.push_back(value.isNil() ? "<nil>" : value.asString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs once per Mode; SetUp leaves context and graph ready for that path.
class PredicateTableTest : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        coordinator = StoreCoordinator::open(testModel(), folder.file("Notes.storedata"));
        context = coordinator->makeMainContext();
        graph = build(*context);
        // Unsaved mode stops before the save, so every object is still an insert of context.
        if (GetParam() == Mode::Unsaved) {
            return;
        }
        // From here on the objects are saved rows; Saved mode stops after this.
        context->save();
        if (GetParam() == Mode::Changed) {
            // Reload everything from the store, then give every note an unsaved change.
            ObjectID work = graph.folders["Work"]->objectID();
            // graph and the main context are dropped first so that no object of the main context
            // remains; the Work folder's ID kept above checks that the reloaded folder is the same
            // row.
            graph = {};
            context.reset();
            // A background context, so the test body and TearDown reach its objects only inside
            // performAndWait.
            context = coordinator->newBackgroundContext();
            context->performAndWait([&] {
                // Each note gets a change to body, which no case tests, so every expected list
                // stays the same while all notes have unsaved changes.
                for (const auto& note : context->fetch({.entityName = "Note"})) {
                    note->setValue("body", "changed");
                }
                for (const auto& f : context->fetch({.entityName = "Folder"})) {
                    // Folders are keyed by name, as build keyed them.
                    graph.folders[f->value("name").asString()] = f;
                }
                for (const auto& n : context->fetch({.entityName = "Note"})) {
                    const Value& title = n->value("title");
                    // Titles map to keys as in build, with "<nil>" for the nil title.
                    graph.notes[title.isNil() ? "<nil>" : title.asString()] = n;
                    // Related objects stay faults until a predicate needs them.
                    context->refresh(graph.folders["Work"]);
                }
                EXPECT_EQ(graph.folders["Work"]->objectID(), work);
            });
        }
    }

    // Objects of a background context go on its own thread.
    void TearDown() override {
        context->performAndWait([&] { graph = {}; });
    }

    TemporaryFolder folder;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
    Graph graph;
};

TEST_P(PredicateTableTest, EveryPredicateSelectsTheExpectedObjects) {
    // The main context used in Saved and Unsaved modes goes through performAndWait as well, so one
    // body serves all three modes.
    context->performAndWait([&] {
        for (const auto& c : cases()) {
            FetchRequest request{.entityName = c.entity, .predicate = c.predicate(graph)};
            auto found = context->fetch(request);
            EXPECT_EQ(namesOf(found), c.expected) << c.name;
            // count must give the same number of objects as the fetch for each case.
            EXPECT_EQ(context->count(request), c.expected.size()) << c.name;
        }
    });
}

// The third argument names each instance after its path; gtest adds that name to the test's name.
INSTANTIATE_TEST_SUITE_P(AllPaths, PredicateTableTest,
                         ::testing::Values(Mode::Saved, Mode::Unsaved, Mode::Changed),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Mode::Saved:
                                     return "InSQL";
                                 case Mode::Unsaved:
                                     return "InMemory";
                                 default:
                                     return "InMemoryOverSavedRows";
                             }
                         });

TEST(PredicateValidationTest, MistakesAreReportedByName) {
    // ":memory:" opens an in-memory SQLite database, so no folder is needed.
    auto coordinator = StoreCoordinator::open(testModel(), ":memory:");
    auto context = coordinator->makeMainContext();
    struct Mistake {
        Predicate predicate;
        std::string message;
    };
    // Each wrong predicate is rejected with an exact message naming the key path and the entity;
    // 'notes', for example, is a key of Folder, not of Note.
    std::vector<Mistake> mistakes = {
        {Key("nope") == 1, "The key path 'nope' does not fit the entity 'Note'"},
        {Key("notes") == 1, "The key path 'notes' does not fit the entity 'Note'"},
        {Key("title") == 1, "The predicate on 'title' of the entity 'Note' compares it with 1"},
        {Key("body").containsFolded("x"),
         "The predicate on 'body' of the entity 'Note' searches an attribute that is not "
         "searchable"},
        {Key("folder.notes.title") == "x",
         "The key path 'folder.notes.title' does not fit the entity 'Note'"},
        {(Key("title") & 1) == 1,
         "The predicate on '(title & 1)' of the entity 'Note' masks what is not an integer "
         "attribute"},
    };
    // Each mistake must throw at the fetch; a fetch that returns counts as a failure.
    for (const auto& mistake : mistakes) {
        try {
            context->fetch({.entityName = "Note", .predicate = mistake.predicate});
            ADD_FAILURE() << "no error for " << mistake.message;
        } catch (const Tern::Error& error) {
            EXPECT_EQ(error.message(), mistake.message);
        }
    }
}

}  // namespace
}  // namespace Quillbox::Test
