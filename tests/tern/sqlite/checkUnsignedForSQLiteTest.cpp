/*
 * Tests that checkUnsignedForSQLite accepts unsigned values up to INT64_MAX and throws for larger
 * ones, naming the value, its role and the statement. The message gives the signed value the
 * number would turn into: 2^63 becomes -2^63 and UINT64_MAX becomes -1, since the wrap maps x to x
 * - 2^64.
 */
#include "tern/sqlite/checkUnsignedForSQLite.h"

#include <gtest/gtest.h>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace {

TEST(CheckUnsignedForSQLiteTest, AcceptsEverySignedValueAndRejectsLarger) {
    auto database = Tern::SQLite::open(":memory:");
    // The statement only supplies its text for the message; it is never stepped here.
    auto statement = database->prepare("SELECT * FROM sqlite_schema LIMIT ?");
    EXPECT_NO_THROW(Tern::checkUnsignedForSQLite(0, "limit", *statement));
    // 9223372036854775807 is INT64_MAX, the largest value that still fits.
    EXPECT_NO_THROW(Tern::checkUnsignedForSQLite(9223372036854775807u, "limit", *statement));
    EXPECT_EQ(TernTest::errorMessageOf([&] {
                  Tern::checkUnsignedForSQLite(9223372036854775808u, "creatorCount", *statement);
              }),
              "Invalid creatorCount 9223372036854775808 used in SQLite statement 'SELECT * FROM "
              "sqlite_schema LIMIT ?': 9223372036854775808 has been wrapped around to become "
              "-9223372036854775808 because SQLite supports signed but not unsigned 64-bit "
              "integers");
    EXPECT_EQ(TernTest::errorMessageOf(
                  [&] { Tern::checkUnsignedForSQLite(UINT64_MAX, "limit", *statement); }),
              "Invalid limit 18446744073709551615 used in SQLite statement 'SELECT * FROM "
              "sqlite_schema LIMIT ?': 18446744073709551615 has been wrapped around to become -1 "
              "because SQLite supports signed but not unsigned 64-bit integers");
}

}  // namespace
