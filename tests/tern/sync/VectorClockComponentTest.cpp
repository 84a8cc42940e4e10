/*
 * Tests VectorClockComponent, a single site-and-count entry. An empty site ID makes a component
 * empty whatever its count, set replaces the one entry, and comparisons behave as they do between
 * one-entry vector clocks.
 */
#include "tern/sync/VectorClockComponent.h"

#include <gtest/gtest.h>

namespace {

using Tern::VectorClockComponent;

TEST(VectorClockComponentTest, AnEmptyComponentHasNoSiteAndCountZero) {
    const VectorClockComponent empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.siteID(), "");
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_TRUE(empty.vectorClock().empty());
    EXPECT_EQ(empty.description(), "<:0>");
    // A count alone does not make a component non-empty.
    EXPECT_TRUE(VectorClockComponent("", 5).isEmpty());
}

TEST(VectorClockComponentTest, SetReplacesTheEntry) {
    VectorClockComponent component("S", 4);
    EXPECT_EQ(component.description(), "<S:4>");
    EXPECT_EQ(component.vectorClock().description(), "[S:4]");
    component.set("T", 2);
    EXPECT_EQ(component.siteID(), "T");
    EXPECT_EQ(component.count(), 2u);
    EXPECT_EQ(component.vectorClock().description(), "[T:2]");
    // Setting an empty site ID empties the component, even with a nonzero count.
    component.set("", 7);
    EXPECT_TRUE(component.isEmpty());
}

TEST(VectorClockComponentTest, ComparesAsOneEntryClocks) {
    const VectorClockComponent s3("S", 3);
    const VectorClockComponent s4("S", 4);
    const VectorClockComponent t1("T", 1);
    EXPECT_TRUE(s3.isBefore(s4));
    EXPECT_TRUE(s4.isAfter(s3));
    EXPECT_TRUE(s4.isEqual(VectorClockComponent("S", 4)));
    // Different sites are concurrent, so none of the three predicates holds.
    EXPECT_FALSE(s4.isBefore(t1) || s4.isAfter(t1) || s4.isEqual(t1));
    // The empty component acts as an empty clock, which is before any positive count.
    EXPECT_TRUE(VectorClockComponent().isBefore(t1));
}

}  // namespace
