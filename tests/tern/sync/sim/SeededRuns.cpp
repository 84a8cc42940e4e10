/*
 * Runs one test's seeds one after another, each on its own thread with a 256 KiB stack. While it
 * does, standard output goes to /dev/null, except when a single seed is replayed. The shard number
 * and the environment pick the seeds. The loop stops once five runs have failed, and each failure
 * message names its seed and its site count.
 */
#include "tern/sync/sim/SeededRuns.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace TernSim {
namespace {

// An unset variable gives the fallback; text that strtoull can't parse gives 0.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// The engines print trace lines as they work; a batch of runs keeps standard output quiet and
// reports only the failing seeds.
class QuietStandardOutput {
  public:
    QuietStandardOutput() {
        // Flushing first lets output that is already buffered reach the real standard output
        // before the redirect.
        std::fflush(stdout);
        // The duplicate keeps the real output open so that the destructor can put it back with
        // dup2.
        saved_ = dup(STDOUT_FILENO);
        std::freopen("/dev/null", "w", stdout);
    }
    ~QuietStandardOutput() {
        // What the run buffered goes to /dev/null before descriptor 1 points at the real output
        // again.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

  private:
    int saved_;
};

// Handed to the thread through its void* argument; `failure` carries the run's result back. It
// lives on the caller's stack, which stays valid because the caller joins before returning.
struct ThreadRun {
    const std::function<std::string(const SeededRun&)>* simulate;
    SeededRun run;
    std::string failure;
};

std::string runOnSmallStack(const std::function<std::string(const SeededRun&)>& simulate,
                            const SeededRun& run) {
    ThreadRun threadRun{&simulate, run, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A loop that deepens the stack once per change or completion overflows this 256 KiB stack and
    // fails the run here.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* threadRun = static_cast<ThreadRun*>(argument);
            threadRun->failure = (*threadRun->simulate)(threadRun->run);
            return nullptr;
        },
        &threadRun);
    pthread_attr_destroy(&attributes);
    // A thread that can't be started counts as a failed run, with this as its message.
    if (created != 0) {
        return "can't start a simulation thread";
    }
    pthread_join(thread, nullptr);
    return threadRun.failure;
}

}  // namespace

std::vector<std::string> runSeededSimulations(
    int shard, int runsPerShard, const std::function<std::string(const SeededRun&)>& simulate) {
    // One seed is replayed only when SIM_SEED is set without SIM_RUNS; setting both makes SIM_RUNS
    // runs starting at SIM_SEED.
    const bool replaying = std::getenv("SIM_SEED") != nullptr && std::getenv("SIM_RUNS") == nullptr;
    // Shards take consecutive blocks of seeds, starting at 1. For example, shard 2 with 50 runs
    // per shard covers seeds 101 to 150.
    std::uint64_t first = 1 + static_cast<std::uint64_t>(shard) * runsPerShard;
    std::uint64_t count = runsPerShard;
    // Either variable moves all the runs to shard 0, and every other shard runs nothing.
    if (std::getenv("SIM_SEED") != nullptr || std::getenv("SIM_RUNS") != nullptr) {
        if (shard != 0) {
            return {};
        }
        first = environmentNumber("SIM_SEED", 1);
        count = replaying ? 1 : environmentNumber("SIM_RUNS", 0);
    }
    std::vector<std::string> failures;
    // Once five runs have failed, the remaining seeds of the shard are skipped.
    for (std::uint64_t seed = first; seed < first + count && failures.size() < 5; ++seed) {
        // Unless SIM_SITES is set, seed 101 gives 2 + 101 % 4 = 3 sites.
        const SeededRun run{seed, static_cast<int>(environmentNumber("SIM_SITES", 2 + seed % 4)),
                            replaying};
        std::string failure;
        if (replaying) {
            failure = runOnSmallStack(simulate, run);
        } else {
            QuietStandardOutput quiet;
            failure = runOnSmallStack(simulate, run);
        }
        if (!failure.empty()) {
            failures.push_back("SIM_SEED=" + std::to_string(seed) + " (" +
                               std::to_string(run.sites) + " sites): " + failure);
        }
    }
    return failures;
}

}  // namespace TernSim
