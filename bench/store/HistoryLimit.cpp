// The history limit: trimming the unstarred clippings to the limit after a copy, and the large
// batch deletion when the user lowers the limit. Both work on scratch copies of the cached history,
// removed when the benchmark ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "store/Key.h"
#include "support/HistoryGenerator.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

// The unstarred clippings, newest first, past the newest `limit`: the surplus of a history limit.
FetchRequest surplusOver(std::size_t limit) {
    return {.entityName = EntityName::kContents,
            .predicate = Key("list") == nullptr,
            .sortDescriptors = {byCreationDate(false)},
            .offset = limit};
}

Date newestCreationDate(ObjectContext& context) {
    auto newest = context.fetch<PasteboardContents>({.entityName = EntityName::kContents,
                                                     .sortDescriptors = {byCreationDate(false)},
                                                     .limit = 1});
    return newest.empty() ? Date() : newest.front()->creationDate().value_or(Date());
}

// A copy that pushes the unstarred clippings one over a limit of 1000, and the trim that follows:
// the surplus is found by an offset fetch (bounded by the limit, not by the history) and deleted
// in one batch. The scratch store is first trimmed to the limit, untimed; its starred clippings
// all stay. Times the trim alone and reports its median.
void BM_KeepAtMaximum(benchmark::State& state) {
    constexpr std::size_t kLimit = 1000;
    const std::string path = scratchCopyOf(historyPath());
    std::size_t clippings = 0;
    {
        OpenHistory history(path);
        history.context->deleteObjects(surplusOver(kLimit));
        clippings = history.context->count({.entityName = EntityName::kContents});
    }
    {
        OpenHistory history(path);
        Date now = newestCreationDate(*history.context);
        PasteboardItem item;
        item.setData(PasteboardType::kString, byteArrayFromString(randomText(1, 1024)));
        std::vector<double> seconds;
        for (auto _ : state) {
            state.PauseTiming();
            now += std::chrono::seconds(1);
            PasteboardContents::createWithItems({item}, *history.context, now);
            history.context->save();
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            std::size_t deleted = history.context->deleteObjects(surplusOver(kLimit));
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (deleted != 1) {
                state.SkipWithError("the copy did not push exactly one clipping out");
                break;
            }
        }
        std::sort(seconds.begin(), seconds.end());
        state.counters["median_ms"] = seconds.empty() ? 0 : seconds[seconds.size() / 2] * 1e3;
    }
    removeStore(path);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + " trimmed to " + std::to_string(clippings) +
                   " (limit 1000 unstarred)");
}
BENCHMARK(BM_KeepAtMaximum)->Unit(benchmark::kMillisecond);

// Lowering the limit: the 100,000 oldest unstarred clippings (or all of them, in a smaller
// history) deleted in one batch, with their wrappers, items and item data.
void BM_DeleteBatch(benchmark::State& state) {
    constexpr std::size_t kBatch = 100'000;
    std::size_t deleted = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratchCopyOf(historyPath());
        {
            OpenHistory history(path);
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            deleted += history.context->deleteObjects({.entityName = EntityName::kContents,
                                                       .predicate = Key("list") == nullptr,
                                                       .sortDescriptors = {byCreationDate(true)},
                                                       .limit = kBatch});
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
        }
        removeStore(path);
        state.ResumeTiming();
    }
    state.counters["clippings_per_s"] = seconds > 0 ? double(deleted) / seconds : 0;
    state.SetItemsProcessed(std::int64_t(deleted));
    state.SetLabel(historyLabel() + ", " + std::to_string(deleted / state.iterations()) +
                   " deleted per batch");
}
BENCHMARK(BM_DeleteBatch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
