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

// SIM_SEED replays one run; SIM_RUNS sets how many seeded runs to make (300 by default);
// SIM_SITES fixes the number of sites (otherwise 2 to 5, by seed).
TEST(ChangeLogSimulationTest, SeededRunsWithFaultsConverge) {
    const char* replay = std::getenv("SIM_SEED");
    const std::uint64_t firstSeed = replay ? std::strtoull(replay, nullptr, 10) : 1;
    const std::uint64_t runs = replay ? 1 : environmentNumber("SIM_RUNS", 300);
    int failures = 0;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + runs && failures < 5; ++seed) {
        const int sites = static_cast<int>(environmentNumber("SIM_SITES", 2 + seed % 4));
        TernSim::SimulationOutcome outcome;
        if (replay) {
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

}  // namespace
