// The panel's lists on the generated history (one scratch copy of it, removed at exit), through
// the same controllers the panel uses. Each benchmark times what the user waits for: from the
// action to the first page of the list arranged (the rest of a long list loads in slices after
// that, which these figures leave out).
//
//   BM_LoadDisplayList  switching from All to a user list of exactly 10,000 clippings, filed on
//                       the scratch copy before the program starts (spread over the history);
//   BM_SearchTyping     typing "zephy" into the search field of All, one keystroke per iteration
//                       (the first two, too short for the search index, walk the list in slices
//                       until a page is found); besides the mean, it reports the median keystroke
//                       and each keystroke's median (counters "median_ms", "key1_ms"...);
//   BM_SwitchSort/<tag> choosing a sort order from the menu while All is shown in the manual one;
//   BM_DropRows         dropping 100 rows into the manual order of the list of 10,000, its ranks
//                       already placed by hand once (untimed), each drop saved untimed.
//
// "Arranged" means what the table needs to draw the first page: the row IDs of the first
// kDefaultFirstWindow rows in order and the clippings of those rows loaded. The figures are wall
// time (the user waits for the store's reads as much as for the processor) beside the processor
// time of the whole process (any thread's work counts), which a loaded machine inflates less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/capture/AppDelegate.h"
#include "app/capture/CopyPasteController.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/ui/PanelControllers.h"
#include "store/Key.h"
#include "support/HistoryGenerator.h"
#include "support/MemoryDesktop.h"
#include "support/StoreBench.h"
#include "tern/Error.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

// The user list the list benchmarks show. The generator's lists grow with the history (about
// 50,000 clippings each at 1,000,000), so the benchmarks file a list of their own.
constexpr char kListName[] = "Ten Thousand";
constexpr std::size_t kListClippings = 10'000;
constexpr char kTypedWord[] = "zephy";

// Files kListClippings clippings of no list, spread evenly over the history, into a new user
// list of the store at `path`, with one save. Throws a Tern::Error when the store fails or has
// too few such clippings.
void fileBenchList(const std::string& path) {
    OpenHistory history(path);
    auto& context = *history.context;
    auto list = PasteboardContentsList::createWithName(kListName, {}, context,
                                                       dateFromSecondsSince1970(1.7e9));
    const auto unfiled = context.fetchIDs(
        {.entityName = EntityName::kContents, .predicate = Key("list") == nullptr});
    if (unfiled.size() < kListClippings) {
        throw Tern::Error("The history has fewer than " + std::to_string(kListClippings) +
                          " clippings in no list");
    }
    for (std::size_t i = 0; i < kListClippings; ++i) {
        const auto& id = unfiled[i * unfiled.size() / kListClippings];
        std::static_pointer_cast<PasteboardContents>(context.objectWithID(id))->setList(list);
    }
    context.save();
}

// A wall-clock and a processor-time reading (the process's threads together).
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t processor = std::clock();

    double wallMilliseconds() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall)
            .count();
    }
    double processorMilliseconds() const {
        return 1000.0 * double(std::clock() - processor) / CLOCKS_PER_SEC;
    }
};

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) {
        return *middle;
    }
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// The program's lists over a scratch copy of the generated history. The history's load slices
// are queued here rather than on the run loop, so that a benchmark runs just those that arrange
// the first page.
class ListsBench : public MemoryDesktop {
  public:
    ListsBench() : path_(scratchCopyOf(historyPath())) {
        AppDelegate::registerFactoryDefaults(defaults);
    }
    ~ListsBench() {
        panel.reset();
        if (controller) {
            controller->finish();
        }
        controller.reset();
        removeStore(path_);
    }

    bool launch() {
        try {
            fileBenchList(path_);
        } catch (const Tern::Error& error) {
            setupError_ = error.message();
            return false;
        }
        controller = std::make_unique<CopyPasteController>(environment(path_));
        if (!controller->setup()) {
            return false;
        }
        panel = std::make_unique<PanelControllers>(PanelControllers::Environment{
            .core = *controller,
            .defaults = defaults,
            .alerts = alerts,
            .runLoop = runLoop,
            .shortcutDisplayText = [](const KeyCodeAndModifiers& k) { return k.text(); }});
        history().setLoadScheduler(
            [this](std::function<void()> block) { slices_.push_back(std::move(block)); });
        panel->restore();
        runLoop.runPending();
        arrangeFirstPage();
        return true;
    }

    PasteboardContentsQueue& history() { return *controller->queue(); }
    ObjectContext& context() { return *controller->coreData()->managedObjectContext(); }
    DisplayList* userList() {
        return panel->displayLists.favoritesList(panel->lists.listNamed(kListName));
    }

    // Runs load slices until the first page is arranged (or the list is complete), and loads
    // the page's clippings, as the table does to draw them.
    void arrangeFirstPage() {
        constexpr std::size_t page = ArrayController::kDefaultFirstWindow;
        while (history().isLoading() && history().count() < page && !slices_.empty()) {
            runSlice();
        }
        const std::size_t shown = std::min(history().count(), page);
        for (std::size_t row = 0; row < shown; ++row) {
            benchmark::DoNotOptimize(history().objectAt(row)->load());
        }
    }
    void loadEverything() {
        while (history().isLoading() && !slices_.empty()) {
            runSlice();
        }
    }
    // Forgets the slices of a load that the next one replaces anyway.
    void dropSlices() { slices_.clear(); }

    const std::string& setupError() const { return setupError_; }

    std::unique_ptr<CopyPasteController> controller;
    std::unique_ptr<PanelControllers> panel;

  private:
    void runSlice() {
        auto block = std::move(slices_.front());
        slices_.pop_front();
        block();
    }

    std::string path_;
    std::string setupError_ = "the store did not open";
    std::deque<std::function<void()>> slices_;
};

// One program over one scratch copy for every benchmark (the copy is as large as the history);
// each benchmark starts from All in the manual order with no search.
ListsBench* sharedBench(benchmark::State& state) {
    static std::unique_ptr<ListsBench> bench;
    static bool launched = false;
    if (!bench) {
        bench = std::make_unique<ListsBench>();
        launched = bench->launch();
        std::atexit([] { bench.reset(); });
    }
    if (!launched) {
        state.SkipWithError(bench->setupError().c_str());
        return nullptr;
    }
    auto& panel = *bench->panel;
    panel.filters.closeFilters();
    auto* all = panel.displayLists.allList();
    all->setSortTag1(5);
    all->setSortTag2(0);
    all->setReverseSort(false);
    panel.listButton.showList(all);
    panel.sort.sortQueueForList(*all);
    bench->arrangeFirstPage();
    bench->dropSlices();
    return bench.get();
}

void BM_LoadDisplayList(benchmark::State& state) {
    auto* shared = sharedBench(state);
    if (!shared) {
        return;
    }
    auto& bench = *shared;
    auto* all = bench.panel->displayLists.allList();
    auto* list = bench.userList();
    for (auto _ : state) {
        bench.panel->listButton.showList(list);
        bench.arrangeFirstPage();
        state.PauseTiming();
        bench.dropSlices();
        bench.panel->listButton.showList(all);
        bench.arrangeFirstPage();
        bench.dropSlices();
        state.ResumeTiming();
    }
    bench.panel->listButton.showList(list);
    bench.loadEverything();
    state.SetLabel(historyLabel() + ", list of " + std::to_string(bench.history().count()));
}

void BM_SearchTyping(benchmark::State& state) {
    auto* shared = sharedBench(state);
    if (!shared) {
        return;
    }
    auto& bench = *shared;
    const std::string word = kTypedWord;
    // Each keystroke's times, by its place in the word: the short ones cost most.
    std::vector<std::vector<double>> keystrokes(word.size());
    std::vector<std::vector<double>> keystrokesProcessor(word.size());
    std::size_t typed = 0;
    for (auto _ : state) {
        if (typed == word.size()) {
            state.PauseTiming();
            bench.panel->filters.search("");
            bench.arrangeFirstPage();
            bench.dropSlices();
            typed = 0;
            state.ResumeTiming();
        }
        ++typed;
        const Stopwatch stopwatch;
        bench.panel->filters.search(word.substr(0, typed));
        bench.arrangeFirstPage();
        keystrokes[typed - 1].push_back(stopwatch.wallMilliseconds());
        keystrokesProcessor[typed - 1].push_back(stopwatch.processorMilliseconds());
        state.PauseTiming();
        bench.dropSlices();
        state.ResumeTiming();
    }
    std::vector<double> all;
    std::vector<double> allProcessor;
    for (std::size_t i = 0; i < keystrokes.size(); ++i) {
        all.insert(all.end(), keystrokes[i].begin(), keystrokes[i].end());
        allProcessor.insert(allProcessor.end(), keystrokesProcessor[i].begin(),
                            keystrokesProcessor[i].end());
        state.counters["key" + std::to_string(i + 1) + "_ms"] = median(keystrokes[i]);
    }
    state.counters["median_ms"] = median(all);
    state.counters["median_cpu_ms"] = median(allProcessor);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(historyLabel() + ", per keystroke");
}

void BM_SwitchSort(benchmark::State& state) {
    auto* shared = sharedBench(state);
    if (!shared) {
        return;
    }
    auto& bench = *shared;
    const int tag = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench.panel->sort.selectSort(tag);
        bench.arrangeFirstPage();
        state.PauseTiming();
        bench.dropSlices();
        // Back to the manual order, as each choice starts from it.
        auto* all = bench.panel->displayLists.allList();
        all->setSortTag1(5);
        all->setSortTag2(0);
        bench.panel->sort.sortQueueForList(*all);
        bench.arrangeFirstPage();
        bench.dropSlices();
        state.ResumeTiming();
    }
    state.SetLabel(historyLabel());
}

void BM_DropRows(benchmark::State& state) {
    auto* shared = sharedBench(state);
    if (!shared) {
        return;
    }
    auto& bench = *shared;
    auto& source = bench.panel->dataSource;
    bench.panel->listButton.showList(bench.userList());
    bench.loadEverything();
    const std::size_t count = bench.history().count();
    // Placed by hand once: every rank of the list renumbered by one drop at the top.
    source.beginDrag({count - 1});
    source.acceptDrop(0, false);
    source.endDrag();
    bench.context().save();

    std::mt19937_64 random(7);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < 100; ++i) {
            rows.push_back(random() % count);
        }
        const std::size_t location = random() % (count + 1);
        source.beginDrag(IndexSet(rows));
        state.ResumeTiming();
        benchmark::DoNotOptimize(source.acceptDrop(location, false));
        state.PauseTiming();
        source.endDrag();
        bench.context().save();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100));
    state.SetLabel(historyLabel() + ", list of " + std::to_string(count));
}

BENCHMARK(BM_LoadDisplayList)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Whole words, so that every keystroke counts alike in the median.
BENCHMARK(BM_SearchTyping)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10 * static_cast<benchmark::IterationCount>(sizeof kTypedWord - 1));
BENCHMARK(BM_SwitchSort)
    ->DenseRange(1, 7)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_DropRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
