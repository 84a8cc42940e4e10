// SiteEnvironment: what a site of the site-based engine takes from its surroundings: where it
// reads the wall clock (to stamp local updates), where it draws a fresh site ID, and where it
// writes its trace lines. The application uses the defaults; tests and the simulator give their
// virtual clock, a seeded UUID sequence and a sink.
#pragma once

#include "tern/Uuid.h"
#include "tern/sync/PhysicalTime.h"
#include "tern/sync/Trace.h"

namespace Tern::Sync {

struct SiteEnvironment {
    PhysicalTime now = systemPhysicalTime;
    Trace trace = printTrace;
    UUIDSource newUUID = newUUIDString;
};

}  // namespace Tern::Sync
