// Helpers for tests of the site-based engine: payloads from text, and the results of operations
// whose handlers the SQLite log calls before returning.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "tern/Error.h"
#include "tern/data/ByteBuffer.h"
#include "tern/sync/Update.h"
#include "tern/sync/UpdateLog.h"

namespace TernTest {

inline std::shared_ptr<const Tern::Bytes> payload(std::string_view text) {
    return std::make_shared<Tern::ByteBuffer>(text.data(), text.size());
}

inline std::string textOf(const std::shared_ptr<const Tern::Bytes>& bytes) {
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->length())
                 : std::string("(none)");
}

// Calls `start` with a completion and returns the error's message ("" for success), failing the
// test when the completion was not called before `start` returned.
template <typename Start>
std::string completionMessage(Start&& start) {
    bool called = false;
    std::string message;
    start([&](Tern::ErrorPtr error) {
        EXPECT_FALSE(called) << "completion called twice";
        called = true;
        message = error ? error->message() : "";
    });
    EXPECT_TRUE(called) << "completion not called";
    return message;
}

// The update a lookup hands over; nullptr when none. Fails the test on an error.
template <typename Start>
std::unique_ptr<Tern::Sync::Update> foundUpdate(Start&& start) {
    std::unique_ptr<Tern::Sync::Update> result;
    start([&](Tern::ErrorPtr error, std::unique_ptr<Tern::Sync::Update> update) {
        EXPECT_FALSE(error) << error->message();
        result = std::move(update);
    });
    return result;
}

inline Tern::VectorClock clockOf(Tern::Sync::UpdateLog& log) {
    Tern::VectorClock result;
    log.vectorClock([&](Tern::ErrorPtr error, Tern::VectorClock clock) {
        EXPECT_FALSE(error) << error->message();
        result = std::move(clock);
    });
    return result;
}

// The creator times of a creator's updates in count order, as "S:1 S:2 ".
inline std::string creatorTimes(Tern::Sync::UpdateLog& log, const std::string& creatorID) {
    std::string text;
    auto query = log.updatesBySiteSince(creatorID, 0, 0);
    query->fetchEachUpdate(
        [&](Tern::ErrorPtr, std::unique_ptr<Tern::Sync::Update> update,
            Tern::Async::Completion next) {
            text += (update->type() == Tern::Sync::Update::BHUpdate ? "bh" : "") +
                    update->creatorTime().siteID() + ":" +
                    std::to_string(update->creatorTime().count()) + " ";
            next(nullptr);
        },
        [](Tern::ErrorPtr error) { EXPECT_FALSE(error) << error->message(); });
    return text;
}

}  // namespace TernTest
