// Files that are SQLite databases but not our stores are refused, and a refused open leaves them
// exactly as they were: no journal mode switched, no -wal or -shm file beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestModel.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"

namespace Quillbox::Test {
namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Metadata as we write it for a store of model version 1, which the test model would migrate.
const char* const kOurMetadata =
    "CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\");"
    "INSERT INTO \"_metadata\" VALUES ('modelVersion', 1), ('storeUUID', 'A-B');";

TEST(ForeignFileTest, ForeignDatabasesAreRefusedAndLeftUnchanged) {
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"tables of another program", "CREATE TABLE t (x); INSERT INTO t VALUES (1);"},
        {"a metadata row without a key",
         kOurMetadata + std::string("INSERT INTO \"_metadata\" VALUES (NULL, 'x');")},
        {"a model version stored as text",
         "CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\");"
         "INSERT INTO \"_metadata\" VALUES ('modelVersion', '1'), ('storeUUID', 'A-B');"},
        {"no model version",
         "CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\");"
         "INSERT INTO \"_metadata\" VALUES ('storeUUID', 'A-B');"},
        {"a store UUID stored as a number",
         "CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\");"
         "INSERT INTO \"_metadata\" VALUES ('modelVersion', 1), ('storeUUID', 12);"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFolder folder;
        std::string path = folder.file("Other.db");
        Tern::SQLite::open(path)->exec(testCase.sql);
        std::string before = contentsOf(path);
        try {
            StoreCoordinator::open(testModel(), path);
            ADD_FAILURE() << "the file should be refused";
        } catch (const Tern::Error& error) {
            EXPECT_EQ(error.message(),
                      "Can't open the store at '" + path + "': This file is not a Quillbox store.");
        }
        EXPECT_TRUE(contentsOf(path) == before) << "the file was changed";
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    }
}

TEST(ForeignFileTest, MetadataAsWeWriteItIsAccepted) {
    TemporaryFolder folder;
    std::string path = folder.file("Old.db");
    Tern::SQLite::open(path)->exec(kOurMetadata);
    EXPECT_EQ(StoreCoordinator::open(testModel(), path)->storeUUID(), "A-B");
}

}  // namespace
}  // namespace Quillbox::Test
