#include "tern/sync/BHUpdateMerger.h"

#include <gtest/gtest.h>

#include <optional>

#include "tern/sync/SiteImp.h"
#include "tern/sync/SiteTestFixture.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::SiteImp;
using Tern::Sync::Update;
using TernTest::payload;

// The receiver's version of item G: logged by creator X at `count` with full clock `clock`
// (through a base-history update before it); live with `data`, or deleted when data is null.
struct Internal {
    std::uint64_t count;
    VectorClock clock;
    std::uint64_t time;
    const char* data;
};

// An incoming version of G from creator Y, carrying the full clock the fetcher derived.
Update external(VectorClock clock, std::uint64_t time, const char* data) {
    const std::uint64_t count = clock.counter("Y");
    return Update(Update::DataUpdate, "", "G", "Y", count, std::move(clock), time,
                  data ? payload(data) : nullptr);
}

class UpdateMergerTest : public TernTest::SiteTestFixture {
  protected:
    // Builds the receiver (with user data or as a remote log), merges, closes it and reads back
    // its log; returns the merge's error message.
    std::string merge(bool local, const std::optional<Internal>& internal, const Update& update) {
        std::unique_ptr<Tern::Sync::UserData> userData;
        if (local) {
            userData = std::make_unique<Tern::Sync::InMemUserData>(objects);
        }
        auto log = openLog("receiver.db");
        if (internal) {
            std::string localID;
            std::shared_ptr<const Tern::Bytes> stored;
            if (internal->data && local) {
                localID = objects->add(payload(internal->data));
            } else if (internal->data) {
                stored = payload(internal->data);
            }
            VectorClock base = internal->clock;
            base.set("X", internal->count - 1);
            log->insertUpdate(
                Update(Update::BHUpdate, "", "", "X", internal->count - 1, base, 0, nullptr),
                [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
            log->insertUpdate(Update(Update::DataUpdate, localID, "G", "X", internal->count, {},
                                     internal->time, stored),
                              [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
            log->setVectorClock(internal->clock, [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
        }
        std::string message;
        {
            SiteImp imp(std::move(userData), std::move(log),
                        std::make_unique<Tern::Sync::InMemSiteInfo>("R"), environment());
            message = TernTest::completionMessage([&](auto done) {
                imp.merger().mergeExternalUpdate(std::make_unique<Update>(update), done);
            });
        }
        reopened = openLog("receiver.db");
        return message;
    }

    // The logged version of G as "creator:count local=ID", and the objects as "ID=payload ".
    std::string loggedG() {
        auto found =
            TernTest::foundUpdate([&](auto done) { reopened->dataUpdateWithGlobalID("G", done); });
        if (!found) {
            return "(none)";
        }
        return found->creatorTime().siteID() + ":" + std::to_string(found->creatorTime().count()) +
               " local=" + found->localDataID() +
               " data=" + TernTest::textOf(found->serializedData());
    }

    std::string objectsText() {
        std::string text;
        for (const auto& [id, data] : objects->payloads()) {
            text += id + "=" + TernTest::textOf(data) + " ";
        }
        return text;
    }

    std::shared_ptr<Objects> objects = newObjects();
    std::unique_ptr<Tern::Sync::SQLiteUpdateLog> reopened;
};

TEST_F(UpdateMergerTest, DecisionsOnTheLocalSite) {
    struct Case {
        const char* name;
        std::optional<Internal> internal;
        Update incoming;
        const char* decision;  // the trace from the arrow on
        const char* logged;
        const char* objects;
    };
    const std::vector<Case> cases = {
        {"new item", std::nullopt, external({{"Y", 1}}, 5, "K:new"), "-> ADD\n",
         "Y:1 local=L1 data=(none)", "L1=K:new "},
        {"new deletion", std::nullopt, external({{"Y", 1}}, 5, nullptr), "-> ADD\n",
         "Y:1 local= data=(none)", ""},
        {"later version", Internal{2, {{"X", 2}}, 5, "K:old"},
         external({{"X", 2}, {"Y", 1}}, 1, "K:new"), "-> OVERRIDE\n", "Y:1 local=L1 data=(none)",
         "L1=K:new "},
        {"later deletion", Internal{2, {{"X", 2}}, 5, "K:old"},
         external({{"X", 2}, {"Y", 1}}, 1, nullptr), "-> OVERRIDE\n", "Y:1 local= data=(none)", ""},
        {"revival of a deleted item", Internal{2, {{"X", 2}}, 5, nullptr},
         external({{"X", 2}, {"Y", 1}}, 1, "K:new"), "-> OVERRIDE\n", "Y:1 local=L1 data=(none)",
         "L1=K:new "},
        {"older version", Internal{2, {{"X", 2}, {"Y", 1}}, 5, "K:old"},
         external({{"Y", 1}}, 9, "K:new"), "-> IGNORE\n", "X:2 local=L1 data=(none)", "L1=K:old "},
        {"concurrent, external later", Internal{2, {{"X", 2}}, 100, "K:old"},
         external({{"Y", 1}}, 200, "K:new"), "-> CONFLICT: Pick new\n", "Y:1 local=L1 data=(none)",
         "L1=K:new "},
        {"concurrent, internal later", Internal{2, {{"X", 2}}, 200, "K:old"},
         external({{"Y", 1}}, 100, "K:new"), "-> CONFLICT: Pick old\n", "X:2 local=L1 data=(none)",
         "L1=K:old "},
        {"concurrent, internal deleted", Internal{2, {{"X", 2}}, 100, nullptr},
         external({{"Y", 1}}, 200, "K:new"), "-> CONFLICT: Pick old\n", "X:2 local= data=(none)",
         ""},
        {"concurrent, equal times and payloads", Internal{2, {{"X", 2}}, 100, "K:same"},
         external({{"Y", 1}}, 100, "K:same"), "-> CONFLICT: Pick new\n", "Y:1 local=L1 data=(none)",
         "L1=K:same "},
        // The local log holds no payload: the tie is broken on the serialized local version, as
        // the other side, which holds both payloads, breaks it.
        {"concurrent, equal times, local payload larger", Internal{2, {{"X", 2}}, 100, "K:b"},
         external({{"Y", 1}}, 100, "K:a"), "-> CONFLICT: Pick old\n", "X:2 local=L1 data=(none)",
         "L1=K:b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.file("receiver.db"));
        objects = newObjects();
        trace.clear();
        EXPECT_EQ(merge(true, c.internal, c.incoming), "");
        EXPECT_EQ(trace.substr(trace.find("-> ")), c.decision);
        EXPECT_EQ(trace.find("\t\tvs. (none) ") != std::string::npos, !c.internal);
        EXPECT_EQ(loggedG(), c.logged);
        EXPECT_EQ(objectsText(), c.objects);
        // Whatever the decision, the receiver's clock now covers the incoming version.
        EXPECT_FALSE(TernTest::clockOf(*reopened).isBefore(c.incoming.effectiveVectorClock()));
        EXPECT_NE(TernTest::clockOf(*reopened).compare(c.incoming.effectiveVectorClock()),
                  Tern::ClockOrder::Concurrent);
    }
}

// A merge that created the object but crashed before its log row was written is offered again:
// the object is found by its content key, not made twice.
TEST_F(UpdateMergerTest, AMergeRepeatedAfterACrashFindsTheObjectItMade) {
    objects->add(payload("K:new"));
    EXPECT_EQ(merge(true, std::nullopt, external({{"Y", 1}}, 5, "K:new")), "");
    EXPECT_EQ(objectsText(), "L1=K:new ");
    EXPECT_EQ(loggedG(), "Y:1 local=L1 data=(none)");
}

TEST_F(UpdateMergerTest, ARemoteLogOnlyReplacesTheLoggedVersionAndKeepsItsPayload) {
    EXPECT_EQ(merge(false, Internal{2, {{"X", 2}}, 100, "K:old"},
                    external({{"X", 2}, {"Y", 1}}, 1, "K:new")),
              "");
    EXPECT_EQ(loggedG(), "Y:1 local= data=K:new");
    EXPECT_EQ(objectsText(), "");
}

TEST_F(UpdateMergerTest, BaseHistoryIsAddedAndUnknownTypesAreSkipped) {
    const Update base(Update::BHUpdate, "", "", "Y", 3, {{"Y", 3}, {"Z", 1}}, 0, nullptr);
    EXPECT_EQ(merge(true, std::nullopt, base), "");
    EXPECT_EQ(trace, "\tMerge " + base.description() + "\n");
    EXPECT_EQ(TernTest::creatorTimes(*reopened, "Y"), "bhY:3 ");

    reopened.reset();
    trace.clear();
    const Update unknown(static_cast<Update::Type>(7), "", "G", "Y", 4, {}, 0, payload("?"));
    EXPECT_EQ(merge(true, std::nullopt, unknown), "");
    EXPECT_EQ(trace.rfind("\tSkip update of unknown type 7: ", 0), 0u);
    EXPECT_EQ(TernTest::creatorTimes(*reopened, "Y"), "bhY:3 ");
    EXPECT_EQ(TernTest::clockOf(*reopened).counter("Y"), 4u);
}

}  // namespace
