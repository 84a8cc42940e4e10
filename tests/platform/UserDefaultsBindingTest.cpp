/*
 * Tests UserDefaultsBinding, which ties one defaults key to a setter callback. Construction calls
 * the setter with the current value at once. Every store to the key calls it again, even when the
 * converted value is unchanged. propertyChanged writes back to the key without echoing to its own
 * setter. A negated form inverts both directions, integer and string bindings convert, and a
 * binding stops when destroyed or unbound but keeps working after a move.
 */
#include "platform/UserDefaultsBinding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Quillbox::PropertyListValue;
using Quillbox::UserDefaults;
using Quillbox::UserDefaultsBinding;

TEST(UserDefaultsBindingTest, BoolPropertyFollowsTheKeyAndWritesIt) {
    UserDefaults defaults;
    defaults.registerDefaults({{"StripTextFormats", PropertyListValue(true)}});
    std::vector<bool> set;
    UserDefaultsBinding<bool> binding(defaults, "StripTextFormats",
                                      [&](bool value) { set.push_back(value); });
    EXPECT_EQ(set, std::vector<bool>{true}) << "the current value at once";

    defaults.setBool(false, "StripTextFormats");
    // false and integer 0 have the same truth, yet the setter runs again, so setters must tolerate
    // repeated identical values.
    defaults.setInteger(0, "StripTextFormats");  // another type, same truth: set again
    EXPECT_EQ(set, (std::vector<bool>{true, false, false}));

    binding.propertyChanged(true);
    EXPECT_EQ(defaults.objectForKey("StripTextFormats"), PropertyListValue(true));
    EXPECT_EQ(set.size(), 3u) << "its own write is not echoed back";
}

// An observer resets any true store to false inside the notification. The binding must hand its
// setter the value finally stored, so uppercase, set true beforehand, ends false.
TEST(UserDefaultsBindingTest, AStoreThatAnotherObserverUndoesReachesTheProperty) {
    UserDefaults defaults;
    bool uppercase = false;
    UserDefaultsBinding<bool> binding(defaults, "MakeUppercase",
                                      [&](bool value) { uppercase = value; });
    auto veto = defaults.addObserver("MakeUppercase", [&](const PropertyListValue& value) {
        if (value.toBool()) {
            defaults.setBool(false, "MakeUppercase");
        }
    });
    uppercase = true;
    binding.propertyChanged(true);
    EXPECT_FALSE(defaults.boolForKey("MakeUppercase"));
    EXPECT_FALSE(uppercase);
}

TEST(UserDefaultsBindingTest, NegatedBindingHoldsTheOppositeOfTheKey) {
    UserDefaults defaults;
    std::vector<bool> recording;
    auto binding = UserDefaultsBinding<bool>::negated(
        defaults, "StopRecordingNewClippings", [&](bool value) { recording.push_back(value); });
    // An absent key reads as false, and the negated binding passes true.
    EXPECT_EQ(recording, std::vector<bool>{true}) << "an absent key reads as NO";

    defaults.setBool(true, "StopRecordingNewClippings");
    defaults.removeObjectForKey("StopRecordingNewClippings");
    // The three calls are the initial true, false after storing true, and true again once removal
    // makes the key read as NO.
    EXPECT_EQ(recording, (std::vector<bool>{true, false, true}));

    // Each write stores the opposite of the property: false stores true and true stores false.
    // Neither write reaches the setter.
    binding.propertyChanged(false);
    EXPECT_EQ(defaults.objectForKey("StopRecordingNewClippings"), PropertyListValue(true));
    binding.propertyChanged(true);
    EXPECT_EQ(defaults.objectForKey("StopRecordingNewClippings"), PropertyListValue(false));
    EXPECT_EQ(recording.size(), 3u);
}

TEST(UserDefaultsBindingTest, IntegerAndStringProperties) {
    UserDefaults defaults;
    defaults.registerDefaults({{"NumberUnstarredItemsToKeep", PropertyListValue(1000)}});
    std::int64_t limit = 0;
    std::string prefix = "unset";
    UserDefaultsBinding<std::int64_t> limitBinding(defaults, "NumberUnstarredItemsToKeep",
                                                   [&](std::int64_t value) { limit = value; });
    UserDefaultsBinding<std::string> prefixBinding(
        defaults, "PrependTextPrefix", [&](const std::string& value) { prefix = value; });
    EXPECT_EQ(limit, 1000);
    // The prefix was "unset" before binding, so an absent string key must actively set an empty
    // string.
    EXPECT_EQ(prefix, "") << "an absent text reads as empty";

    defaults.setString("> ", "PrependTextPrefix");
    defaults.setInteger(50, "NumberUnstarredItemsToKeep");
    EXPECT_EQ(prefix, "> ");
    EXPECT_EQ(limit, 50);

    limitBinding.propertyChanged(20);
    prefixBinding.propertyChanged("\t");
    EXPECT_EQ(defaults.objectForKey("NumberUnstarredItemsToKeep"), PropertyListValue(20));
    EXPECT_EQ(defaults.objectForKey("PrependTextPrefix"), PropertyListValue("\t"));
}

// The binding is built, moved into a default-constructed one, and the original destroyed. The
// count of 2 is the constructor call plus the later store, so destroying the moved-from binding
// did not end the observation. After unbind neither direction works. A binding destroyed at scope
// end gets only its constructor call, bringing calls to 3.
TEST(UserDefaultsBindingTest, EndsWhenDestroyedOrUnboundAndSurvivesAMove) {
    UserDefaults defaults;
    int calls = 0;
    UserDefaultsBinding<bool> moved;
    {
        UserDefaultsBinding<bool> original(defaults, "Key", [&](bool) { ++calls; });
        moved = std::move(original);
    }
    defaults.setBool(true, "Key");
    EXPECT_EQ(calls, 2);
    moved.propertyChanged(false);
    EXPECT_FALSE(defaults.boolForKey("Key"));

    moved.unbind();
    EXPECT_FALSE(moved.isBound());
    defaults.setBool(true, "Key");
    moved.propertyChanged(false);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(defaults.boolForKey("Key"));

    {
        UserDefaultsBinding<bool> scoped(defaults, "Key", [&](bool) { ++calls; });
    }
    defaults.setBool(false, "Key");
    EXPECT_EQ(calls, 3);
}

}  // namespace
