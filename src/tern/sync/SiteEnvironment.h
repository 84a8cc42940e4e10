// SiteEnvironment: what a site of the site-based engine takes from its surroundings: where it
// reads the wall clock (to stamp local updates) and where it writes its trace lines. The
// application uses the defaults; tests and the simulator give their virtual clock and a sink.
#pragma once

#include "tern/sync/PhysicalTime.h"
#include "tern/sync/Trace.h"

namespace Tern::Sync {

struct SiteEnvironment {
    PhysicalTime now = systemPhysicalTime;
    Trace trace = printTrace;
};

}  // namespace Tern::Sync
