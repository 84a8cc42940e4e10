// ChangeLogSimulation: one seeded run of the change-log engine. Two to five sites with fixed IDs,
// real SQLite logs in a temporary folder and in-memory app data that survives their crashes,
// sync through one in-memory record server behind fault-injecting wrappers. The run makes random
// steps (create, modify, delete, sync, crash, deliver, advance or skew time, expire tokens,
// delete the zone), then turns the faults off and syncs the sites in turn until a full round
// changes nothing, and checks that the sites agree and that nothing was lost, duplicated or
// brought back.
#pragma once

#include <cstdint>
#include <string>

namespace TernSim {

struct SimulationOutcome {
    bool passed = true;
    // What failed, and at which step (the step count after the random steps means the end).
    std::string failure;
    int step = 0;
};

SimulationOutcome runChangeLogSimulation(std::uint64_t seed, int siteCount, int steps);

}  // namespace TernSim
