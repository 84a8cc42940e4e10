// runSeededSimulations: the test runner shared by the engines' simulators. A simulator test is
// split into shards that CTest runs side by side; each shard runs its seeds one after another,
// each on a thread with a 256 KiB stack, so that a loop that deepens the stack once per change or
// completion fails here.
//
// Environment: SIM_SEED=<n> replays one seed (in the first shard only, with the engine's output
// shown); SIM_RUNS=<n> makes that many runs in the first shard instead, from SIM_SEED or 1;
// SIM_SITES=<n> fixes the number of sites (otherwise 2 to 5, by seed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TernSim {

struct SeededRun {
    std::uint64_t seed;
    int sites;
    // True when one seed is replayed: the run may print its trace.
    bool replaying;
};

// Runs the shard's seeds and answers the failure messages, at most five; "" from `simulate`
// means the run passed.
std::vector<std::string> runSeededSimulations(
    int shard, int runsPerShard, const std::function<std::string(const SeededRun&)>& simulate);

}  // namespace TernSim
