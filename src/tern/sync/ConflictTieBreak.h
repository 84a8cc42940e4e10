// The tie-break of the change-log engine's conflicts: when two concurrent versions of one item
// carry the same physical time, every site must pick the same one, whichever of the two it holds
// itself. So the versions are compared on what both sides can see: the payload's size, then its
// bytes, then the creator ID; the greater wins. A deletion counts as an empty payload.
#pragma once

#include <string>

#include "tern/data/Bytes.h"

namespace Tern::Sync {

// Whether the remote version wins the tie. Payloads may be null (deletions).
bool remoteWinsTie(const Bytes* localPayload, const std::string& localCreatorID,
                   const Bytes* remotePayload, const std::string& remoteCreatorID);

}  // namespace Tern::Sync
