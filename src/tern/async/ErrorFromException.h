// Turns the exception being handled into a completion-handler error, so that no exception crosses
// an asynchronous boundary. Call it only inside a catch block.
#pragma once

#include "tern/Error.h"

namespace Tern::Async {

// A Tern::Error keeps its message and code; any other exception becomes a core error whose message
// says what was thrown.
ErrorPtr errorFromCurrentException();

}  // namespace Tern::Async
