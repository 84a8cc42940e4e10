/*
 * Picks between the internal and external version of one item. Deletions are settled first, then
 * physical time, then a content tie-break. The tie-break orders by payload length, then bytes,
 * then creator site ID, then creator count, so both sites rank a pair alike. The handler gets the
 * pick at once and never an error.
 */
#include "tern/sync/ConflictResolver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tern/Assert.h"

namespace Tern::Sync {

namespace {

// Negative, zero or positive as a is below, equal to or above b.
int compareByContent(const Update& a, const Update& b) {
    // A missing payload counts as length 0, so it ties in size with an empty one.
    const auto& dataA = a.serializedData();
    const auto& dataB = b.serializedData();
    const std::size_t sizeA = dataA ? dataA->length() : 0;
    const std::size_t sizeB = dataB ? dataB->length() : 0;
    if (sizeA != sizeB) {
        return sizeA < sizeB ? -1 : 1;
    }
    if (sizeA > 0) {
        // Sizes are equal here, so one memcmp over sizeA bytes covers both; at size 0 neither
        // payload is read.
        if (const int bytes = std::memcmp(dataA->bytes(), dataB->bytes(), sizeA); bytes != 0) {
            return bytes;
        }
    }
    const auto& creatorA = a.creatorTime();
    const auto& creatorB = b.creatorTime();
    if (const int ids = creatorA.siteID().compare(creatorB.siteID()); ids != 0) {
        return ids;
    }
    if (creatorA.count() != creatorB.count()) {
        return creatorA.count() < creatorB.count() ? -1 : 1;
    }
    return 0;
}

}  // namespace

PickOverridingUpdate ConflictResolver::breakTie(const Update& internal, const Update& external) {
    // Example: a 3-byte internal against a 5-byte external payload compares -1, giving PickNew;
    // the same version compares 0, giving PickOld.
    return compareByContent(internal, external) < 0 ? PickNew : PickOld;
}

void ConflictResolver::pickUpdate(const Update& internal, const Update& external,
                                  Async::CompletionHandler<PickOverridingUpdate> handler) {
    TERN_ASSERT(handler && "Completion handler must be defined.",
                "Sync/UpdateMerger/ConflictResolver");
    PickOverridingUpdate pick;
    const auto internalTime = static_cast<std::int64_t>(internal.physicalTime());
    const auto externalTime = static_cast<std::int64_t>(external.physicalTime());
    // Two deletions take the tie-break so that both sites keep the same one.
    if (internal.isTombstone() && external.isTombstone()) {
        // Keeping each side's own deletion would leave the sites with different versions whose
        // different pasts decide later merges differently.
        pick = breakTie(internal, external);
    } else if (internal.isTombstone()) {
        pick = PickOld;
    } else if (external.isTombstone()) {
        pick = PickNew;
    } else if (internalTime != externalTime) {
        // Example: internal at 100 and external at 120 gives PickNew, the external version.
        pick = internalTime > externalTime ? PickOld : PickNew;
    } else {
        pick = breakTie(internal, external);
    }
    handler(nullptr, pick);
}

}  // namespace Tern::Sync
