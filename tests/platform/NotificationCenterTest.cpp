/*
 * Checks NotificationCenter, which calls observers registered for a name and an optional sender
 * object when a matching notification is posted. addObserver returns a connection, held here in
 * boost::signals2 scoped_connection objects, that removes the observer when it is disconnected or
 * destroyed. The tests fix the delivery order and show what happens when observers are removed or
 * added during a delivery. They also cover nested posts from inside an observer and connections
 * that outlive the center.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Quillbox::Notification;
using Quillbox::NotificationCenter;
using Quillbox::PropertyListValue;

TEST(NotificationCenterTest, DeliversByNameAndSenderInTheOrderObserversWereAdded) {
    NotificationCenter center;
    int controller = 0;
    int otherController = 0;
    std::vector<std::string> calls;
    // A null sender matches posts from any object, including posts with no object.
    auto anySender = center.addObserver(
        "shortcutMapEntryInserted", nullptr, [&](const Notification& notification) {
            calls.push_back("any " + *notification.userInfo.at("rawShortcut").toString());
        });
    // Given a sender, the observer receives only posts whose object is that same pointer.
    auto fromController = center.addObserver("shortcutMapEntryInserted", &controller,
                                             [&](const Notification& notification) {
                                                 EXPECT_EQ(notification.object, &controller);
                                                 calls.push_back("controller");
                                             });
    auto otherName = center.addObserver("shortcutMapEntryRemoved", nullptr,
                                        [&](const Notification&) { calls.push_back("removed"); });

    center.post("shortcutMapEntryInserted", &controller,
                {{"rawShortcut", PropertyListValue("KCM:(18,768)")}});
    center.post("shortcutMapEntryInserted", &otherController,
                {{"rawShortcut", PropertyListValue("a")}});
    center.post("shortcutMapEntryInserted", nullptr, {{"rawShortcut", PropertyListValue("b")}});
    center.post("Unobserved");

    // The controller's post reaches both observers in the order they were added; posts from
    // another object or from none reach only the any-sender observer, and the other names reach
    // nobody.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"any KCM:(18,768)", "controller", "any a", "any b"}));
}

TEST(NotificationCenterTest, ObserversRemovedDuringADeliveryAreNotCalledAfterwards) {
    NotificationCenter center;
    std::vector<std::string> calls;
    boost::signals2::scoped_connection second;
    // Holding the connection behind a pointer lets the observer destroy its own connection while
    // it runs.
    auto self = std::make_unique<boost::signals2::scoped_connection>();
    *self = center.addObserver("Name", nullptr, [&](const Notification&) {
        calls.push_back("self");
        self.reset();
    });
    auto first = center.addObserver("Name", nullptr, [&](const Notification&) {
        calls.push_back("first");
        second.disconnect();
    });
    second = center.addObserver("Name", nullptr,
                                [&](const Notification&) { calls.push_back("second"); });

    center.post("Name");
    center.post("Name");
    // On the first post, "self" runs and removes itself, then "first" disconnects "second" before
    // its turn, so "second" never runs; the second post reaches only "first".
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "first", "first"}));
}

TEST(NotificationCenterTest, ObserversAddedDuringADeliveryGetOnlyLaterOnes) {
    NotificationCenter center;
    std::vector<std::string> calls;
    std::vector<boost::signals2::scoped_connection> added;
    auto adder = center.addObserver("Name", nullptr, [&](const Notification&) {
        calls.push_back("adder");
        added.push_back(center.addObserver("Name", nullptr,
                                           [&](const Notification&) { calls.push_back("added"); }));
    });
    center.post("Name");
    // An observer added during a delivery is not called for that same post.
    EXPECT_EQ(calls, std::vector<std::string>{"adder"});
    // The added connection stays alive in the vector, so once the adder is gone the next post
    // reaches only the observer it added.
    adder.disconnect();
    center.post("Name");
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "added"}));
}

TEST(NotificationCenterTest, ObserversMayPostAndConnectionsMayOutliveTheCenter) {
    auto center = std::make_unique<NotificationCenter>();
    std::vector<std::string> calls;
    auto before =
        center->addObserver("BeforeChangingSelectionIndexes", nullptr, [&](const Notification&) {
            calls.push_back("before");
            // The nested post is delivered synchronously, so "after" is recorded before the outer
            // post returns.
            center->post("AfterChangingSelectionIndexes");
        });
    auto after = center->addObserver("AfterChangingSelectionIndexes", nullptr,
                                     [&](const Notification&) { calls.push_back("after"); });
    center->post("BeforeChangingSelectionIndexes");
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));

    // Disconnecting after the center is destroyed must still work, and the remaining connection
    // reports itself disconnected.
    center.reset();
    before.disconnect();
    EXPECT_FALSE(after.connected());
}

}  // namespace
