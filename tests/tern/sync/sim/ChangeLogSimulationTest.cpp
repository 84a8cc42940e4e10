#include "tern/sync/sim/ChangeLogSimulation.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The engines print a trace line per step; a simulation keeps standard output quiet and prints
// only a failing run's seed.
class QuietStandardOutput {
  public:
    QuietStandardOutput() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::freopen("/dev/null", "w", stdout);
    }
    ~QuietStandardOutput() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

struct Run {
    std::uint64_t seed;
    int sites;
    TernSim::SimulationOutcome outcome;
};

// Runs one simulation on a thread with a 256 KiB stack, so that a loop that recurses once per
// change or per completion fails here.
TernSim::SimulationOutcome runOnSmallStack(std::uint64_t seed, int sites) {
    Run run{seed, sites, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* run = static_cast<Run*>(argument);
            run->outcome = TernSim::runChangeLogSimulation(run->seed, run->sites, 300);
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(created, 0);
    pthread_join(thread, nullptr);
    return run.outcome;
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// Runs seeds [first, first + count) and reports every failing seed, at most five.
void runSeeds(std::uint64_t first, std::uint64_t count) {
    int failures = 0;
    for (std::uint64_t seed = first; seed < first + count && failures < 5; ++seed) {
        const int sites = static_cast<int>(environmentNumber("SIM_SITES", 2 + seed % 4));
        TernSim::SimulationOutcome outcome;
        if (count == 1) {
            outcome = runOnSmallStack(seed, sites);
        } else {
            QuietStandardOutput quiet;
            outcome = runOnSmallStack(seed, sites);
        }
        if (!outcome.passed) {
            ++failures;
            ADD_FAILURE() << "SIM_SEED=" << seed << " (" << sites << " sites) failed at step "
                          << outcome.step << ": " << outcome.failure;
        }
    }
}

// 300 seeded runs, in shards that the test runner can run side by side. SIM_SEED replays one
// run (in the first shard, with its trace); SIM_RUNS makes that many runs in the first shard
// instead, from SIM_SEED or 1; SIM_SITES fixes the number of sites (otherwise 2 to 5, by seed).
class ChangeLogSimulationTest : public testing::TestWithParam<int> {};

TEST_P(ChangeLogSimulationTest, SeededRunsWithFaultsConverge) {
    constexpr std::uint64_t kRunsPerShard = 50;
    const char* replay = std::getenv("SIM_SEED");
    const char* runs = std::getenv("SIM_RUNS");
    if (replay != nullptr || runs != nullptr) {
        if (GetParam() == 0) {
            runSeeds(environmentNumber("SIM_SEED", 1),
                     runs != nullptr ? environmentNumber("SIM_RUNS", 0) : 1);
        }
        return;
    }
    runSeeds(1 + static_cast<std::uint64_t>(GetParam()) * kRunsPerShard, kRunsPerShard);
}

INSTANTIATE_TEST_SUITE_P(Shards, ChangeLogSimulationTest, testing::Range(0, 6));

}  // namespace
