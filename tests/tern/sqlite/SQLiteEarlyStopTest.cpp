// A statement abandoned in the middle of its rows keeps a read transaction open, and with it the
// write-ahead log can never be checkpointed back into the database. Each way of stopping early
// must leave the statement reset.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteCursor.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace {

using Tern::SQLite;
using Tern::SQLiteRow;
using Tern::SQLiteStatement;

struct EarlyStop {
    const char* name;
    std::function<void(SQLiteStatement&)> readSomeRows;
    bool leavesReadOpen = false;
};

void PrintTo(const EarlyStop& stop, std::ostream* out) {
    *out << stop.name;
}

class SQLiteEarlyStopTest : public testing::TestWithParam<EarlyStop> {
  protected:
    SQLiteEarlyStopTest() {
        reader->exec(
            "PRAGMA journal_mode = WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3)");
        writer->setBusyTimeout(std::chrono::milliseconds(0));
    }

    // True when a full checkpoint after another connection's write had to give up because a
    // reader still needed the old pages.
    bool writeThenCheckpointIsBlocked() {
        writer->exec("INSERT INTO t VALUES (4)");
        auto checkpoint = writer->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
        auto row = checkpoint->nextRow();
        EXPECT_TRUE(row);
        return row && row->int64(0) != 0;
    }

    TernTest::TemporaryFolder folder;
    std::unique_ptr<SQLite> reader = SQLite::open(folder.file("store.db"));
    std::unique_ptr<SQLite> writer = SQLite::open(folder.file("store.db"));
};

TEST_P(SQLiteEarlyStopTest, LeavesNoReadTransactionOpen) {
    auto select = reader->prepare("SELECT a FROM t");
    GetParam().readSomeRows(*select);
    EXPECT_EQ(sqlite3_stmt_busy(select->handle()) != 0, GetParam().leavesReadOpen);
    EXPECT_EQ(writeThenCheckpointIsBlocked(), GetParam().leavesReadOpen);
}

const EarlyStop kEarlyStops[] = {
    {"ExecuteStoppedByTheHandler",
     [](SQLiteStatement& statement) {
         statement.execute([](const SQLiteRow&, bool& stop) { stop = true; });
     }},
    {"ExecuteWhoseHandlerThrows",
     [](SQLiteStatement& statement) {
         EXPECT_THROW(statement.execute([](const SQLiteRow&, bool&) {
             throw std::runtime_error("handler failed");
         }),
                      std::runtime_error);
     }},
    {"CursorLeftAfterOneRow",
     [](SQLiteStatement& statement) {
         Tern::SQLiteCursor cursor(statement);
         EXPECT_TRUE(cursor.next());
     }},
    {"NextRowThenReset",
     [](SQLiteStatement& statement) {
         EXPECT_TRUE(statement.nextRow());
         statement.reset();
     }},
    {"NextRowToTheEnd",
     [](SQLiteStatement& statement) {
         while (statement.nextRow()) {
         }
     }},
    // The contract's other side: a caller that walks away from nextRow keeps the read open.
    {"NextRowAbandoned", [](SQLiteStatement& statement) { EXPECT_TRUE(statement.nextRow()); },
     true},
};

INSTANTIATE_TEST_SUITE_P(Ways, SQLiteEarlyStopTest, testing::ValuesIn(kEarlyStops),
                         [](const testing::TestParamInfo<EarlyStop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
