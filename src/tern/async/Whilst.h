// Asynchronous loops: run a body again and again while a test says so.
//
// The body gets a next-step callback and calls it exactly once, synchronously or later; an error
// ends the loop and goes to the handler, as does an error of an asynchronous test. The loop ends
// with success when the test answers false. Steps that finish synchronously are taken in a loop,
// not by recursion, so a million of them run in constant stack. An exception thrown by the test or
// the body ends the loop with that exception as the handler's error; that step's callback is then
// ignored should it still be called. The loop keeps itself alive
// until it has finished or until nothing holds one of its callbacks any more (a body that never
// calls its callback ends the loop silently). Single-threaded, like every task.
#pragma once

#include <functional>

#include "tern/async/Completion.h"

namespace Tern::Async {

using SyncTest = std::function<bool()>;
using TestCallback = std::function<void(ErrorPtr, bool more)>;
using AsyncTest = std::function<void(TestCallback)>;
using LoopBody = std::function<void(Completion next)>;

void whilst(SyncTest test, LoopBody body, Completion handler);
void whilst(AsyncTest test, LoopBody body, Completion handler);

// Loops until the body reports an error or stops calling its callback.
void whilstTrue(LoopBody body, Completion handler);

}  // namespace Tern::Async
