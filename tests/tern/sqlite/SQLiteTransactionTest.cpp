/*
 * Tests SQLiteTransaction on an in-memory database with a deferred foreign key from child to
 * parent, so a commit can fail on its own. The fixture counts commits and rollbacks through
 * SQLite's hooks, so each case checks not only the data but how many times SQLite really ended a
 * transaction. The cases cover commit, leaving the scope or throwing without commit, a failed
 * commit, an attempt to nest, and a ROLLBACK issued directly.
 */
#include "tern/sqlite/SQLiteTransaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace {

using Tern::SQLite;
using Tern::SQLiteTransaction;
using TernTest::errorMessageOf;

// Counts the commits and rollbacks SQLite performs on a connection.
class SQLiteTransactionTest : public testing::Test {
  protected:
    SQLiteTransactionTest() {
        database->exec(
            "PRAGMA foreign_keys = ON; CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE "
            "child(parent REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
        // The hooks get this fixture as their argument; countCommit returns 0 so SQLite goes on
        // with each commit instead of rolling it back.
        sqlite3_commit_hook(database->handle(), &SQLiteTransactionTest::countCommit, this);
        sqlite3_rollback_hook(database->handle(), &SQLiteTransactionTest::countRollback, this);
    }

    std::int64_t count(const std::string& table) {
        auto statement = database->prepare("SELECT count(*) FROM " + table);
        // count(*) always yields exactly one row, so the row is read without a check.
        return statement->nextRow()->int64(0);
    }

    bool inTransaction() { return sqlite3_get_autocommit(database->handle()) == 0; }

    std::unique_ptr<SQLite> database = SQLite::open(":memory:");
    int commits = 0;
    int rollbacks = 0;

  private:
    static int countCommit(void* test) {
        ++static_cast<SQLiteTransactionTest*>(test)->commits;
        return 0;
    }
    static void countRollback(void* test) {
        ++static_cast<SQLiteTransactionTest*>(test)->rollbacks;
    }
};

TEST_F(SQLiteTransactionTest, CommitKeepsTheChanges) {
    {
        SQLiteTransaction transaction(*database);
        database->exec("INSERT INTO parent VALUES (1)");
        transaction.commit();
        EXPECT_FALSE(inTransaction());
    }
    EXPECT_EQ(count("parent"), 1);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(rollbacks, 0);
}

TEST_F(SQLiteTransactionTest, LeavingTheScopeWithoutCommitRollsBackOnce) {
    {
        // Deferred mode too keeps the transaction open after the write, and leaving without commit
        // rolls back once.
        SQLiteTransaction transaction(*database, SQLiteTransaction::Mode::Deferred);
        database->exec("INSERT INTO parent VALUES (1)");
        EXPECT_TRUE(inTransaction());
    }
    EXPECT_EQ(count("parent"), 0);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(rollbacks, 1);
}

TEST_F(SQLiteTransactionTest, AnExceptionInsideRollsBackOnce) {
    EXPECT_THROW(
        {
            SQLiteTransaction transaction(*database);
            database->exec("INSERT INTO parent VALUES (1)");
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(count("parent"), 0);
    EXPECT_EQ(rollbacks, 1);
}

TEST_F(SQLiteTransactionTest, FailedCommitRollsBackOnceAndThrows) {
    {
        SQLiteTransaction transaction(*database);
        database->exec("INSERT INTO parent VALUES (1); INSERT INTO child VALUES (2)");
        // The deferred foreign key is checked at COMMIT, which fails and leaves the transaction
        // open.
        EXPECT_EQ(errorMessageOf([&] { transaction.commit(); }),
                  "Can't execute SQLite statements 'COMMIT': FOREIGN KEY constraint failed");
        // After commit() throws, no transaction remains and exactly one rollback was counted, so
        // leaving the scope adds none.
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(rollbacks, 1);
    }
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(count("parent"), 0);
    EXPECT_EQ(count("child"), 0);
}

TEST_F(SQLiteTransactionTest, TransactionsDoNotNest) {
    SQLiteTransaction outer(*database);
    // The default mode begins with BEGIN IMMEDIATE, which SQLite refuses inside a transaction; the
    // failed inner scope leaves outer open.
    EXPECT_EQ(errorMessageOf([&] { SQLiteTransaction inner(*database); }),
              "Can't execute SQLite statements 'BEGIN IMMEDIATE': cannot start a transaction "
              "within a transaction");
    EXPECT_TRUE(inTransaction());
    outer.commit();
    EXPECT_EQ(rollbacks, 0);
}

TEST_F(SQLiteTransactionTest, ARollbackBySQLiteItselfIsNotRepeated) {
    {
        SQLiteTransaction transaction(*database);
        // SQLite counts this ROLLBACK itself; leaving the scope must not run a second one, so the
        // total stays 1.
        database->exec("ROLLBACK");
    }
    EXPECT_EQ(rollbacks, 1);
}

}  // namespace
