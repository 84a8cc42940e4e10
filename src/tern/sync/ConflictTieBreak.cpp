/*
 * Breaks same-time ties of the change-log engine by payload size, then payload bytes, then creator
 * ID; a null payload counts as empty.
 */
#include "tern/sync/ConflictTieBreak.h"

#include <algorithm>
#include <span>

namespace Tern::Sync {

namespace {

// A null payload becomes an empty span, so a deletion ties in size only with an empty payload.
std::span<const std::uint8_t> bytesOf(const Bytes* payload) {
    return payload != nullptr ? std::span(payload->bytes(), payload->length())
                              : std::span<const std::uint8_t>();
}

}  // namespace

bool remoteWinsTie(const Bytes* localPayload, const std::string& localCreatorID,
                   const Bytes* remotePayload, const std::string& remoteCreatorID) {
    const auto local = bytesOf(localPayload);
    const auto remote = bytesOf(remotePayload);
    if (local.size() != remote.size()) {
        return remote.size() > local.size();
    }
    // Remote is the left operand, so a positive order means the remote bytes are greater.
    const auto order = std::lexicographical_compare_three_way(remote.begin(), remote.end(),
                                                              local.begin(), local.end());
    if (order != 0) {
        return order > 0;
    }
    // Equal payloads and equal creator IDs keep the local version.
    return remoteCreatorID > localCreatorID;
}

}  // namespace Tern::Sync
