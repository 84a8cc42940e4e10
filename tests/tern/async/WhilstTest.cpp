/*
 * Checks whilst and whilstTrue, loops that call an asynchronous body until a test gives false or
 * an error arrives, then call a final handler. The test comes in two forms: a plain function
 * returning bool, and one that reports through a TestCallback with an error and a bool. Outcome
 * counts handler calls and keeps the result, so each test can check that the handler ran exactly
 * once, or not at all. The tests cover a test that is false at once, errors from the body or the
 * test, bodies that complete later, exceptions and completions after them, a dropped callback, and
 * constant stack over a million synchronous steps.
 */
#include "tern/async/Whilst.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Tern::Async::Completion;
using Tern::Async::TestCallback;
using Tern::Async::whilst;
using Tern::Async::whilstTrue;

// What a loop's handler received: nothing yet, or "ok" or the error message.
struct Outcome {
    // A finished loop should leave calls at 1; result stays empty until the handler runs.
    int calls = 0;
    std::string result;

    Completion handler() {
        // The handler captures this, so the Outcome must outlive the loop.
        return [this](Tern::ErrorPtr error) {
            ++calls;
            result = error ? error->message() : "ok";
        };
    }
};

TEST(WhilstTest, ATestThatIsFalseAtOnceSucceedsWithoutRunningTheBody) {
    Outcome outcome;
    int bodies = 0;
    // The test is checked before the first body, so a false test calls the handler with ok and the
    // body never runs.
    whilst([] { return false; }, [&](Completion next) { ++bodies, next(nullptr); },
           outcome.handler());
    EXPECT_EQ(bodies, 0);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, "ok");
}

TEST(WhilstTest, LoopsUntilTheTestFailsOrAnErrorArrives) {
    struct Case {
        const char* name;
        int failingBody;  // 0: none
        // The number of test calls that pass before the next one reports an error; nullopt means
        // none fails.
        std::optional<int> failingTest;
        int expectedBodies;
        std::string expectedResult;
    };
    const std::vector<Case> cases = {
        {"test ends the loop", 0, std::nullopt, 5, "ok"},
        {"body error", 3, std::nullopt, 3, "body failed"},
        {"test error", 0, 2, 2, "test failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        int tests = 0;
        int bodies = 0;
        whilst(
            [&](TestCallback callback) {
                ++tests;
                // With failingTest 2, the third test call fails after two bodies have run, which
                // is why expectedBodies is 2.
                if (c.failingTest && tests == *c.failingTest + 1) {
                    // The error ends the loop even though the bool passed with it is true.
                    callback(Tern::makeError("test failed"), true);
                } else {
                    // Without an error the loop goes on while bodies is under 5, so the first case
                    // runs five bodies.
                    callback(nullptr, bodies < 5);
                }
            },
            [&](Completion next) {
                ++bodies;
                // With failingBody 3, the third body's error ends the loop at once, with no
                // further body.
                next(bodies == c.failingBody ? Tern::makeError("body failed") : nullptr);
            },
            outcome.handler());
        EXPECT_EQ(bodies, c.expectedBodies);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, c.expectedResult);
    }
}

TEST(WhilstTest, ContinuesWhenTheBodyCompletesLater) {
    Outcome outcome;
    Completion pending;
    int bodies = 0;
    whilst([&] { return bodies < 3; },
           [&](Completion next) {
               ++bodies;
               // Next is kept instead of called, so the loop waits between bodies.
               pending = std::move(next);
           },
           outcome.handler());
    // Each step checks that exactly step bodies ran and the handler has not, then resumes; after
    // the third resume the test is false.
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(bodies, step);
        EXPECT_EQ(outcome.calls, 0);
        // pending is emptied before the call, because calling next runs the next body, which
        // assigns a new completion to pending.
        Completion next = std::move(pending);
        next(nullptr);
    }
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, "ok");
}

TEST(WhilstTest, WhilstTrueEndsOnlyWithAnError) {
    Outcome outcome;
    int bodies = 0;
    // whilstTrue has no test, so only the body's "stop" error on its fourth call ends the loop.
    whilstTrue([&](Completion next) { next(++bodies == 4 ? Tern::makeError("stop") : nullptr); },
               outcome.handler());
    EXPECT_EQ(bodies, 4);
    EXPECT_EQ(outcome.result, "stop");
}

TEST(WhilstTest, AnExceptionFromTheTestOrTheBodyEndsTheLoopWithAnError) {
    Outcome fromBody;
    // A std::exception from the body gets the "Unexpected exception: " prefix, while a Tern::Error
    // from the test keeps its own message.
    whilstTrue([](Completion) { throw std::runtime_error("body threw"); }, fromBody.handler());
    EXPECT_EQ(fromBody.calls, 1);
    EXPECT_EQ(fromBody.result, "Unexpected exception: body threw");

    Outcome fromTest;
    whilst([]() -> bool { throw Tern::Error("test threw"); },
           [](Completion next) { next(nullptr); }, fromTest.handler());
    EXPECT_EQ(fromTest.calls, 1);
    EXPECT_EQ(fromTest.result, "test threw");
}

TEST(WhilstTest, ANextStepArrivingAfterTheBodyThrewIsIgnored) {
    Outcome outcome;
    Completion later;
    whilstTrue(
        [&](Completion next) {
            later = std::move(next);
            throw std::runtime_error("half done");
        },
        outcome.handler());
    testing::internal::CaptureStderr();
    // Calling the kept next after the body threw prints a notice and does not call the handler a
    // second time.
    later(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "A loop step completed after it had thrown; ignoring the result\n");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, "Unexpected exception: half done");
}

// A body that drops its callback ends the loop; nothing is called and nothing leaks.
TEST(WhilstTest, ABodyThatNeverCallsNextEndsTheLoopSilently) {
    Outcome outcome;
    int bodies = 0;
    // The body neither calls nor keeps next, so the loop stops there without calling the handler.
    whilstTrue([&](Completion) { ++bodies; }, outcome.handler());
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(outcome.calls, 0);
}

// Both forms of the test, a million synchronous steps each: the stack must not grow with them.
TEST(WhilstTest, AMillionSynchronousStepsRunInConstantStack) {
    constexpr int steps = 1'000'000;
    // The same body runs under the bool test and under the callback test.
    for (const bool asyncTest : {false, true}) {
        SCOPED_TRACE(asyncTest ? "asynchronous test" : "synchronous test");
        int bodies = 0;
        std::uintptr_t firstFrame = 0;
        std::uintptr_t deepestFrame = UINTPTR_MAX;
        auto body = [&](Completion next) {
            // The body's frame address is tracked; a loop that nested a call per step would push
            // it lower each step.
            const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            if (firstFrame == 0) {
                firstFrame = frame;
            }
            deepestFrame = std::min(deepestFrame, frame);
            ++bodies;
            next(nullptr);
        };
        Outcome outcome;
        if (asyncTest) {
            whilst([&](TestCallback callback) { callback(nullptr, bodies < steps); }, body,
                   outcome.handler());
        } else {
            whilst([&] { return bodies < steps; }, body, outcome.handler());
        }
        EXPECT_EQ(bodies, steps);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, "ok");
        // The frames over a million steps must stay within 1024 bytes of the first one.
        EXPECT_LT(firstFrame - deepestFrame, 1024u);
    }
}

}  // namespace
