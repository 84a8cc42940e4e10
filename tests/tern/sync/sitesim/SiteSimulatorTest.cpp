// Seeded simulations of the site-based engine (see SiteSimulation.h). By default 300 runs of 2 to
// 5 sites. SIM_SEED=<n> replays one seed (SIM_TRACE=1 prints the engine's trace), SIM_RUNS=<n>
// runs more, SIM_SITES=<n> fixes the number of sites. Each run goes on a thread with a 256 KiB
// stack: completions that arrive synchronously must not deepen the stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/sitesim/SiteSimulation.h"

namespace {

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

struct SimulationRun {
    TernSim::SiteSimulationOptions options;
    std::string folder;
    std::string failure;
};

void* runOnThread(void* argument) {
    auto* run = static_cast<SimulationRun*>(argument);
    run->failure = TernSim::runSiteSimulation(run->options, run->folder);
    return nullptr;
}

std::string runWithSmallStack(SimulationRun& run) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, runOnThread, &run) != 0) {
        return "can't start a simulation thread";
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run.failure;
}

TEST(SiteSimulatorTest, SeededRunsWithFaultsConverge) {
    const std::uint64_t onlySeed = environmentNumber("SIM_SEED", 0);
    const std::uint64_t first = onlySeed != 0 ? onlySeed : 1;
    const std::uint64_t runs = onlySeed != 0 ? 1 : environmentNumber("SIM_RUNS", 300);
    const std::uint64_t sites = environmentNumber("SIM_SITES", 0);
    // Runs are independent (each has its own folder and logs), so they share the machine's cores.
    std::atomic<std::uint64_t> nextSeed{first};
    std::mutex lock;
    std::vector<std::string> failures;
    auto worker = [&] {
        for (std::uint64_t seed; (seed = nextSeed++) < first + runs;) {
            TernTest::TemporaryFolder folder;
            SimulationRun run;
            run.options.seed = seed;
            run.options.sites = static_cast<int>(sites != 0 ? sites : 2 + seed % 4);
            run.options.printTrace = onlySeed != 0 && environmentNumber("SIM_TRACE", 0) != 0;
            run.folder = folder.file("");
            const std::string failure = runWithSmallStack(run);
            if (!failure.empty()) {
                std::lock_guard<std::mutex> guard(lock);
                failures.push_back(failure);
                if (failures.size() >= 5) {
                    nextSeed = first + runs;
                }
            }
        }
    };
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back(worker);
    }
    for (auto& thread : workers) {
        thread.join();
    }
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

}  // namespace
