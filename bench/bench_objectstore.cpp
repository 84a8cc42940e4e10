// Object store benchmarks over a generic model shaped like the history: notes with a creation date,
// each pointing to an attachment with an indexed checksum-like integer and lazy data.
// Sizes: QUILLBOX_BENCH_ROWS notes (default 100000), built once into a temporary store file.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "store/Key.h"
#include "store/Model.h"
#include "store/ObjectContext.h"
#include "store/StoreCoordinator.h"

using namespace Quillbox;

namespace {

// The model is built once in a static and shared by every coordinator, so each opening of the file
// sees the same entities. Notes cascade-delete their attachment, and the indexes on "created",
// "attachment" and "checksum" serve the sorted fetches and the lookup through the to-one
// relationship.
std::shared_ptr<const Model> benchModel() {
    static auto model = [] {
        auto m = std::make_shared<Model>(1);
        auto& note = m->addEntity("Note");
        note.addAttribute({.name = "title", .searchable = true});
        note.addAttribute({.name = "created", .type = AttributeType::Date, .optional = false});
        note.addAttribute({.name = "uses", .type = AttributeType::Int64, .optional = false});
        note.addRelationship({.name = "attachment",
                              .destinationName = "Attachment",
                              .deleteRule = DeleteRule::Cascade});
        note.addIndex({"created"});
        note.addIndex({"attachment"});
        auto& attachment = m->addEntity("Attachment");
        attachment.addAttribute({.name = "checksum", .type = AttributeType::Int64});
        attachment.addAttribute({.name = "text", .searchable = true});
        attachment.addAttribute({.name = "data", .type = AttributeType::Binary, .lazy = true});
        attachment.addIndex({"checksum"});
        m->finish();
        return m;
    }();
    return model;
}

std::int64_t rows() {
    const char* text = std::getenv("QUILLBOX_BENCH_ROWS");
    return text ? std::atoll(text) : 100000;
}

// Multiplies by a fixed odd constant so neighbouring rows get widely spread keys, e.g. i = 2 gives
// 5309871522. Distinct rows give distinct checksums as long as the product does not overflow.
std::int64_t checksumOf(std::int64_t i) {
    return i * 2654435761LL;
}

// Gives note i a creation date of 1.7e9 + i seconds, so a higher i is always newer and newest()
// returns the highest indexes first. The 512 data bytes all equal the low byte of i.
void addNote(ObjectContext& context, std::int64_t i) {
    auto attachment = context.insert("Attachment");
    attachment->setValue("checksum", checksumOf(i));
    attachment->setValue("text", "clipping number " + std::to_string(i));
    attachment->setValue("data", ByteArray(512, std::uint8_t(i)));
    auto note = context.insert("Note");
    note->setValue("title", "Note " + std::to_string(i));
    note->setValue("created", dateFromSecondsSince1970(1.7e9 + double(i)));
    note->setObject("attachment", attachment);
}

// Built by the first call only. The folder name carries the process id, so concurrent runs do not
// share a file.
const std::string& storePath() {
    static std::string path = [] {
        auto folder =
            std::filesystem::temp_directory_path() / ("quillbox-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string file = (folder / "Bench.storedata").string();
        auto context = StoreCoordinator::open(benchModel(), file)->makeMainContext();
        std::int64_t count = rows();
        for (std::int64_t i = 0; i < count; ++i) {
            addNote(*context, i);
            // Saves after every 10,000 inserts, at i = 9999, 19999 and so on, which bounds the
            // unsaved work the context holds. The final save below covers any remainder that is
            // not a multiple of 10,000.
            if (i % 10000 == 9999) {
                context->save();
            }
        }
        context->save();
        std::cout << "store with " << count << " notes at " << file << std::endl;
        return file;
    }();
    return path;
}

FetchRequest newest(std::size_t limit) {
    return {.entityName = "Note",
            .sortDescriptors = {{.keyPath = "created", .ascending = false}},
            .limit = limit};
}

// Reopens the store file in every iteration, so each measured pass pays for opening the store as
// well as for the sorted fetch through the "created" index.
void BM_OpenStoreAndFetchNewest50(benchmark::State& state) {
    const auto& path = storePath();
    for (auto _ : state) {
        auto context = StoreCoordinator::open(benchModel(), path)->makeMainContext();
        auto notes = context->fetch(newest(50));
        benchmark::DoNotOptimize(notes);
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_OpenStoreAndFetchNewest50)->Unit(benchmark::kMillisecond);

void BM_InsertAndSaveOneNote(benchmark::State& state) {
    auto context = StoreCoordinator::open(benchModel(), storePath())->makeMainContext();
    // Continues the index past the built rows, so new checksums and dates never repeat stored
    // ones. The notes it saves stay in the file and are seen by the benchmarks that run after it.
    std::int64_t i = rows();
    for (auto _ : state) {
        addNote(*context, i++);
        context->save();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertAndSaveOneNote)->Unit(benchmark::kMicrosecond);

void BM_FindByIndexedIntegerThroughToOne(benchmark::State& state) {
    auto context = StoreCoordinator::open(benchModel(), storePath())->makeMainContext();
    std::int64_t i = 0;
    for (auto _ : state) {
        FetchRequest request = newest(2);
        // The index wraps around the built rows, e.g. i = 100000 looks up row 0 again. The limit
        // of 2 in newest(2) lets a duplicate match show up as a size of 2.
        request.predicate = Key("attachment.checksum") == checksumOf(i++ % rows());
        auto found = context->fetch(request);
        if (found.size() != 1) {
            state.SkipWithError("not found");
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByIndexedIntegerThroughToOne)->Unit(benchmark::kMicrosecond);

void BM_CountAll(benchmark::State& state) {
    auto context = StoreCoordinator::open(benchModel(), storePath())->makeMainContext();
    for (auto _ : state) {
        benchmark::DoNotOptimize(context->count({.entityName = "Note"}));
    }
}
BENCHMARK(BM_CountAll)->Unit(benchmark::kMillisecond);

void BM_FetchNewest50WithUnsavedInsert(benchmark::State& state) {
    auto context = StoreCoordinator::open(benchModel(), storePath())->makeMainContext();
    // Gives an index far past every saved row, so this unsaved note is the newest and leads each
    // fetch. It is never saved.
    addNote(*context, rows() + 1000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(context->fetch(newest(50)));
    }
}
BENCHMARK(BM_FetchNewest50WithUnsavedInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the store before any benchmark runs, so its message is printed ahead of the results.
    storePath();
    benchmark::RunSpecifiedBenchmarks();
    // Removes the whole per-process folder together with the store file.
    std::filesystem::remove_all(std::filesystem::path(storePath()).parent_path());
    return 0;
}
