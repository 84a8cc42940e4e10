// The history's sort orders on the generated history: BM_SortFirstPage/<tag>/<reversed> fetches the
// first 50 clippings of the All list, as the table's first screen does; BM_SortAllIDs/<tag>/
// <reversed> reads the row IDs of the whole list in that order, as an array controller that keeps
// object IDs does. Tags with many ties have creation date as their secondary order, which is what
// choosing them from the default manual order gives.
#include <benchmark/benchmark.h>

#include "app/lists/ClippingSortDescriptors.h"
#include "app/model/PasteboardModel.h"
#include "store/ContextFetcher.h"
#include "store/StoreConnection.h"
#include "support/StoreBench.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

constexpr int kDefaultPrimaryTag = 5;

FetchRequest firstPageRequest(int tag, bool reversed, std::size_t limit) {
    ClippingSortDescriptors descriptors(
        true, [](const KeyCodeAndModifiers& shortcut) { return shortcut.text(); });
    int secondary = ClippingSortDescriptors::secondaryTagAfterChoosing(tag, kDefaultPrimaryTag, 0);
    return {.entityName = EntityName::kContents,
            .sortDescriptors = descriptors.forSortTags(tag, secondary, reversed),
            .limit = limit};
}

void BM_SortFirstPage(benchmark::State& state) {
    OpenHistory history(historyPath());
    auto request = firstPageRequest(static_cast<int>(state.range(0)), state.range(1) != 0, 50);
    for (auto _ : state) {
        auto page = history.context->fetch(request);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * 50);
    state.SetLabel(historyLabel());
}

void BM_SortAllIDs(benchmark::State& state) {
    OpenHistory history(historyPath());
    auto request = firstPageRequest(static_cast<int>(state.range(0)), state.range(1) != 0, 0);
    std::vector<Value> parameters;
    std::string sql = ContextFetcher(*history.context, request).orderedQuery(parameters);
    // The same query, reading only the row IDs.
    sql = "SELECT t0.\"_id\"" + sql.substr(sql.find(" FROM "));
    auto database = Tern::SQLite::open(historyPath());
    auto statement = database->prepare(sql);
    std::size_t count = 0;
    for (auto _ : state) {
        std::vector<std::int64_t> ids;
        StoreConnection::bindAll(*statement, parameters);
        statement->execute([&](const Tern::SQLiteRow& row, bool&) { ids.push_back(row.int64(0)); });
        count = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetLabel(historyLabel());
}

void everyOrder(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond);
    for (int tag = ClippingSortDescriptors::kFirstSortTag;
         tag <= ClippingSortDescriptors::kLastSortTag; ++tag) {
        for (int reversed : {0, 1}) {
            benchmark->Args({tag, reversed});
        }
    }
}

BENCHMARK(BM_SortFirstPage)->Apply(everyOrder);
BENCHMARK(BM_SortAllIDs)->Apply(everyOrder);

}  // namespace
