/*
 * Tests SQLiteStatement binding, stepping and error messages on an in-memory table t holding rows
 * (1,'one'), (2,'two') and (3,'three'). The column0 helper runs a query through execute() with a
 * row handler and collects column 0 as int64. The cases show that a new bind resets a statement
 * that already ran or stopped partway, that bound values persist across runs, and that text, blob,
 * integer, real and NULL keep their types. They also show when copied and referenced bindings read
 * the caller's buffer, and that nextRow() and execute() leave the statement idle once the rows run
 * out.
 */
#include "tern/sqlite/SQLiteStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteCursor.h"

namespace {

using Tern::SQLite;
using Tern::SQLiteRow;
using Tern::SQLiteStatement;
using TernTest::errorMessageOf;

class SQLiteStatementTest : public testing::Test {
  protected:
    SQLiteStatementTest() {
        database->exec(
            "CREATE TABLE t(a INTEGER, b); INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, "
            "'three')");
    }

    std::vector<std::int64_t> column0(const std::string& sql) {
        std::vector<std::int64_t> values;
        database->prepare(sql)->execute(
            [&](const SQLiteRow& row, bool&) { values.push_back(row.int64(0)); });
        return values;
    }

    std::unique_ptr<SQLite> database = SQLite::open(":memory:");
};

TEST_F(SQLiteStatementTest, BindingAfterAnExecutionResetsSoOnlyTheNewValuesAreSeen) {
    auto insert = database->prepare("INSERT INTO t(a) VALUES (?)");
    insert->bindInt64(1, 10);
    insert->execute();
    // Binding after the first execute() resets the statement, so the second run inserts 20 rather
    // than repeating 10.
    insert->bindInt64(1, 20);
    insert->execute();
    EXPECT_EQ(column0("SELECT a FROM t WHERE a >= 10 ORDER BY a"),
              (std::vector<std::int64_t>{10, 20}));
}

TEST_F(SQLiteStatementTest, BindingInTheMiddleOfTheRowsStartsAgainWithTheNewValue) {
    auto select = database->prepare("SELECT a FROM t WHERE a >= ? ORDER BY a");
    select->bindInt64(1, 1);
    // The statement is now partway through its rows; the new bind resets it, so execute() starts
    // over with a >= 3 and sees only 3, not 2 and 3.
    ASSERT_EQ(select->nextRow()->int64(0), 1);
    select->bindInt64(1, 3);
    std::vector<std::int64_t> values;
    select->execute([&](const SQLiteRow& row, bool&) { values.push_back(row.int64(0)); });
    EXPECT_EQ(values, (std::vector<std::int64_t>{3}));
}

TEST_F(SQLiteStatementTest, ExecutingAgainKeepsTheBoundValues) {
    auto insert = database->prepare("INSERT INTO t(a) VALUES (?)");
    insert->bindInt64(1, 7);
    insert->execute();
    // There is no new bind, so the second execute() reuses 7 and two rows with 7 exist.
    insert->execute();
    EXPECT_EQ(column0("SELECT a FROM t WHERE a = 7"), (std::vector<std::int64_t>{7, 7}));
}

TEST_F(SQLiteStatementTest, UpdateWithoutMatchingRowSucceedsWithNoChanges) {
    auto update = database->prepare("UPDATE t SET b = 'x' WHERE a = ?");
    update->bindInt64(1, 99);
    update->execute();
    // changes() counts the rows touched by this statement's last run: 0 for a = 99, then 1 for the
    // single row with a = 2.
    EXPECT_EQ(update->changes(), 0);
    update->bindInt64(1, 2);
    update->execute();
    EXPECT_EQ(update->changes(), 1);
}

TEST_F(SQLiteStatementTest, SelectWithoutHandlerFails) {
    auto select = database->prepare("SELECT a FROM t");
    // Without a handler, execute() treats a returned row as an error, here SQLite's text for
    // SQLITE_ROW, and the statement is reset afterwards so it is not busy.
    EXPECT_EQ(errorMessageOf([&] { select->execute(); }),
              "Can't execute SQLite statement 'SELECT a FROM t': another row available");
    EXPECT_EQ(sqlite3_stmt_busy(select->handle()), 0);
}

TEST_F(SQLiteStatementTest, StepFailuresNameTheStatementAndSQLitesMessage) {
    database->exec("CREATE TABLE u(a UNIQUE); INSERT INTO u VALUES (1)");
    auto insert = database->prepare("INSERT INTO u VALUES (1)");
    EXPECT_EQ(errorMessageOf([&] { insert->execute(); }),
              "Can't execute SQLite statement 'INSERT INTO u VALUES (1)': UNIQUE constraint "
              "failed: u.a");
    // nextRow() reports the same failure with its own prefix, naming the step rather than the
    // execution.
    EXPECT_EQ(errorMessageOf([&] { insert->nextRow(); }),
              "Can't do next step of SQLite statement 'INSERT INTO u VALUES (1)': UNIQUE "
              "constraint failed: u.a");
}

TEST_F(SQLiteStatementTest, BindFailuresDescribeTheValue) {
    auto insert = database->prepare("INSERT INTO t VALUES (?, ?)");
    // Every index here (0, -1 or 3, with only two parameters) is out of range, so each message
    // ends with SQLite's SQLITE_RANGE text.
    const std::string suffix = " in SQLite statement 'INSERT INTO t VALUES (?, ?)': " +
                               std::string(sqlite3_errstr(SQLITE_RANGE));
    const unsigned char bytes[5] = {};
    const struct {
        std::function<void()> bind;
        std::string message;
    } cases[] = {
        {[&] { insert->bindText(3, "it's"); }, "Can't bind 'it's' to parameter 3" + suffix},
        {[&] { insert->bindBlob(0, bytes, sizeof bytes); },
         "Can't bind blob of 5 bytes to parameter 0" + suffix},
        {[&] { insert->bindInt64(3, -9000000000); },
         "Can't bind -9000000000 to parameter 3" + suffix},
        {[&] { insert->bindDouble(3, 1.5); }, "Can't bind 1.5 to parameter 3" + suffix},
        {[&] { insert->bindNull(-1); }, "Can't bind NULL to parameter -1" + suffix},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorMessageOf(c.bind), c.message);
    }
}

TEST_F(SQLiteStatementTest, ValuesRoundTripWithTheirTypes) {
    database->exec("CREATE TABLE v(t, b, i, r, n)");
    auto insert = database->prepare("INSERT INTO v VALUES (?, ?, ?, ?, ?)");
    // The explicit length 9 keeps the embedded NUL and the bytes after it as part of the text.
    const std::string text("caf\xc3\xa9\0end", 9);
    const std::uint8_t bytes[] = {0, 1, 255};
    insert->bindText(1, text);
    insert->bindBlob(2, bytes, sizeof bytes);
    insert->bindInt64(3, INT64_MIN);
    insert->bindDouble(4, -0.25);
    insert->bindNull(5);
    insert->execute();

    auto select = database->prepare("SELECT * FROM v");
    auto row = select->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->columnCount(), 5);
    EXPECT_EQ(row->text(0), text);
    // The text read back is NUL-terminated one past its length.
    EXPECT_EQ(row->text(0)->data()[text.size()], '\0');
    EXPECT_EQ(std::vector<std::uint8_t>(row->blob(1).begin(), row->blob(1).end()),
              std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_EQ(row->int64(2), INT64_MIN);
    EXPECT_EQ(row->doubleValue(3), -0.25);
    EXPECT_TRUE(row->isNull(4));
    EXPECT_FALSE(row->isNull(0));
    // For a NULL column, text() gives nullopt, blob() an empty range and int64() 0.
    EXPECT_EQ(row->text(4), std::nullopt);
    EXPECT_TRUE(row->blob(4).empty());
    EXPECT_EQ(row->int64(4), 0);
    EXPECT_FALSE(select->nextRow());
}

// A null pointer makes SQLite bind NULL; an empty value must stay an empty value.
TEST_F(SQLiteStatementTest, EmptyTextAndBlobAreNotNull) {
    // ?2 reuses the second parameter, so length() measures the empty blob and gives 0.
    auto select = database->prepare("SELECT typeof(?), typeof(?), length(?2)");
    select->bindText(1, std::string_view());
    // Both bindings must give typed empty values, "text" and "blob", even from a default
    // string_view and a null blob pointer with size 0.
    select->bindBlob(2, nullptr, 0);
    auto row = select->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), "text");
    EXPECT_EQ(row->text(1), "blob");
    EXPECT_EQ(row->int64(2), 0);
}

TEST_F(SQLiteStatementTest, CopiedValuesDoNotDependOnTheCallersBuffer) {
    auto select = database->prepare("SELECT ?, ?");
    std::string text = "before";
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    select->bindText(1, text);
    select->bindBlob(2, bytes.data(), bytes.size());
    // In the default binding mode, changing the caller's buffers after binding does not reach the
    // statement.
    text.assign("AFTER!");
    bytes.assign({9, 9, 9});
    auto row = select->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), "before");
    EXPECT_EQ(row->blob(1)[0], 1);
}

TEST_F(SQLiteStatementTest, ReferencedValuesAreReadWhenTheStatementRuns) {
    auto select = database->prepare("SELECT ?");
    std::string text = "before";
    // A referenced binding reads the caller's text when the statement runs, so the text must
    // outlive the step; here the change made after binding is what is returned.
    select->bindText(1, text, SQLiteStatement::Binding::Referenced);
    text.assign("AFTER!");
    auto row = select->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), "AFTER!");
}

TEST_F(SQLiteStatementTest, SQLGivesTheStatementText) {
    EXPECT_EQ(database->prepare("SELECT a FROM t")->sql(), "SELECT a FROM t");
}

TEST_F(SQLiteStatementTest, NextRowWalksAllRowsAndThenStartsAgain) {
    auto select = database->prepare("SELECT a FROM t ORDER BY a");
    // The second pass shows that nextRow() returning nothing leaves the statement ready for a
    // fresh run.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::int64_t> values;
        while (auto row = select->nextRow()) {
            values.push_back(row->int64(0));
        }
        EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2, 3}));
        EXPECT_EQ(sqlite3_stmt_busy(select->handle()), 0);
    }
}

TEST_F(SQLiteStatementTest, CursorStartsAtTheFirstRow) {
    auto select = database->prepare("SELECT a FROM t ORDER BY a");
    ASSERT_EQ(select->nextRow()->int64(0), 1);
    // Although nextRow() already read row 1, the cursor yields 1 first.
    Tern::SQLiteCursor cursor(*select);
    auto row = cursor.next();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->int64(0), 1);
}

TEST_F(SQLiteStatementTest, ExecuteStopsWhenTheHandlerSaysSo) {
    auto select = database->prepare("SELECT a FROM t ORDER BY a");
    std::vector<std::int64_t> values;
    select->execute([&](const SQLiteRow& row, bool& stop) {
        values.push_back(row.int64(0));
        // Setting stop on the row with 2 ends the execution before row 3 is read.
        stop = row.int64(0) == 2;
    });
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2}));
}

TEST(SQLiteRowTest, RowWithoutStatementIsAnInternalError) {
    // A row made from a null statement trips an assertion, so the test expects the process to die
    // with that message.
    EXPECT_DEATH(SQLiteRow(nullptr),
                 "Assertion failed: \\(statement\\), function SQLiteRow, file "
                 "Data/Store/DB/SQLite/SQLiteRow, line");
}

}  // namespace
