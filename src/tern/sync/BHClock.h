// BHClock: the clock of the base-history scheme. A data update stores only its creator time
// (S, n); its full clock is the clock of S's nearest base-history update below n, merged with
// {S: n}. Same ownership and thread rules as Clock.
#pragma once

#include <cstdint>
#include <string>

#include "tern/sync/Clock.h"

namespace Tern::Sync {

class BHClock : public Clock {
  public:
    using Clock::Clock;

    // The full clock of the update (creatorID, count).
    virtual void creatorTimeToVectorClock(const std::string& creatorID, std::uint64_t count,
                                          UpdateLog::ClockHandler handler);
    // The clock of the creator's nearest base-history update below count; empty when none.
    virtual void baseHistory(const std::string& creatorID, std::uint64_t count,
                             UpdateLog::ClockHandler handler);
};

}  // namespace Tern::Sync
