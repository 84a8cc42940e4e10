/*
 * Tests how StoreCoordinator::open treats a store file against the model it is given, and how
 * Model::finish rejects bad models. A store written with testModel is refused by olderTestModel
 * and stays readable afterwards. A store written with olderTestModel is upgraded in place when
 * opened with testModel: it keeps its UUID, data and folder order, and its indexes are replaced. A
 * plain SQLite file with an unrelated table is refused. Each model mistake is checked against the
 * exact message that finish throws.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

TEST(StoreVersionTest, AStoreOfANewerModelIsRefusedAndLeftAlone) {
    TemporaryFolder folder;
    std::string path = folder.file("Notes.storedata");
    {
        auto context = StoreCoordinator::open(testModel(), path)->makeMainContext();
        addNote(*context, "precious");
        context->save();
    }
    try {
        // Per the message below, the store holds model version 2 while the older model understands
        // only up to 1, so opening throws.
        StoreCoordinator::open(olderTestModel(), path);
        ADD_FAILURE() << "the store should be refused";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(),
                  "Can't open the store at '" + path +
                      "': This store was written by a newer version of Quillbox (model version "
                      "2); this version understands up to 1.");
    }
    // Reopening with the current model shows that the refusal left the note intact.
    auto context = StoreCoordinator::open(testModel(), path)->makeMainContext();
    EXPECT_EQ(titles(context->fetch({.entityName = "Note"})), Titles{"precious"});
}

TEST(StoreVersionTest, AStoreOfAnOlderModelIsMigratedWithItsData) {
    TemporaryFolder folder;
    std::string path = folder.file("Notes.storedata");
    std::string uuid;
    {
        auto coordinator = StoreCoordinator::open(olderTestModel(), path);
        // Kept to show that the migration keeps the store's identity.
        uuid = coordinator->storeUUID();
        auto context = coordinator->makeMainContext();
        auto list = context->insert("Folder");
        list->addObject("notes", addNote(*context, "Crème", 1));
        list->addObject("notes", addNote(*context, "plain", 2));
        context->save();
    }
    auto coordinator = StoreCoordinator::open(testModel(), path);
    EXPECT_EQ(coordinator->storeUUID(), uuid);
    auto context = coordinator->makeMainContext();
    // The new column has its default, the new folded copy was filled, the new entity is usable.
    auto found =
        context->fetch({.entityName = "Note", .predicate = Key("title").containsFolded("CREME")});
    ASSERT_EQ(titles(found), Titles{"Crème"});
    EXPECT_EQ(found[0]->value("flags").asInt64(), 0);
    auto tag = context->insert("Tag");
    // Tag is an entity that only the newer model has.
    found[0]->setObject("tag", tag);
    found[0]->setValue("flags", 3);
    context->save();
    EXPECT_EQ(titles(context->fetch({.entityName = "Folder"}).at(0)->objects("notes")),
              (Titles{"Crème", "plain"}));
    // Counting through tag.notes checks the new relationship from the tag's side: the one tagged
    // note's tag has exactly one note.
    EXPECT_EQ(context->count({.entityName = "Note", .predicate = Key("tag.notes").count() == 1}),
              1u);
}

TEST(StoreVersionTest, AnUpgradeReplacesTheIndexesTheOlderModelHad) {
    TemporaryFolder folder;
    std::string path = folder.file("Notes.storedata");
    // Each coordinator is discarded at once, so the second open upgrades the file the first one
    // created.
    StoreCoordinator::open(olderTestModel(), path);
    StoreCoordinator::open(testModel(), path);

    auto database = Tern::SQLite::open(path);
    std::map<std::string, std::string> indexes;
    database
        ->prepare(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Note' "
            "AND sql IS NOT NULL")
        ->execute([&](const Tern::SQLiteRow& row, bool&) {
            indexes[std::string(*row.text(0))] = std::string(*row.text(1));
        });
    // The older single-column rating index is gone, not kept beside the new one.
    EXPECT_FALSE(indexes.count("Note__rating"));
    ASSERT_TRUE(indexes.count("Note__folder__rating__where_folder"));
    // The new index is partial and covers only notes that have a folder.
    EXPECT_NE(indexes["Note__folder__rating__where_folder"].find("WHERE \"folder\" IS NOT NULL"),
              std::string::npos);
    // The partial index serves the folder's order, which never asks for notes without a folder.
    std::string plan;
    // Column 3 of EXPLAIN QUERY PLAN holds the detail text, and the rows are joined into one
    // string.
    database->prepare("EXPLAIN QUERY PLAN SELECT _id FROM Note WHERE folder = ?1 ORDER BY rating")
        ->execute([&](const Tern::SQLiteRow& row, bool&) { plan += *row.text(3); });
    EXPECT_NE(plan.find("Note__folder__rating__where_folder"), std::string::npos) << plan;
    // No temporary B-tree means the rows come out in index order with no separate sort.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST(StoreVersionTest, AFileThatIsNotAStoreIsRefused) {
    TemporaryFolder folder;
    std::string path = folder.file("Other.db");
    // A valid SQLite file with an unrelated table, so the refusal comes from the store's own
    // check, not from SQLite.
    Tern::SQLite::open(path)->exec("CREATE TABLE t (x)");
    try {
        StoreCoordinator::open(testModel(), path);
        ADD_FAILURE() << "the file should be refused";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(),
                  "Can't open the store at '" + path + "': This file is not a Quillbox store.");
    }
}

// Each case builds a faulty model and names the text expected after the common prefix.
TEST(StoreVersionTest, ModelMistakesAreNamed) {
    struct Mistake {
        std::function<void(Model&)> build;
        std::string message;
    };
    std::vector<Mistake> mistakes = {
        {[](Model& m) { m.addEntity("bad name"); }, "bad or repeated entity name 'bad name'"},
        {[](Model& m) { m.addEntity("A").addAttribute({.name = "x__y"}); },
         "bad or repeated property name 'A.x__y'"},
        {[](Model& m) {
             // A to-many relationship must name an inverse.
             m.addEntity("A").addRelationship(
                 {.name = "bs", .destinationName = "B", .toMany = true});
             m.addEntity("B");
         },
         "A.bs is to-many without an inverse"},
        {[](Model& m) {
             // Only binary attributes may be lazy.
             m.addEntity("A").addAttribute(
                 {.name = "data", .type = AttributeType::String, .lazy = true});
         },
         "A.data is lazy but not binary"},
        {[](Model& m) { m.addEntity("A").addIndex({"missing"}); },
         "the index of A names 'missing', which is neither an attribute nor a to-one "
         "relationship"},
        {[](Model& m) { m.addEntity("A").addDerivedColumn({.name = "key", .value = "1"}); },
         "bad or repeated derived column name 'A.key'"},
        {[](Model& m) {
             // A derived column may depend only on keys it can read.
             m.addEntity("A").addDerivedColumn(
                 {.name = "_key", .value = "1", .dependsOn = {"other.name"}});
         },
         "A._key depends on 'other.name', which is not a key it can read"},
    };
    for (const auto& mistake : mistakes) {
        // A fresh model for each case, so that one mistake cannot cause the next case's error.
        Model model(1);
        mistake.build(model);
        try {
            // Mistakes surface in finish, not while entities are being added.
            model.finish();
            ADD_FAILURE() << mistake.message;
        } catch (const Tern::Error& error) {
            EXPECT_EQ(error.message(), "Invalid store model: " + mistake.message);
        }
    }
}

}  // namespace
}  // namespace Quillbox::Test
