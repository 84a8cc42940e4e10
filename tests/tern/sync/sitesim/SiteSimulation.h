// SiteSimulation: one seeded run of the site-based engine. Several sites, each with a real SQLite
// log in a temporary folder and in-memory user data that survives its crashes, sync through a hub:
// one shared SQLite update log that each site reaches through its own connection behind a
// FaultyUpdateLog. A driver takes random steps (create, modify, delete, trim the history, sync,
// crash, deliver held-back completions, advance or skew time), then turns the faults off and syncs
// round-robin until a full round changes nothing, and checks what must hold after quiescence.
// Everything the run decides comes from its seed; one thread.
#pragma once

#include <cstdint>
#include <string>

namespace TernSim {

struct SiteSimulationOptions {
    std::uint64_t seed = 1;
    int sites = 3;
    int steps = 300;
    // Print the engine's trace lines (for replaying one seed).
    bool printTrace = false;
};

// Runs one simulation in `folder` (which must exist and be empty). Returns "" when every check
// held, else a message that names the seed and the step.
std::string runSiteSimulation(const SiteSimulationOptions& options, const std::string& folder);

}  // namespace TernSim
