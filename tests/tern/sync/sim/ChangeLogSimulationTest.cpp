// 300 seeded runs of the change-log engine's simulation, in shards (see SeededRuns.h for the
// environment variables that replay a seed or make more runs).
#include "tern/sync/sim/ChangeLogSimulation.h"

#include <gtest/gtest.h>

#include "tern/sync/sim/SeededRuns.h"

namespace {

class ChangeLogSimulationTest : public testing::TestWithParam<int> {};

TEST_P(ChangeLogSimulationTest, SeededRunsWithFaultsConverge) {
    const auto failures =
        TernSim::runSeededSimulations(GetParam(), 50, [](const TernSim::SeededRun& run) {
            const auto outcome = TernSim::runChangeLogSimulation(run.seed, run.sites, 300);
            return outcome.passed
                       ? std::string()
                       : "failed at step " + std::to_string(outcome.step) + ": " + outcome.failure;
        });
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ChangeLogSimulationTest, testing::Range(0, 6));

}  // namespace
