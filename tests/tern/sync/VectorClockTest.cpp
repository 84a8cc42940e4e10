/*
 * Tests VectorClock. Comparison gives one of four orders, and a site missing from a clock counts
 * as zero. Merge takes the higher counter per site and adds no zero entries from the other clock.
 * The text forms list sites in order, fromString parses strictly, and entries read and write like
 * a map. The helpers turn orders into names for readable failures and give the expected result
 * with the operands swapped.
 */
#include "tern/sync/VectorClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tern/Error.h"

namespace {

using Tern::ClockOrder;
using Tern::VectorClock;

// The largest counter checks that comparison copes with the top of the range.
constexpr std::uint64_t maxCounter = std::numeric_limits<std::uint64_t>::max();

const char* nameOf(ClockOrder order) {
    switch (order) {
        case ClockOrder::Before:
            return "before";
        case ClockOrder::After:
            return "after";
        case ClockOrder::Equal:
            return "equal";
        case ClockOrder::Concurrent:
            return "concurrent";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Swapping the operands flips Before and After; Equal and Concurrent stay as they are.
ClockOrder mirrored(ClockOrder order) {
    switch (order) {
        case ClockOrder::Before:
            return ClockOrder::After;
        case ClockOrder::After:
            return ClockOrder::Before;
        default:
            return order;
    }
}

TEST(VectorClockTest, CompareAnswersBeforeAfterEqualOrConcurrent) {
    struct Case {
        VectorClock a;
        VectorClock b;
        ClockOrder expected;
    };
    // Absent sites count as zero, so {} equals {S:0} and {A:3,B:0} equals {A:3}. In the last case
    // the zeros cancel and only M differs, 2 against 1, which gives After.
    const std::vector<Case> cases = {
        {{}, {}, ClockOrder::Equal},
        {{}, {{"S", 0}}, ClockOrder::Equal},
        {{}, {{"S", 1}}, ClockOrder::Before},
        {{{"A", 1}, {"B", 2}}, {{"A", 2}, {"B", 1}}, ClockOrder::Concurrent},
        {{{"A", 1}}, {{"A", 1}, {"B", 1}}, ClockOrder::Before},
        {{{"A", 3}, {"B", 0}}, {{"A", 3}}, ClockOrder::Equal},
        {{{"A", 2}}, {{"B", 2}}, ClockOrder::Concurrent},
        {{{"A", 5}, {"B", 2}}, {{"A", 5}, {"B", 2}}, ClockOrder::Equal},
        {{{"A", maxCounter}}, {{"A", 1}}, ClockOrder::After},
        // Sites that only one clock has, before, between and after the shared ones.
        {{{"A", 1}, {"C", 1}}, {{"A", 1}, {"B", 1}}, ClockOrder::Concurrent},
        {{{"B", 1}, {"D", 2}},
         {{"A", 1}, {"B", 1}, {"C", 4}, {"D", 2}, {"E", 1}},
         ClockOrder::Before},
        {{{"A", 0}, {"M", 2}, {"Z", 0}}, {{"B", 0}, {"M", 1}}, ClockOrder::After},
    };
    // Each case is checked in both directions and through the three predicates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.description() + " vs " + c.b.description());
        EXPECT_STREQ(nameOf(c.a.compare(c.b)), nameOf(c.expected));
        EXPECT_STREQ(nameOf(c.b.compare(c.a)), nameOf(mirrored(c.expected)));
        EXPECT_EQ(c.a.isBefore(c.b), c.expected == ClockOrder::Before);
        EXPECT_EQ(c.a.isAfter(c.b), c.expected == ClockOrder::After);
        EXPECT_EQ(c.a.isEqual(c.b), c.expected == ClockOrder::Equal);
    }
}

// In the third case, {B:1} merged with {A:0,C:3} gives [B:1,C:3]: A:0 is not added. In the fifth
// case, M keeps 1 because the incoming M:0 is lower.
TEST(VectorClockTest, MergeTakesTheHigherCounterOfEverySiteAndSkipsZeros) {
    struct Case {
        VectorClock into;
        VectorClock from;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"A", 5}, {"B", 2}}, {{"A", 1}}, "[A:5,B:2]"},
        {{{"A", 1}}, {{"A", 5}, {"B", 2}}, "[A:5,B:2]"},
        {{{"B", 1}}, {{"A", 0}, {"C", 3}}, "[B:1,C:3]"},
        {{}, {{"X", 3}, {"A", 10}}, "[A:10,X:3]"},
        {{{"M", 1}}, {{"A", 1}, {"M", 0}, {"Z", 2}}, "[A:1,M:1,Z:2]"},
        {{{"A", 1}, {"C", 1}, {"E", 1}},
         {{"B", 2}, {"C", 2}, {"D", 2}, {"F", 2}},
         "[A:1,B:2,C:2,D:2,E:1,F:2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.into.description() + " merge " + c.from.description());
        VectorClock merged = c.into;
        merged.merge(c.from);
        EXPECT_EQ(merged.description(), c.expected);
        // Merging yields an upper bound of both inputs, so it is never before either of them.
        EXPECT_FALSE(merged.isBefore(c.from));
        EXPECT_FALSE(merged.isBefore(c.into));
    }
}

TEST(VectorClockTest, TextFormsListTheEntriesInSiteIDOrder) {
    const VectorClock clock{{"X", 3}, {"A", 10}};
    // The serialized form is site and counter pairs separated by single spaces, sorted by site,
    // with no brackets; an empty clock gives an empty string.
    EXPECT_EQ(clock.serialized(), "A 10 X 3");
    EXPECT_EQ(clock.description(), "[A:10,X:3]");
    EXPECT_EQ(VectorClock().serialized(), "");
    EXPECT_EQ(VectorClock().description(), "[]");
}

TEST(VectorClockTest, FromStringReadsWellFormedText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Leading zeros are accepted ("007" reads as 7), the largest 64-bit value fits, and an
    // explicit zero entry such as "A 0" is kept, unlike in merge.
    const std::vector<Case> cases = {
        {"", "[]"},
        {"A 10 X 3", "[A:10,X:3]"},
        {"X 3 A 10", "[A:10,X:3]"},
        {"A 0", "[A:0]"},
        {"A 007", "[A:7]"},
        {"A 18446744073709551615", "[A:18446744073709551615]"},
        {"5B0B7E28-6B0C-4E4B-9F49-6A2B1B4D8C11 2", "[5B0B7E28-6B0C-4E4B-9F49-6A2B1B4D8C11:2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const std::unique_ptr<VectorClock> clock = VectorClock::fromString(c.text);
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->description(), c.expected);
        // Parsing the serialized text gives the same clock back.
        EXPECT_EQ(VectorClock::fromString(clock->serialized())->description(), c.expected);
    }
}

// The text arrives from other machines: anything that serialized() cannot have written is refused.
TEST(VectorClockTest, FromStringRefusesMalformedText) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The error message cuts a long site ID to its first 80 characters followed by "...".
    const std::string longSite(100, 'S');
    // Offsets count from the start of the text: in "A  1" the empty token sits at offset 2,
    // between the two spaces. A newline is not a separator, so "1\nB" is read as one counter. 2^64
    // is the first value refused as too large.
    const std::vector<Case> cases = {
        {"A", "site 'A' has no counter"},
        {"A 1 B", "site 'B' has no counter"},
        {"A x", "counter 'x' of site 'A' is not a decimal number"},
        {"A -1", "counter '-1' of site 'A' is not a decimal number"},
        {"A +1", "counter '+1' of site 'A' is not a decimal number"},
        {"A 1x", "counter '1x' of site 'A' is not a decimal number"},
        {"A 1\nB 2", "counter '1\nB' of site 'A' is not a decimal number"},
        {"A 18446744073709551616",
         "counter '18446744073709551616' of site 'A' is larger than 18446744073709551615"},
        {"A 99999999999999999999999",
         "counter '99999999999999999999999' of site 'A' is larger than 18446744073709551615"},
        {"A  1", "empty token at offset 2 (entries are separated by single spaces)"},
        {" A 1", "empty token at offset 0 (entries are separated by single spaces)"},
        {"A 1 ", "empty token at offset 4 (entries are separated by single spaces)"},
        {"A 1  B 2", "empty token at offset 4 (entries are separated by single spaces)"},
        {"A 1 B 2 A 3", "site 'A' appears more than once"},
        {longSite, "site '" + std::string(80, 'S') + "...' has no counter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        try {
            VectorClock::fromString(c.text);
            // Returning without throwing counts as a failure.
            ADD_FAILURE() << "accepted";
        } catch (const Tern::Error& error) {
            EXPECT_EQ(error.message(), "Invalid vector clock text: " + c.message);
            // Every refusal is reported as a Core error.
            EXPECT_EQ(error.code(), Tern::Error::Core);
        }
    }
}

TEST(VectorClockTest, EntriesReadAndWriteLikeAMapInSiteIDOrder) {
    // M is listed twice; the clock keeps 4, the later and higher of the two values.
    VectorClock clock{{"M", 1}, {"B", 1}, {"M", 4}};
    EXPECT_EQ(clock.description(), "[B:1,M:4]");
    EXPECT_EQ(clock.counter("M"), 4u);
    // Reading an absent site gives 0 without adding it, as contains("Q") shows.
    EXPECT_EQ(clock.counter("Q"), 0u);
    EXPECT_FALSE(clock.contains("Q"));
    // operator[] inserts a missing site at 0, so Q ends at 1.
    clock["Q"] += 1;
    // Inserting through operator[] alone leaves an explicit A:0 entry, which description lists.
    clock["A"];
    clock.set("B", 9);
    EXPECT_EQ(clock.description(), "[A:0,B:9,M:4,Q:1]");
    // erase reports whether an entry was there to remove.
    EXPECT_TRUE(clock.erase("M"));
    EXPECT_FALSE(clock.erase("M"));
    EXPECT_EQ(clock.find("M"), clock.end());
    ASSERT_NE(clock.find("Q"), clock.end());
    EXPECT_EQ(clock.find("Q")->second, 1u);
    EXPECT_EQ(clock.size(), 3u);
    std::string sites;
    // Iteration follows site ID order, giving "ABQ".
    for (const auto& [site, counter] : clock) {
        sites += site;
    }
    EXPECT_EQ(sites, "ABQ");
    clock.clear();
    EXPECT_TRUE(clock.empty());
}

}  // namespace
