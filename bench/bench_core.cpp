// Benchmarks of the common core's building blocks: vector-clock comparison, which the sync engines
// run for every update they fetch or merge, and the task queue's per-task cost.
#include <benchmark/benchmark.h>

#include <memory>

#include "tern/Uuid.h"
#include "tern/async/TaskQueue.h"
#include "tern/sync/VectorClock.h"

namespace {

// Two clocks over the same sites that differ only in the last site's counter, so that the
// comparison has to walk every entry before it knows the answer.
void BM_VectorClockCompare(benchmark::State& state) {
    const auto sites = static_cast<int>(state.range(0));
    Tern::VectorClock a;
    for (int i = 0; i < sites; ++i) {
        a.set(Tern::newUUIDString(), static_cast<std::uint64_t>(1000 + i));
    }
    Tern::VectorClock b = a;
    b[std::prev(b.end())->first] += 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.compare(b));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorClockCompare)->Arg(16);

class SynchronousTask final : public Tern::Async::Task {
  protected:
    void work(Tern::Async::Completion handler) override { handler(nullptr); }
};

// Queue construction and the tasks' allocation are part of what is measured: that is what a
// caller pays per task.
void BM_TaskQueueSync(benchmark::State& state) {
    const auto tasks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Tern::Async::TaskQueue queue;
        for (int i = 0; i < tasks; ++i) {
            queue.addTask(std::make_unique<SynchronousTask>());
        }
        bool succeeded = false;
        queue.run([&](Tern::ErrorPtr error) { succeeded = !error; });
        if (!succeeded) {
            state.SkipWithError("the queue did not succeed");
        }
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_TaskQueueSync)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
