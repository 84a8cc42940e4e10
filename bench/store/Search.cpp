// Search benchmarks: a keystroke in the search field, as the first page (50 clippings) of the All
// list, newest first, that matches the text typed so far, fetched through the main context. The
// needles are chosen by how often the generated history holds them (HistoryGenerator.cpp): in
// nearly every clipping, in one in 50, one in 1,000, in none, and one with a space. Each reports
// the median and 90th percentile of single keystrokes and the hits found. Two-letter searches,
// which the index cannot answer, run in steps (BM_SearchShortNeedleSteps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "store/IncrementalFetch.h"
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

// A two-letter search that one clipping in 1,000 matches, found in steps of 2,000 rows as the
// search field runs them, one per turn of the main loop: the time of the longest step (which must
// stay within a frame) and of the whole first page.
void BM_SearchShortNeedleSteps(benchmark::State& state) {
    constexpr std::size_t kRowsPerStep = 1000;
    OpenHistory history(historyPath());
    std::vector<double> longestStep;
    std::vector<double> firstPage;
    std::size_t hits = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        IncrementalFetch fetch(*history.context, allListSearch("zx"));
        double longest = 0;
        steps = 0;
        bool finished = false;
        while (!finished) {
            auto stepStart = std::chrono::steady_clock::now();
            finished = fetch.step(kRowsPerStep);
            ++steps;
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - stepStart)
                                            .count());
        }
        firstPage.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        longestStep.push_back(longest);
        hits = fetch.objects().size();
    }
    reportPercentiles(state, firstPage);
    std::sort(longestStep.begin(), longestStep.end());
    state.counters["longest_step_max_ms"] = longestStep.empty() ? 0 : longestStep.back();
    state.counters["longest_step_median_ms"] =
        longestStep.empty() ? 0 : longestStep[longestStep.size() / 2];
    state.counters["hits"] = double(hits);
    state.counters["steps"] = double(steps);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + ", needle 'zx', " + std::to_string(kRowsPerStep) +
                   " rows a step");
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
