// 300 seeded runs of the site-based engine's simulation, in shards (see SeededRuns.h for the
// environment variables that replay a seed or make more runs; a replayed seed prints the
// engine's trace).
#include <gtest/gtest.h>

#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/sim/SeededRuns.h"
#include "tern/sync/sitesim/SiteSimulation.h"

namespace {

class SiteSimulatorTest : public testing::TestWithParam<int> {};

TEST_P(SiteSimulatorTest, SeededRunsWithFaultsConverge) {
    const auto failures =
        TernSim::runSeededSimulations(GetParam(), 50, [](const TernSim::SeededRun& run) {
            TernTest::TemporaryFolder folder;
            TernSim::SiteSimulationOptions options;
            options.seed = run.seed;
            options.sites = run.sites;
            options.printTrace = run.replaying;
            return TernSim::runSiteSimulation(options, folder.file(""));
        });
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SiteSimulatorTest, testing::Range(0, 6));

}  // namespace
