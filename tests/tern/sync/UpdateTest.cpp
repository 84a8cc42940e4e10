/*
 * Unit tests for `Update`, a log entry with a type, local and global IDs, creator time, stored
 * clock, physical time and payload. The tests check that a tombstone is a data update with neither
 * a local ID nor a payload. They check that the effective clock falls back to the creator time
 * when no clock is stored. They also check the defaults constructors leave, which fields `isEqual`
 * compares, the `description` format and `happenedBefore`. Most are table-driven, with
 * `SCOPED_TRACE` naming the failing case.
 */
#include "tern/sync/Update.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tern/data/ByteBuffer.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::Update;

std::shared_ptr<const Tern::Bytes> bytes(const std::string& text) {
    // Every call makes a new buffer, so two equal texts never share one and `isEqual` must compare
    // bytes, not pointers.
    return std::make_shared<Tern::ByteBuffer>(text.data(), text.size());
}

TEST(UpdateTest, ATombstoneIsADataUpdateWithNeitherLocalIDNorData) {
    struct Case {
        const char* name;
        Update update;
        bool tombstone;
    };
    const std::vector<Case> cases = {
        {"no local ID, no data", Update("", "G"), true},
        {"local ID, no data", Update("L", "G"), false},
        {"data, no local ID", Update(Update::DataUpdate, "", "G", "S", 1, {}, 0, bytes("payload")),
         false},
        {"base history", Update(Update::BHUpdate), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a data update with neither a local ID nor a payload is a tombstone; a base-history
        // update never is.
        EXPECT_EQ(c.update.isTombstone(), c.tombstone);
    }
}

TEST(UpdateTest, TheEffectiveClockIsTheStoredOneOrElseTheCreatorTime) {
    Update update("L", "G");
    // With no creator and no stored clock, the effective clock is empty. After the creator time
    // S:4 is set it becomes [S:4], and once a clock is stored, that clock is used instead.
    EXPECT_EQ(update.effectiveVectorClock().description(), "[]");
    update.setCreatorTime("S", 4);
    EXPECT_EQ(update.effectiveVectorClock().description(), "[S:4]");
    update.setVectorClock({{"S", 4}, {"T", 2}});
    EXPECT_EQ(update.effectiveVectorClock().description(), "[S:4,T:2]");
}

TEST(UpdateTest, ConstructorsLeaveWhatTheyAreNotGivenEmpty) {
    const Update bh(Update::BHUpdate);
    EXPECT_EQ(bh.type(), Update::BHUpdate);
    EXPECT_EQ(bh.localDataID(), "");
    EXPECT_EQ(bh.globalDataID(), "");
    EXPECT_TRUE(bh.creatorTime().isEmpty());
    EXPECT_TRUE(bh.vectorClock().empty());
    EXPECT_EQ(bh.physicalTime(), 0u);
    EXPECT_FALSE(bh.serializedData());

    // Logs store a missing creator as an empty ID: that is no creator time, not a site "".
    const Update noCreator(Update::DataUpdate, "L", "G", "", 0, {}, 5, nullptr);
    EXPECT_TRUE(noCreator.creatorTime().isEmpty());
    // The empty creator leaves both the clock and the creator fields blank, followed by time 5 and
    // nothing for the absent payload.
    EXPECT_EQ(noCreator.description(), "L:G::5:");
}

TEST(UpdateTest, IsEqualComparesEveryFieldAndThePayloadBytes) {
    const auto make = [] {
        return Update(Update::DataUpdate, "L", "G", "S", 4, {{"S", 4}}, 100, bytes("abc"));
    };
    const Update base = make();
    struct Case {
        const char* name;
        std::function<void(Update&)> change;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same fields, payload in another buffer", [](Update&) {}, true},
        {"zero entry in the clock",
         [](Update& u) {
             // An entry with count zero compares equal to a missing entry.
             u.setVectorClock({{"S", 4}, {"T", 0}});
         },
         true},
        {"local ID", [](Update& u) { u.setLocalDataID("M"); }, false},
        {"global ID",
         [](Update& u) {
             u = Update(Update::DataUpdate, "L", "H", "S", 4, {{"S", 4}}, 100, bytes("abc"));
         },
         false},
        {"type",
         [](Update& u) {
             u = Update(Update::BHUpdate, "L", "G", "S", 4, {{"S", 4}}, 100, bytes("abc"));
         },
         false},
        {"creator time", [](Update& u) { u.setCreatorTime("S", 5); }, false},
        {"clock",
         [](Update& u) {
             u.setVectorClock({{"S", 4}, {"T", 1}});
         },
         false},
        {"physical time", [](Update& u) { u.setPhysicalTime(101); }, false},
        {"payload bytes", [](Update& u) { u.setSerializedData(bytes("abd")); }, false},
        {"payload missing", [](Update& u) { u.setSerializedData(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Update other = make();
        c.change(other);
        EXPECT_EQ(base.isEqual(other), c.equal);
        // Both directions are checked so each case also shows that `isEqual` is symmetric.
        EXPECT_EQ(other.isEqual(base), c.equal);
    }
    Update withoutData = make();
    withoutData.setSerializedData(nullptr);
    Update alsoWithoutData = make();
    alsoWithoutData.setSerializedData(nullptr);
    // Two updates that both lack a payload are equal.
    EXPECT_TRUE(withoutData.isEqual(alsoWithoutData));
}

TEST(UpdateTest, DescriptionListsIDsClocksTimeAndPayloadSize) {
    struct Case {
        Update update;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Update(Update::DataUpdate, "L", "G", "S", 4, {}, 1700000000, bytes(std::string(120, 'x'))),
         "L:G:<S:4>:1700000000:(120 bytes)"},
        {Update(Update::BHUpdate, "", "", "S", 4, {{"T", 2}, {"S", 4}}, 0, nullptr),
         "::[S:4,T:2]<S:4>:0:"},
        {Update("L", "G"), "L:G::0:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.update.description(), c.expected);
    }
}

TEST(UpdateTest, HappenedBeforeFollowsTheEffectiveClocks) {
    const Update first(Update::DataUpdate, "", "G1", "S", 1, {}, 0, nullptr);
    const Update second(Update::DataUpdate, "", "G2", "T", 1, {{"S", 2}, {"T", 1}}, 0, nullptr);
    const Update concurrent(Update::DataUpdate, "", "G3", "U", 1, {}, 0, nullptr);
    // `first` is [S:1] and `second` is [S:2,T:1], so first precedes second. `concurrent` is [U:1],
    // ordered neither way against first. No update happens before itself.
    EXPECT_TRUE(happenedBefore(first, second));
    EXPECT_FALSE(happenedBefore(second, first));
    EXPECT_FALSE(happenedBefore(first, concurrent));
    EXPECT_FALSE(happenedBefore(concurrent, first));
    EXPECT_FALSE(happenedBefore(first, first));
}

}  // namespace
