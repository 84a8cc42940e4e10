/*
 * Checks how a sync Change is built and read back, and how description() lays out its fields. Each
 * test builds changes with the two-ID constructor or the full one, then compares accessors or the
 * description string. The expected strings therefore fix the field order and the markers for empty
 * and tombstone fields.
 */
#include "tern/sync/Change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tern/data/ByteBuffer.h"

namespace {

using Tern::Sync::Change;

TEST(ChangeTest, TheShortConstructorMakesALiveDataChangeWithoutTimes) {
    const Change change("L", "G");
    EXPECT_EQ(change.type(), Change::DataChange);
    EXPECT_EQ(change.localDataID(), "L");
    EXPECT_EQ(change.globalDataID(), "G");
    EXPECT_FALSE(change.isTombstone());
    EXPECT_TRUE(change.creatorTime().isEmpty());
    EXPECT_TRUE(change.vectorClock().empty());
    EXPECT_EQ(change.physicalTime(), 0u);
    EXPECT_FALSE(change.serializedData());
}

// With no stored clock, the creator time <S:3> is used as the one-entry clock [S:3]. Once a clock
// is set, it is returned instead, with all its entries.
TEST(ChangeTest, TheEffectiveClockIsTheStoredOneOrElseTheCreatorTime) {
    Change change("L", "G");
    change.setCreatorTime("S", 3);
    EXPECT_EQ(change.effectiveVectorClock().description(), "[S:3]");
    change.setVectorClock({{"S", 3}, {"T", 6}});
    EXPECT_EQ(change.effectiveVectorClock().description(), "[S:3,T:6]");
}

TEST(ChangeTest, DescriptionMarksTombstonesAndListsEveryPart) {
    const auto payload = std::make_shared<Tern::ByteBuffer>("abc", 3);
    struct Case {
        Change change;
        std::string expected;
    };
    // Fields appear as type, creator time in angle brackets, clock in square brackets, physical
    // time, local ID, global ID, TS for a tombstone, then payload size. Empty fields leave bare
    // colons. The clock given as T then S prints as [S:2,T:5].
    const std::vector<Case> cases = {
        {Change(Change::DataChange, "S", 4, {}, 17, "L", "G", false, payload),
         "0:<S:4>::17:L:G::(3 bytes)"},
        {Change(Change::DataChange, "S", 5, {}, 18, "", "G", true, nullptr), "0:<S:5>::18::G:TS:"},
        {Change(Change::BaseHistoryChange, "S", 2, {{"T", 5}, {"S", 2}}, 0, "", "", false, nullptr),
         "1:<S:2>:[S:2,T:5]:0::::"},
        {Change("L", "G"), "0:::0:L:G::"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change.description(), c.expected);
    }
}

TEST(ChangeTest, SettersReplaceTheFields) {
    Change change("L", "G");
    change.setLocalDataID("");
    change.setTombstone(true);
    change.setPhysicalTime(9);
    change.setSerializedData(std::make_shared<Tern::ByteBuffer>("x", 1));
    EXPECT_EQ(change.description(), "0:::9::G:TS:(1 bytes)");
}

}  // namespace
