// Search benchmarks: a keystroke in the search field, as the first page (50 clippings) of the All
// list, newest first, that matches the text typed so far, fetched through the main context. The
// needles are chosen by how often the generated history holds them (HistoryGenerator.cpp): in
// nearly every clipping, in one in 50, one in 1,000, in none, and one with a space. Each reports
// the median and 90th percentile of single keystrokes and the hits found. Two-letter searches,
// which the index cannot answer, run in steps (BM_SearchShortNeedleSteps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "store/ArrayController.h"
#include "store/Key.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

void reportPercentiles(benchmark::State& state, std::vector<double>& milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    auto percentile = [&](double p) {
        return milliseconds.empty()
                   ? 0
                   : milliseconds[std::size_t(p * double(milliseconds.size() - 1))];
    };
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p90_ms"] = percentile(0.9);
    state.counters["max_ms"] = percentile(1.0);
}

FetchRequest allListSearch(const std::string& needle) {
    return {.entityName = EntityName::kContents,
            .predicate = Key("name").containsFolded(needle) ||
                         Key("itemsWrapper.string").containsFolded(needle),
            .sortDescriptors = {byCreationDate(false)},
            .limit = 50};
}

void searchKeystroke(benchmark::State& state, const std::string& needle) {
    OpenHistory history(historyPath());
    FetchRequest request = allListSearch(needle);
    std::vector<double> milliseconds;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto found = history.context->fetch(request);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    reportPercentiles(state, milliseconds);
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + ", needle '" + needle + "'");
}

// A two-letter search that one clipping in 1,000 matches, which the search index cannot answer:
// the history list's array controller walks it in slices, one per turn of the main loop. Reports
// the time until the first 50 hits are shown, the longest slice (which must stay within a frame)
// and the whole walk.
void BM_SearchShortNeedleSteps(benchmark::State& state) {
    constexpr std::size_t kFirstPage = 50;
    OpenHistory history(historyPath());
    std::vector<double> firstPage;
    std::vector<double> longestSlice;
    std::vector<double> wholeWalk;
    std::size_t hits = 0;
    std::size_t slices = 0;
    for (auto _ : state) {
        std::deque<std::function<void()>> pending;
        ArrayController controller(history.context, EntityName::kContents);
        controller.setLoadScheduler(
            [&](std::function<void()> block) { pending.push_back(std::move(block)); }, kFirstPage);
        FetchRequest request = allListSearch("zx");
        controller.setSortDescriptors(request.sortDescriptors);
        controller.setFetchPredicate(request.predicate);
        auto start = std::chrono::steady_clock::now();
        auto since = [](std::chrono::steady_clock::time_point from) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             from)
                .count();
        };
        controller.fetch();
        double longest = since(start);
        double shown = 0;
        slices = 0;
        while (!pending.empty()) {
            auto sliceStart = std::chrono::steady_clock::now();
            auto block = std::move(pending.front());
            pending.pop_front();
            block();
            ++slices;
            longest = std::max(longest, since(sliceStart));
            if (shown == 0 && controller.count() >= kFirstPage) {
                shown = since(start);
            }
        }
        wholeWalk.push_back(since(start));
        firstPage.push_back(shown == 0 ? wholeWalk.back() : shown);
        longestSlice.push_back(longest);
        hits = controller.count();
    }
    reportPercentiles(state, firstPage);
    std::sort(longestSlice.begin(), longestSlice.end());
    std::sort(wholeWalk.begin(), wholeWalk.end());
    state.counters["longest_slice_max_ms"] = longestSlice.empty() ? 0 : longestSlice.back();
    state.counters["whole_walk_median_ms"] =
        wholeWalk.empty() ? 0 : wholeWalk[wholeWalk.size() / 2];
    state.counters["hits"] = double(hits);
    state.counters["slices"] = double(slices);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + ", needle 'zx', first page of 50 (percentiles)");
}
BENCHMARK(BM_SearchShortNeedleSteps)->Unit(benchmark::kMillisecond);

const bool registered = [] {
    // Name, needle: "eee" is in nearly every text, "e e" too (a space), "zeph" in one in 50,
    // "zanzi" in one in 1,000, "brulee" (typed without its accents) in one in 200, "zqzq" in none.
    const std::vector<std::pair<std::string, std::string>> needles = {
        {"common", "eee"},       {"space", "e e"},         {"2percent", "zeph"},
        {"0.1percent", "zanzi"}, {"diacritics", "brulee"}, {"absent", "zqzq"}};
    for (const auto& [name, needle] : needles) {
        benchmark::RegisterBenchmark(("BM_SearchKeystroke/" + name).c_str(), searchKeystroke,
                                     needle)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
