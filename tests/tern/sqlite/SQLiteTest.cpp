/*
 * Tests opening, executing and preparing on a SQLite connection, together with the texts of its
 * errors. Files live in a TemporaryFolder, so every case starts from a fresh path that is removed
 * afterwards. The cases cover creating and reopening a file, opening in a missing folder,
 * read-only opening, the change count from exec(), prepare errors for bad, unknown or empty SQL,
 * lastInsertRowID(), and a zero busy timeout against a write lock held by a second connection.
 */
#include "tern/sqlite/SQLite.h"

#include <gtest/gtest.h>

#include "tern/Error.h"
#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace {

using Tern::SQLite;

using TernTest::errorMessageOf;

TEST(SQLiteTest, OpenCreatesTheFileAndKeepsItsContents) {
    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("store.db");
    // The temporary connection closes at the end of this statement, so the reopened one below
    // reads from the file itself.
    SQLite::open(path)->exec("CREATE TABLE t(a); INSERT INTO t VALUES (42)");

    auto database = SQLite::open(path);
    auto statement = database->prepare("SELECT a FROM t");
    auto row = statement->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->int64(0), 42);
}

TEST(SQLiteTest, OpenInAMissingFolderNamesThePath) {
    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("missing/store.db");
    // SQLite does not create missing folders; the message carries the path and SQLite's own text.
    EXPECT_EQ(errorMessageOf([&] { SQLite::open(path); }),
              "Can't open SQLite database at '" + path + "': unable to open database file");
}

TEST(SQLiteTest, ReadOnlyOpenNeitherCreatesNorWrites) {
    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("store.db");
    // Read-only mode does not create the file, so opening before the file exists fails.
    EXPECT_EQ(errorMessageOf([&] { SQLite::open(path, SQLite::OpenMode::ReadOnly); }),
              "Can't open SQLite database at '" + path + "': unable to open database file");

    // Once a plain connection has created the file, read-only opening succeeds, but writing
    // through it is refused.
    SQLite::open(path)->exec("CREATE TABLE t(a)");
    auto readOnly = SQLite::open(path, SQLite::OpenMode::ReadOnly);
    EXPECT_EQ(errorMessageOf([&] { readOnly->exec("INSERT INTO t VALUES (1)"); }),
              "Can't execute SQLite statements 'INSERT INTO t VALUES (1)': attempt to write a "
              "readonly database");
}

TEST(SQLiteTest, ExecReturnsTheRowsChangedByTheLastStatement) {
    auto database = SQLite::open(":memory:");
    // exec() returns the changes of the last statement only: the CREATE counts none and the insert
    // counts 3.
    EXPECT_EQ(database->exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3)"), 3);
    // Only rows 2 and 3 match a > 1, so 2, which changes() then repeats.
    EXPECT_EQ(database->exec("UPDATE t SET a = a + 1 WHERE a > 1"), 2);
    EXPECT_EQ(database->changes(), 2);
}

TEST(SQLiteTest, ExecFailureNamesTheWholeText) {
    auto database = SQLite::open(":memory:");
    const std::string sql = "CREATE TABLE t(a); CREATE TABLE t(a)";
    // The message quotes the whole multi-statement text, not just the failing second CREATE.
    EXPECT_EQ(errorMessageOf([&] { database->exec(sql); }),
              "Can't execute SQLite statements '" + sql + "': table t already exists");
}

TEST(SQLiteTest, PrepareFailures) {
    auto database = SQLite::open(":memory:");
    const struct {
        std::string sql;
        std::string message;
    } cases[] = {
        {"SELEC 1", "Can't create SQLite statement from 'SELEC 1': near \"SELEC\": syntax error"},
        {"SELECT * FROM nowhere",
         "Can't create SQLite statement from 'SELECT * FROM nowhere': no such table: nowhere"},
        {"", "Can't create SQLite statement from '': no SQL statement in text"},
        {"-- only a comment",
         "Can't create SQLite statement from '-- only a comment': no SQL statement in text"},
    };
    // Empty text and text holding only a comment both fail in prepare, since neither contains a
    // statement.
    for (const auto& c : cases) {
        EXPECT_EQ(errorMessageOf([&] { database->prepare(c.sql); }), c.message) << c.sql;
    }
}

TEST(SQLiteTest, LastInsertRowIDFollowsInserts) {
    auto database = SQLite::open(":memory:");
    database->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, a)");
    // Before any insert on this connection the id is 0; an insert without an id takes one more
    // than the largest, so 18 after 17.
    EXPECT_EQ(database->lastInsertRowID(), 0);
    database->exec("INSERT INTO t(id, a) VALUES (17, 'x')");
    EXPECT_EQ(database->lastInsertRowID(), 17);
    database->exec("INSERT INTO t(a) VALUES ('y')");
    EXPECT_EQ(database->lastInsertRowID(), 18);
}

TEST(SQLiteTest, BusyTimeoutZeroFailsAtOnceOnALockedDatabase) {
    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("store.db");
    auto writer = SQLite::open(path);
    auto other = SQLite::open(path);
    // BEGIN IMMEDIATE takes the write lock and the transaction stays open after the insert, so the
    // other connection cannot write.
    writer->exec("CREATE TABLE t(a); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)");
    // With a timeout of 0 the lock error comes at once instead of after a wait.
    other->setBusyTimeout(std::chrono::milliseconds(0));
    EXPECT_EQ(errorMessageOf([&] { other->exec("INSERT INTO t VALUES (2)"); }),
              "Can't execute SQLite statements 'INSERT INTO t VALUES (2)': database is locked");
    writer->exec("COMMIT");
    // Once the writer commits, the lock is free and the same insert succeeds with one change.
    EXPECT_EQ(other->exec("INSERT INTO t VALUES (2)"), 1);
}

}  // namespace
