// The panel's lists on the generated history (one scratch copy of it, removed at exit), through
// the same controllers the panel uses. Each benchmark times what the user waits for: from the
// action to the first page of the list arranged (the rest of a long list loads in slices after
// that, which these figures leave out).
//
//   BM_LoadDisplayList  switching from All to the user list "List 0";
//   BM_SearchTyping     typing "zephy" into the search field of All, one keystroke per iteration
//                       (the first two, too short for the search index, walk the list in slices
//                       until a page is found);
//   BM_SwitchSort/<tag> choosing a sort order from the menu while All is shown in the manual one;
//   BM_DropRows         dropping 100 rows into the manual order of "List 0", its ranks already
//                       placed by hand once (untimed), each drop saved untimed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/capture/AppDelegate.h"
#include "app/capture/CopyPasteController.h"
#include "app/ui/PanelControllers.h"
#include "support/HistoryGenerator.h"
#include "support/MemoryDesktop.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

constexpr char kListName[] = "List 0";
constexpr char kTypedWord[] = "zephy";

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

    // Runs load slices until the first page is arranged (or the list is complete).
    void arrangeFirstPage() {
        while (history().isLoading() && history().count() < ArrayController::kDefaultFirstWindow &&
               !slices_.empty()) {
            runSlice();
        }
    }
    void loadEverything() {
        while (history().isLoading() && !slices_.empty()) {
            runSlice();
        }
    }
    // Forgets the slices of a load that the next one replaces anyway.
    void dropSlices() { slices_.clear(); }

    std::unique_ptr<CopyPasteController> controller;
    std::unique_ptr<PanelControllers> panel;

  private:
    void runSlice() {
        auto block = std::move(slices_.front());
        slices_.pop_front();
        block();
    }

    std::string path_;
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
        state.SkipWithError("the store did not open");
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
        bench.panel->filters.search(word.substr(0, typed));
        bench.arrangeFirstPage();
        state.PauseTiming();
        bench.dropSlices();
        state.ResumeTiming();
    }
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

BENCHMARK(BM_LoadDisplayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSort)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
