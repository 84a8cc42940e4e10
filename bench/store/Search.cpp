// Search benchmarks: a keystroke in the search field, as the first page (50 clippings) of the All
// list, newest first, that matches the text typed so far, fetched through the main context. The
// needles are chosen by how often the generated history holds them (HistoryGenerator.cpp): in
// nearly every clipping, in one in 50, one in 1,000, in none, and one with a space. Each reports
// the median and 90th percentile of single keystrokes and the hits found.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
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

void searchKeystroke(benchmark::State& state, const std::string& needle) {
    OpenHistory history(historyPath());
    FetchRequest request{.entityName = EntityName::kContents,
                         .predicate = Key("name").containsFolded(needle) ||
                                      Key("itemsWrapper.string").containsFolded(needle),
                         .sortDescriptors = {byCreationDate(false)},
                         .limit = 50};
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
