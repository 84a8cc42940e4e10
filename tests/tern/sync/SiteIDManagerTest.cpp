/*
 * These tests cover SiteIDManager over an InMemSiteInfo. Building a manager gives an empty site ID
 * a fresh one with counter zero, and keeps an existing ID and counter. siteIDForClock renews the
 * ID when the clock has fallen behind the stored counter. updateSiteCounter only raises the
 * counter. Fresh IDs come from an injected source when one is given. Each test sets the info's
 * state before constructing the manager, because construction already acts on it.
 */
#include "tern/sync/SiteIDManager.h"

#include <gtest/gtest.h>

#include <regex>

#include "tern/sync/InMemSiteInfo.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::InMemSiteInfo;
using Tern::Sync::SiteIDManager;

// regex_match must match the whole string, so only the bare uppercase 8-4-4-4-12 hex form passes.
bool isSiteID(const std::string& text) {
    static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, form);
}

TEST(SiteIDManagerTest, ASiteWithoutIDGetsANewOneWithCounterZero) {
    InMemSiteInfo info("");
    // The counter is nonzero before construction so the test can show that a new ID resets it to
    // 0.
    info.setSiteCounter(5);
    SiteIDManager manager(info);
    EXPECT_TRUE(isSiteID(info.siteID())) << info.siteID();
    EXPECT_EQ(info.siteCounter(), 0u);
}

TEST(SiteIDManagerTest, AnExistingIDIsKept) {
    InMemSiteInfo info("S");
    info.setSiteCounter(5);
    SiteIDManager manager(info);
    EXPECT_EQ(info.siteID(), "S");
    EXPECT_EQ(info.siteCounter(), 5u);
}

// The stored site ID is kept only while the clock has not fallen behind the counter issued under
// it; otherwise counts already used could be issued again.
TEST(SiteIDManagerTest, SiteIDForClockRenewsTheIDWhenTheClockIsBehind) {
    struct Case {
        const char* name;
        std::uint64_t storedCounter;
        VectorClock clock;
        bool renewed;
    };
    // A clock with no entry for S counts as 0 for it. With nothing issued (counter 0) the ID is
    // kept, but with counter 1 it is renewed because 0 < 1. "clock level" shows that equal is not
    // behind.
    const std::vector<Case> cases = {
        {"clock behind", 7, {{"S", 6}}, true},
        {"clock level", 7, {{"S", 7}}, false},
        {"clock ahead", 7, {{"S", 8}, {"T", 1}}, false},
        {"no entry, nothing issued", 0, {{"T", 3}}, false},
        {"no entry, counts issued", 1, {{"T", 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemSiteInfo info("S");
        info.setSiteCounter(c.storedCounter);
        SiteIDManager manager(info);
        const std::string siteID = manager.siteIDForClock(c.clock);
        // Renewed or not, the returned ID is the one now stored in the info.
        EXPECT_EQ(siteID, info.siteID());
        if (c.renewed) {
            EXPECT_TRUE(isSiteID(siteID)) << siteID;
            EXPECT_EQ(info.siteCounter(), 0u);
        } else {
            EXPECT_EQ(siteID, "S");
            EXPECT_EQ(info.siteCounter(), c.storedCounter);
        }
    }
}

TEST(SiteIDManagerTest, UpdateSiteCounterFollowsTheClockButNeverLowersTheCounter) {
    struct Case {
        VectorClock clock;
        std::uint64_t expected;
    };
    // Starting from 7: S:9 raises it to 9 and S:3 leaves 7. An entry only for T, or an empty
    // clock, also leaves 7, so only the entry under the site's own ID counts.
    const std::vector<Case> cases = {
        {{{"S", 9}}, 9}, {{{"S", 7}}, 7}, {{{"S", 3}}, 7}, {{{"T", 20}}, 7}, {{}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock.description());
        InMemSiteInfo info("S");
        info.setSiteCounter(7);
        SiteIDManager manager(info);
        manager.updateSiteCounter(c.clock);
        EXPECT_EQ(info.siteID(), "S");
        EXPECT_EQ(info.siteCounter(), c.expected);
    }
}

TEST(SiteIDManagerTest, RenewSiteIDStartsAFreshIDAtZero) {
    InMemSiteInfo info("S");
    info.setSiteCounter(12);
    SiteIDManager manager(info);
    manager.renewSiteID();
    const std::string first = info.siteID();
    EXPECT_TRUE(isSiteID(first)) << first;
    EXPECT_EQ(info.siteCounter(), 0u);
    // A second renewal must not repeat the first ID.
    manager.renewSiteID();
    EXPECT_NE(info.siteID(), first);
}

// A seeded run replays only if every fresh site ID comes from the source it was given.
TEST(SiteIDManagerTest, FreshIDsComeFromTheGivenSource) {
    int drawn = 0;
    // Each call draws the next ID, so the number in it counts the draws made so far.
    auto sequence = [&drawn] { return "ID-" + std::to_string(++drawn); };
    InMemSiteInfo info("");
    SiteIDManager manager(info, sequence);
    EXPECT_EQ(info.siteID(), "ID-1");
    // Counter 4 against a clock entry of 2 for ID-1 means the clock is behind, so the next call
    // draws ID-2.
    info.setSiteCounter(4);
    EXPECT_EQ(manager.siteIDForClock({{"ID-1", 2}}), "ID-2");
    manager.renewSiteID();
    EXPECT_EQ(info.siteID(), "ID-3");
}

}  // namespace
