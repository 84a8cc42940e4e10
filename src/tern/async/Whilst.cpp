/*
 * Runs asynchronous while-loops by alternating a test step and a body step on a shared Loop
 * object. Each step's callback records its outcome through deliver(), which stores the next step
 * and error and sets ready_. While a step answers synchronously, drive() takes the next step in
 * its own while-loop. When an answer comes later, deliver() finds drive() idle and restarts it.
 * The callbacks hold shared pointers to the Loop, so it lives as long as any of them, and an
 * exception from the test or body becomes the handler's error.
 */
#include "tern/async/Whilst.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "tern/Assert.h"
#include "tern/async/ErrorFromException.h"

namespace Tern::Async {
namespace {

// One running loop. Every callback handed out carries the number of the step it belongs to and
// delivers the step's outcome; drive() takes the next step in a loop when the outcome arrived
// synchronously, and a callback called later starts drive() again.
class Loop : public std::enable_shared_from_this<Loop> {
  public:
    Loop(AsyncTest test, LoopBody body, Completion handler)
        : test_(std::move(test)), body_(std::move(body)), handler_(std::move(handler)) {}

    void start() {
        next_ = Step::Test;
        ready_ = true;
        drive();
    }

  private:
    enum class Step { Test, Body, Finish };

    void drive() {
        // Holding self keeps the Loop alive through the whole drive, even if the handler or a
        // callback drops the last other reference.
        const std::shared_ptr<Loop> self = shared_from_this();
        // While this is set, a synchronous deliver() only stores the outcome and returns, and the
        // while-loop below takes the next step; this is what keeps the stack flat.
        driving_ = true;
        while (ready_) {
            ready_ = false;
            // Each step gets a new number that its callback carries. deliver() compares it with
            // step_, so a call for an older step is caught: test is step 1, body step 2, and a
            // step-1 callback arriving during step 2 fails the check.
            const std::uint64_t step = ++step_;
            switch (next_) {
                case Step::Test:
                    call(step, [&] {
                        test_([self, step](ErrorPtr error, bool more) {
                            const Step next = error || !more ? Step::Finish : Step::Body;
                            self->deliver(step, next, std::move(error));
                        });
                    });
                    break;
                case Step::Body:
                    call(step, [&] {
                        body_([self, step](ErrorPtr error) {
                            const Step next = error ? Step::Finish : Step::Test;
                            self->deliver(step, next, std::move(error));
                        });
                    });
                    break;
                case Step::Finish: {
                    // The handler is moved out so that it runs at most once. The loop returns
                    // right after the handler, so the handler may release the last callback.
                    driving_ = false;
                    Completion handler = std::move(handler_);
                    if (handler) {
                        handler(std::move(error_));
                    }
                    return;
                }
            }
        }
        // Reached when the current step has not answered yet; its callback, called later, finds
        // driving_ false and starts drive() again.
        driving_ = false;
    }

    template <typename Call>
    void call(std::uint64_t step, const Call& callable) {
        try {
            callable();
        } catch (...) {
            ErrorPtr error = errorFromCurrentException();
            // The exception becomes the step's outcome only if the step has not already delivered
            // one; otherwise the outcome stands and the exception is just reported.
            if (step == step_ && !ready_) {
                // Finish takes a new step number, so a late callback of the throwing step no
                // longer matches step_ and is dropped in deliver() rather than asserting.
                endedByException_ = true;
                deliver(step, Step::Finish, std::move(error));
            } else {
                std::fprintf(stderr, "Exception after a loop step had finished: %s\n",
                             error->message().c_str());
            }
        }
    }

    void deliver(std::uint64_t step, Step next, ErrorPtr error) {
        if (endedByException_ && step != step_) {
            // The step already ended the loop with its exception.
            std::fprintf(stderr,
                         "A loop step completed after it had thrown; ignoring the result\n");
            return;
        }
        // A second call of the same callback fails here, because ready_ is already set or step_
        // has moved on.
        TERN_ASSERT(step == step_ && !ready_ && "A loop callback must be called exactly once",
                    "Async/Whilst");
        next_ = next;
        error_ = std::move(error);
        ready_ = true;
        if (!driving_) {
            drive();
        }
    }

    AsyncTest test_;
    LoopBody body_;
    Completion handler_;
    Step next_ = Step::Test;
    ErrorPtr error_;
    std::uint64_t step_ = 0;
    bool ready_ = false;
    bool driving_ = false;
    bool endedByException_ = false;
};

}  // namespace

void whilst(AsyncTest test, LoopBody body, Completion handler) {
    // The Loop is made shared because drive() and the callbacks use shared_from_this(); this
    // temporary pointer dies after start(), leaving the callbacks' copies to keep it alive.
    std::make_shared<Loop>(std::move(test), std::move(body), std::move(handler))->start();
}

void whilst(SyncTest test, LoopBody body, Completion handler) {
    // A synchronous test answers its callback at once with no error, so its steps always run
    // inside drive()'s loop.
    whilst(
        AsyncTest([test = std::move(test)](TestCallback callback) { callback(nullptr, test()); }),
        std::move(body), std::move(handler));
}

void whilstTrue(LoopBody body, Completion handler) {
    // The test is always true, so only a body error or a body that never calls back ends the loop.
    whilst(SyncTest([] { return true; }), std::move(body), std::move(handler));
}

}  // namespace Tern::Async
