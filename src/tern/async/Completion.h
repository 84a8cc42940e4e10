// Completion handlers: what every asynchronous operation of the common core calls exactly once when
// it has finished. The first argument is an owned error, empty on success; further arguments are
// owned results. A handler may itself be empty; an operation that finds it empty discards its
// error. Handlers may be called synchronously (inside the call that started the operation) or
// later, and every user of them must allow both.
#pragma once

#include <functional>

#include "tern/Error.h"

namespace Tern::Async {

template <typename... Results>
using CompletionHandler = std::function<void(ErrorPtr, Results...)>;

// The handler of an operation that has no result besides success or failure.
using Completion = CompletionHandler<>;

}  // namespace Tern::Async
