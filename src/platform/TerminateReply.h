// TerminateReply: the application's answer when asked whether it may quit now. Later means the
// application answers once some pending work is done; whoever answered Later must confirm or
// cancel the quit itself.
#pragma once

namespace Quillbox {

enum class TerminateReply {
    Cancel,
    Now,
    Later,
};

}  // namespace Quillbox
