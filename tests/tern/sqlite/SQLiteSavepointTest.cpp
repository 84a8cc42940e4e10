/*
 * Tests SQLiteSavepoint scopes on an in-memory database whose child table has a deferred foreign
 * key to parent, so a commit can fail at its very end. The fixture counts real commits through
 * SQLite's commit hook and reads whether a transaction is open from the autocommit flag. The cases
 * check that the outermost scope acts as a transaction, that a scope left without release() undoes
 * only its own changes, and that released inner scopes still fall with their outer scope. They
 * also check nesting inside a SQLiteTransaction, a failed outermost commit, and a ROLLBACK run
 * directly.
 */
#include "tern/sqlite/SQLiteSavepoint.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace {

using Tern::SQLite;
using Tern::SQLiteSavepoint;
using Tern::SQLiteTransaction;
using TernTest::errorMessageOf;

class SQLiteSavepointTest : public testing::Test {
  protected:
    SQLiteSavepointTest() {
        // Foreign keys must be switched on for each connection, and DEFERRABLE INITIALLY DEFERRED
        // moves the child check to COMMIT, which the failed-commit test relies on.
        database->exec(
            "PRAGMA foreign_keys = ON; CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE "
            "child(parent REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
        // The hook gets this fixture as its argument; countCommit returns 0 so that SQLite goes on
        // with each commit instead of turning it into a rollback.
        sqlite3_commit_hook(database->handle(), &SQLiteSavepointTest::countCommit, this);
    }

    // The ids of `parent`, in order, as one text.
    std::string parents() {
        std::string ids;
        database->prepare("SELECT id FROM parent ORDER BY id")
            ->execute([&](const Tern::SQLiteRow& row, bool&) {
                // Each id is followed by a space, so ids 1 and 4 give "1 4 " and an empty table
                // gives an empty text.
                ids += std::to_string(row.int64(0)) + " ";
            });
        return ids;
    }

    void insertParent(int id) {
        database->exec("INSERT INTO parent VALUES (" + std::to_string(id) + ")");
    }

    // SQLite is in autocommit mode outside any open transaction, so a result of 0 means one is
    // open.
    bool inTransaction() { return sqlite3_get_autocommit(database->handle()) == 0; }

    std::unique_ptr<SQLite> database = SQLite::open(":memory:");
    int commits = 0;

  private:
    static int countCommit(void* test) {
        ++static_cast<SQLiteSavepointTest*>(test)->commits;
        return 0;
    }
};

TEST_F(SQLiteSavepointTest, OutermostScopeIsATransaction) {
    {
        SQLiteSavepoint scope(*database);
        EXPECT_TRUE(scope.isOutermost());
        insertParent(1);
    }
    // Leaving the outermost scope without release() rolls back the whole transaction, so the
    // insert of 1 is gone.
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(parents(), "");

    {
        SQLiteSavepoint scope(*database);
        insertParent(2);
        scope.release();
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(parents(), "2 ");
    // Only the released second scope committed; the unreleased first scope added no commit.
    EXPECT_EQ(commits, 1);
}

TEST_F(SQLiteSavepointTest, AFailedInnerScopeUndoesOnlyItsOwnChanges) {
    {
        SQLiteSavepoint outer(*database);
        insertParent(1);
        // innermost is released into inner, but the exception leaves inner without release, so 2
        // and 3 are both undone while 1 stays in outer.
        EXPECT_THROW(
            {
                SQLiteSavepoint inner(*database);
                EXPECT_FALSE(inner.isOutermost());
                insertParent(2);
                {
                    SQLiteSavepoint innermost(*database);
                    insertParent(3);
                    innermost.release();
                }
                throw std::runtime_error("step failed");
            },
            std::runtime_error);
        // The failed inner scope did not end the outer transaction.
        EXPECT_TRUE(inTransaction());
        {
            SQLiteSavepoint sibling(*database);
            insertParent(4);
            sibling.release();
        }
        // Releasing scopes that are not outermost commits nothing; only outer.release() below is
        // counted.
        EXPECT_EQ(commits, 0);
        outer.release();
    }
    EXPECT_EQ(parents(), "1 4 ");
    EXPECT_EQ(commits, 1);
}

TEST_F(SQLiteSavepointTest, ReleasedInnerScopeIsUndoneWithItsOuterScope) {
    {
        SQLiteSavepoint outer(*database);
        {
            SQLiteSavepoint inner(*database);
            insertParent(1);
            inner.release();
        }
    }
    // Releasing inner only merged its insert into outer, and outer left unreleased undoes it.
    EXPECT_EQ(parents(), "");
    EXPECT_FALSE(inTransaction());
}

TEST_F(SQLiteSavepointTest, NestsInsideATransaction) {
    {
        SQLiteTransaction transaction(*database);
        insertParent(1);
        {
            SQLiteSavepoint scope(*database);
            // The open SQLiteTransaction makes this scope inner, so leaving it unreleased undoes 2
            // but keeps 1 for the commit.
            EXPECT_FALSE(scope.isOutermost());
            insertParent(2);
        }
        transaction.commit();
    }
    EXPECT_EQ(parents(), "1 ");
}

TEST_F(SQLiteSavepointTest, FailedCommitOfTheOutermostScopeRollsBackAndThrows) {
    {
        SQLiteSavepoint scope(*database);
        database->exec("INSERT INTO parent VALUES (1); INSERT INTO child VALUES (2)");
        // Child row 2 has no parent 2, so the deferred check fails at COMMIT.
        EXPECT_EQ(errorMessageOf([&] { scope.release(); }),
                  "Can't execute SQLite statements 'COMMIT': FOREIGN KEY constraint failed");
        // After the failed commit no transaction remains, and leaving the scope below must not
        // fail.
        EXPECT_FALSE(inTransaction());
    }
    EXPECT_EQ(parents(), "");
}

TEST_F(SQLiteSavepointTest, ARollbackBySQLiteItselfIsNotRepeated) {
    SQLiteSavepoint outer(*database);
    {
        SQLiteSavepoint inner(*database);
        // This ROLLBACK ends the transaction and every savepoint under both scopes before either
        // scope is left.
        database->exec("ROLLBACK");
    }
    // Nothing may be left for the outer scope to undo either, and no statement may fail.
    EXPECT_FALSE(inTransaction());
}

}  // namespace
