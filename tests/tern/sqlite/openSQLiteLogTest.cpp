#include "tern/sqlite/openSQLiteLog.h"

#include <gtest/gtest.h>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace {

using Tern::SQLite;
using Tern::SQLiteLogOptions;
using Tern::SQLiteTransaction;
using TernTest::errorMessageOf;

std::string pragma(SQLite& database, const std::string& name) {
    auto statement = database.prepare("PRAGMA " + name);
    auto row = statement->nextRow();
    std::string value = row && row->text(0) ? std::string(*row->text(0)) : std::string();
    statement->reset();
    return value;
}

TEST(OpenSQLiteLogTest, SetsTheJournalSynchronousModeAndBusyTimeout) {
    struct Case {
        SQLiteLogOptions options;
        const char* synchronous;
        const char* busyTimeout;
    };
    const Case cases[] = {
        {{}, "1", "5000"},
        {{SQLiteLogOptions::Synchronous::Off, std::chrono::milliseconds(250)}, "0", "250"},
    };
    for (const auto& test : cases) {
        TernTest::TemporaryFolder folder;
        const std::string path = folder.file("log.db");
        auto database = Tern::openSQLiteLog(path, test.options);
        EXPECT_EQ(pragma(*database, "journal_mode"), "wal");
        EXPECT_EQ(pragma(*database, "synchronous"), test.synchronous);
        EXPECT_EQ(pragma(*database, "busy_timeout"), test.busyTimeout);
        database->exec("CREATE TABLE t(a); INSERT INTO t VALUES (1)");
        // Closing the log connection first means the reopened connection sees only what the file
        // keeps.
        database.reset();

        // The journal mode is a property of the file: a plain connection finds it again.
        auto reopened = SQLite::open(path);
        EXPECT_EQ(pragma(*reopened, "journal_mode"), "wal");
        EXPECT_EQ(reopened->prepare("SELECT a FROM t")->nextRow()->int64(0), 1);
    }
}

TEST(OpenSQLiteLogTest, RefusesAPathWithoutWriteAheadLog) {
    // An in-memory database cannot use WAL; its journal mode stays 'memory', so the open is
    // refused.
    EXPECT_EQ(errorMessageOf([] { Tern::openSQLiteLog(":memory:"); }),
              "Can't use write-ahead logging for SQLite log at ':memory:': journal mode stays "
              "'memory'");
}

// Two processes sharing a log: an immediate transaction takes the write lock when it begins, so a
// second writer waits (here: fails, without a timeout) at its beginning, while readers go on.
TEST(OpenSQLiteLogTest, ImmediateTransactionsHoldOffOtherWritersButNotReaders) {
    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("log.db");
    SQLiteLogOptions noWait;
    noWait.busyTimeout = std::chrono::milliseconds(0);
    auto first = Tern::openSQLiteLog(path, noWait);
    auto second = Tern::openSQLiteLog(path, noWait);
    first->exec("CREATE TABLE t(a)");

    {
        SQLiteTransaction writing(*first, SQLiteTransaction::Mode::Immediate);
        first->exec("INSERT INTO t VALUES (1)");
        // With no timeout, second fails at once at BEGIN IMMEDIATE while first holds the write
        // lock.
        EXPECT_EQ(errorMessageOf([&] { SQLiteTransaction other(*second); }),
                  "Can't execute SQLite statements 'BEGIN IMMEDIATE': database is locked");
        SQLiteTransaction reading(*second, SQLiteTransaction::Mode::Deferred);
        // The reader does not see first's uncommitted insert, so the count is 0.
        EXPECT_EQ(second->prepare("SELECT count(*) FROM t")->nextRow()->int64(0), 0);
        writing.commit();
    }
    // reading ends before writing, and writing has committed, so second can now take the write
    // lock.
    SQLiteTransaction afterwards(*second, SQLiteTransaction::Mode::Immediate);
    second->exec("INSERT INTO t VALUES (2)");
    afterwards.commit();
    // Both inserts are seen from the first connection: 1 from first and 2 from second.
    EXPECT_EQ(first->prepare("SELECT count(*) FROM t")->nextRow()->int64(0), 2);
}

}  // namespace
