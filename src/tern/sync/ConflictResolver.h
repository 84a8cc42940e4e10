// ConflictResolver: decides between two concurrent versions of one data item, the internal one (in
// the receiver's log) and the external one (arriving from the sender). The first rule that
// applies wins:
//   1. two deletions: breakTie; 2. an internal deletion stays; 3. an external deletion wins (a
//   deletion beats a concurrent edit); 4. the later physical time wins; 5. equal times: breakTie.
// Every site must pick the same winner for the same pair, whichever side of it is internal, or
// the sites diverge. Stateless; any thread.
#pragma once

#include "tern/async/Completion.h"
#include "tern/sync/Update.h"

namespace Tern::Sync {

enum PickOverridingUpdate : int {
    PickOld = 0,
    PickNew = 1,
};

class ConflictResolver {
  public:
    virtual ~ConflictResolver() = default;

    // Both versions must carry their payloads when live: on the local site, whose log does not
    // keep them, the caller serializes the internal version first.
    virtual void pickUpdate(const Update& internal, const Update& external,
                            Async::CompletionHandler<PickOverridingUpdate> handler);

    // The tie-break of versions with equal physical times, symmetric so that both sides of a
    // conflict agree: the larger payload wins, then the byte-wise larger payload, then the larger
    // creator ID, then the larger creator count; the same version keeps the old one.
    static PickOverridingUpdate breakTie(const Update& internal, const Update& external);
};

}  // namespace Tern::Sync
