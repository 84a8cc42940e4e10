/*
 * Checks the order in which ConflictResolver picks between an internal and an external version of
 * one item. A deletion decides first, then the later physical time, then the larger payload size,
 * then the greater bytes, then the larger creator. pick() turns the completion-based pickUpdate
 * into a plain return value. Each case is also run with the two versions swapped, and the verdict
 * must flip.
 */
#include "tern/sync/ConflictResolver.h"

#include <gtest/gtest.h>

#include "tern/sync/SyncTestSupport.h"

namespace {

using Tern::Sync::ConflictResolver;
using Tern::Sync::PickNew;
using Tern::Sync::PickOld;
using Tern::Sync::PickOverridingUpdate;
using Tern::Sync::Update;

// A version as a merge sees it: live versions carry their payloads, deletions nothing.
Update version(const char* creator, std::uint64_t time, const char* data) {
    // Local ID, global ID "G", count 1 and the empty clock are fixed for every version, so a pick
    // can only turn on creator, physical time and payload.
    return Update(Update::DataUpdate, "", "G", creator, 1, {}, time,
                  data ? TernTest::payload(data) : nullptr);
}

PickOverridingUpdate pick(const Update& internal, const Update& external) {
    // If the completion did not run before pickUpdate returned, this starting value would be
    // returned in place of the verdict.
    PickOverridingUpdate result = PickOld;
    ConflictResolver().pickUpdate(internal, external,
                                  [&](Tern::ErrorPtr error, PickOverridingUpdate choice) {
                                      EXPECT_FALSE(error);
                                      result = choice;
                                  });
    return result;
}

TEST(ConflictResolverTest, PicksByDeletionThenTimeThenContent) {
    struct Case {
        const char* name;
        Update internal;
        Update external;
        PickOverridingUpdate expected;
    };
    const std::vector<Case> cases = {
        {"internal deletion stays", version("A", 100, nullptr), version("B", 200, "x"), PickOld},
        {"external deletion wins", version("A", 300, "x"), version("B", 200, nullptr), PickNew},
        {"both deleted: larger creator", version("A", 100, nullptr), version("B", 200, nullptr),
         PickNew},
        {"both deleted: smaller creator", version("B", 100, nullptr), version("A", 200, nullptr),
         PickOld},
        {"later time wins", version("A", 100, "x"), version("B", 200, "x"), PickNew},
        {"earlier time loses", version("A", 200, "x"), version("B", 100, "yy"), PickOld},
        {"equal times: larger payload", version("A", 100, "xy"), version("B", 100, "z"), PickOld},
        {"equal times: smaller payload", version("A", 100, "z"), version("B", 100, "xy"), PickNew},
        {"equal sizes: larger bytes", version("A", 100, "b"), version("B", 100, "a"), PickOld},
        {"equal sizes: smaller bytes", version("A", 100, "a"), version("B", 100, "b"), PickNew},
        {"equal payloads: larger creator", version("A", 100, "a"), version("B", 100, "a"), PickNew},
        {"same version", version("A", 100, "a"), version("A", 100, "a"), PickOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick(c.internal, c.external), c.expected);
        // The other side of the conflict holds the versions the other way round and must keep
        // the same winner.
        if (!c.internal.isEqual(c.external)) {
            // Swapping the sides swaps the meaning of PickOld and PickNew, so the same winner
            // shows up as the other value. For example, "later time wins" gives PickNew with B
            // external and PickOld with B internal. Identical versions are skipped, since either
            // answer keeps the same content.
            EXPECT_NE(pick(c.external, c.internal), c.expected);
        }
    }
}

}  // namespace
