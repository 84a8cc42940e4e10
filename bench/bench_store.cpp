// Benchmarks of the store and of the content checks it runs on every copy: one section per area,
// each benchmark reporting the bytes or items it processed and running at the sizes in its name.
//
// The history benchmarks run on a generated store of 100,000 clippings (HistoryGenerator.h), built
// on the first run and cached; QUILLBOX_BENCH_CLIPPINGS sets another size and QUILLBOX_BENCH_CACHE
// another cache folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "store/Key.h"
#include "store/StoreCoordinator.h"
#include "support/HistoryGenerator.h"
#include "support/StoreBench.h"
#include "tern/checksum/Crc64.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::mt19937_64 generator(42);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// ---- Content checksum -------------------------------------------------------------------------

// The checksum of one pair's data, as computed for every copied item.
void BM_Crc64(benchmark::State& state) {
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tern::crc64(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc64)->Arg(1 << 20);

// The portable method, used where the processor has no carry-less multiplication.
void BM_Crc64Sliced(benchmark::State& state) {
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tern::crc64(Tern::Crc64Method::Sliced, bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc64Sliced)->Arg(1 << 20);

// ---- The history -----------------------------------------------------------------------------

// Start-up: open the store and fill the first screen of the All list, newest first, reading each
// row's text as the table does. Each iteration opens the store anew; with argument 1 the store's
// pages are first dropped from the kernel's cache, as at the first start after a reboot. Runs
// first, so that the memory growth it reports is that of the first opening in a fresh process.
void BM_OpenStore(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const std::string& path = historyPath();
    // The runner calls this function several times (to find an iteration count, then to measure);
    // the first opening of the process is the one that shows what start-up costs in memory.
    static double firstGrowth = -1;
    static double firstBefore = 0;
    static double firstAfter = 0;
    static double firstMilliseconds = 0;
    double maxGrowth = 0;
    std::size_t textBytes = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictFromPageCache(path);
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        double before = residentMegabytes();
        auto history = std::make_unique<OpenHistory>(path);
        auto rows =
            history->context->fetch<PasteboardContents>({.entityName = EntityName::kContents,
                                                         .sortDescriptors = {byCreationDate(false)},
                                                         .limit = 50});
        for (const auto& row : rows) {
            auto wrapper = row->itemsWrapper();
            auto text = wrapper ? wrapper->string() : std::nullopt;
            textBytes += text ? text->size() : 0;
            benchmark::DoNotOptimize(text);
        }
        double growth = residentMegabytes() - before;
        if (firstGrowth < 0) {
            firstGrowth = growth;
            firstBefore = before;
            firstAfter = before + growth;
            firstMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        maxGrowth = std::max(maxGrowth, growth);
        state.PauseTiming();
        rows.clear();
        history.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    state.counters["rows"] = 50;
    state.counters["text_bytes_per_open"] = double(textBytes) / double(state.iterations());
    state.counters["rss_growth_max_MB"] = maxGrowth;
    if (!cold) {
        state.counters["rss_growth_first_MB"] = firstGrowth;
        state.counters["rss_before_MB"] = firstBefore;
        state.counters["rss_after_MB"] = firstAfter;
        state.counters["first_open_ms"] = firstMilliseconds;
    }
    state.SetLabel(historyLabel() + (cold ? ", file not in the page cache" : ", file cached"));
}
BENCHMARK(BM_OpenStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The store the insert benchmark grows: a copy of the cached one, removed when the program ends.
// Never freed, so that it outlives every other static the exit handler could race with.
const std::string* scratchHistory = nullptr;

void removeScratchHistory() {
    removeStore(*scratchHistory);
}

const std::string& scratchHistoryPath() {
    if (!scratchHistory) {
        scratchHistory = new std::string(scratchCopyOf(historyPath()));
        std::atexit(removeScratchHistory);
    }
    return *scratchHistory;
}

// Recording one copied text of 1 KiB: create the clipping and save it. Also reports the median and
// 90th percentile of single inserts, since an occasional log checkpoint makes the mean wander.
void BM_InsertClipping(benchmark::State& state) {
    constexpr std::size_t kTextBytes = 1024;
    constexpr std::size_t kTexts = 512;
    const std::string& path = scratchHistoryPath();
    OpenHistory history(path);
    auto newest =
        history.context->fetch<PasteboardContents>({.entityName = EntityName::kContents,
                                                    .sortDescriptors = {byCreationDate(false)},
                                                    .limit = 1});
    Date now = newest.empty() ? Date() : newest.front()->creationDate().value_or(Date());
    newest.clear();

    static std::uint64_t seed = 1;
    std::vector<std::vector<PasteboardItem>> copies(kTexts);
    for (auto& items : copies) {
        PasteboardItem item;
        item.setData(PasteboardType::kString, byteArrayFromString(randomText(seed++, kTextBytes)));
        items.push_back(std::move(item));
    }

    std::vector<double> seconds;
    std::size_t next = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        now += std::chrono::seconds(1);
        auto contents =
            PasteboardContents::createWithItems(copies[next++ % kTexts], *history.context, now);
        history.context->save();
        benchmark::DoNotOptimize(contents);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    auto percentile = [&](double p) {
        return seconds.empty() ? 0 : seconds[std::size_t(p * double(seconds.size() - 1))] * 1e3;
    };
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p90_ms"] = percentile(0.9);
    state.counters["max_ms"] = percentile(1.0);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kTextBytes);
    state.SetLabel(historyLabel() + " + " + std::to_string(kTextBytes) + " B text");
}
BENCHMARK(BM_InsertClipping)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The duplicate check of every copy: the newest clipping with a checksum. Argument 0 looks up
// checksums the history holds; 1 looks up ones it does not, the usual case for a new copy; 2 looks
// up held ones while the context has a new, unsaved clipping, as when a copy is being recorded.
void BM_FindByCrc64(benchmark::State& state) {
    const bool absent = state.range(0) == 1;
    const bool withUnsaved = state.range(0) == 2;
    const HistoryShape& shape = historyShape();
    OpenHistory history(historyPath());
    constexpr std::size_t kChecksums = 64;
    std::vector<std::uint64_t> checksums;
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i < kChecksums; ++i) {
        if (absent) {
            checksums.push_back(random());
            continue;
        }
        // Spread over the whole history, found through the creation-date index.
        std::size_t index = (i * 2 + 1) * shape.clippings / (2 * kChecksums);
        auto found = history.context->fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .predicate =
                 Key("creationDate") == dateFromSecondsSince1970(shape.creationDateOf(index)),
             .limit = 1});
        if (found.empty()) {
            state.SkipWithError("the generated history lacks a clipping");
            return;
        }
        checksums.push_back(found.front()->crc64());
    }
    std::shared_ptr<PasteboardContents> unsaved;
    if (withUnsaved) {
        PasteboardItem item;
        item.setData(PasteboardType::kString, byteArrayFromString(randomText(99, 1024)));
        unsaved = PasteboardContents::createWithItems(
            {item}, *history.context,
            dateFromSecondsSince1970(shape.creationDateOf(shape.clippings)));
    }

    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = history.context->fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .predicate = Key("itemsWrapper.crc64") == checksums[next++ % kChecksums],
             .sortDescriptors = {byCreationDate(false)},
             .limit = 1});
        hits += found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + (absent ? ", checksum absent" : ", checksum present") +
                   (withUnsaved ? ", one unsaved clipping" : ""));
}
BENCHMARK(BM_FindByCrc64)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The history's trimming to its maximum size: how many clippings are not in a list, and the
// oldest ten of them, the first to go.
void BM_OldestUnstarred(benchmark::State& state) {
    OpenHistory history(historyPath());
    std::size_t unstarred = 0;
    for (auto _ : state) {
        FetchRequest request{.entityName = EntityName::kContents,
                             .predicate = Key("list") == nullptr};
        unstarred = history.context->count(request);
        request.sortDescriptors = {byCreationDate(true)};
        request.limit = 10;
        auto oldest = history.context->fetch<PasteboardContents>(request);
        for (const auto& contents : oldest) {
            benchmark::DoNotOptimize(contents->creationDate());
        }
    }
    state.counters["unstarred"] = double(unstarred);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_OldestUnstarred)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
