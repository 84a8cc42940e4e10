// The change-log engine: integrating downloaded changes, a sync that finds nothing new, and
// recording one local change, at 10,000 items. The logs are real SQLite files with the settings
// the engine uses (write-ahead log, synchronous=NORMAL); the app data and the remote record store
// are the in-memory ones, so the figures are those of the engine and its logs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "tern/data/ByteBuffer.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/SyncEngine.h"
#include "tern/sync/memory/MemoryAppData.h"
#include "tern/sync/memory/RecordServer.h"
#include "tern/sync/memory/RecordStoreClient.h"

namespace {

using namespace Tern::Sync;
using QuillboxBench::ScratchFolder;

constexpr int kItems = 10'000;

// Runs every posted block at once, in order.
class ImmediateQueue final : public Tern::Async::RunQueue {
  public:
    void runAsync(Block block) override {
        blocks_.push_back(std::move(block));
        if (running_) {
            return;
        }
        running_ = true;
        while (!blocks_.empty()) {
            Block next = std::move(blocks_.front());
            blocks_.erase(blocks_.begin());
            next();
        }
        running_ = false;
    }
    void runSync(Block block) override { block(); }
    bool isCurrent() const override { return true; }

  private:
    std::vector<Block> blocks_;
    bool running_ = false;
};

std::string payloadOf(int item, int version) {
    // About the size of a short text clipping's payload.
    return "K" + std::to_string(item) + "|" + std::string(200, 'x') + std::to_string(version);
}

// One engine with its app data and its client of a shared record server.
struct BenchSite {
    BenchSite(const std::string& id, RecordServer& server, const ScratchFolder& folder)
        : path(folder.folder(id)),
          engine(std::make_unique<InMemSiteInfo>(id), appData, path, queue),
          client("Hub", server, path, 500, 500) {}

    Tern::ErrorPtr sync() {
        std::optional<Tern::ErrorPtr> result;
        engine.syncWithSite(client, [&](Tern::ErrorPtr error) { result = std::move(error); });
        return result ? std::move(*result) : Tern::makeError("the sync did not end");
    }

    std::string path;
    ImmediateQueue queue;
    MemoryAppData appData;
    SyncEngine engine;
    RecordStoreClient client;
};

void fail(benchmark::State& state, const Tern::ErrorPtr& error) {
    state.SkipWithError(error ? error->message().c_str() : "failed");
}

// Another site's 10,000 new items, downloaded and then integrated: the figure is the integration.
void BM_ChangeLogIntegrateChanges(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFolder folder;
        RecordServer server;
        auto source = std::make_unique<BenchSite>("SOURCE", server, folder);
        for (int item = 0; item < kItems; ++item) {
            source->engine.logDataWrite(source->appData.create(payloadOf(item, 0)),
                                        "G" + std::to_string(item));
        }
        if (auto error = source->sync()) {
            fail(state, error);
            return;
        }
        BenchSite target("TARGET", server, folder);
        std::optional<Tern::ErrorPtr> downloaded;
        target.client.downloadAllNewChanges(
            [&](Tern::ErrorPtr error) { downloaded = std::move(error); });
        if (!downloaded || *downloaded) {
            fail(state, downloaded ? std::move(*downloaded) : Tern::ErrorPtr());
            return;
        }
        std::fflush(stdout);
        state.ResumeTiming();
        // The sync downloads nothing more and uploads nothing: its time is the integration's.
        if (auto error = target.sync()) {
            fail(state, error);
            return;
        }
        state.PauseTiming();
        if (target.appData.objects().size() != static_cast<std::size_t>(kItems)) {
            state.SkipWithError("not every change was integrated");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ChangeLogIntegrateChanges)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Two sites that hold the same 10,000 items: a sync that finds nothing to download or upload.
void BM_ChangeLogSyncNothingNew(benchmark::State& state) {
    ScratchFolder folder;
    RecordServer server;
    BenchSite site("SITE", server, folder);
    for (int item = 0; item < kItems; ++item) {
        site.engine.logDataWrite(site.appData.create(payloadOf(item, 0)),
                                 "G" + std::to_string(item));
    }
    if (auto error = site.sync()) {
        fail(state, error);
        return;
    }
    for (auto _ : state) {
        if (auto error = site.sync()) {
            fail(state, error);
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ChangeLogSyncNothingNew)->Unit(benchmark::kMillisecond);

double threadCPUMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Logging one modification in a log of 10,000 items; reports the 99th percentile in real time
// and in CPU time (the figure to read on a loaded machine).
void BM_ChangeLogRecordLocalChange(benchmark::State& state) {
    ScratchFolder folder;
    RecordServer server;
    BenchSite site("SITE", server, folder);
    std::vector<std::string> locals;
    for (int item = 0; item < kItems; ++item) {
        locals.push_back(site.appData.create(payloadOf(item, 0)));
        site.engine.logDataWrite(locals.back(), "G" + std::to_string(item));
    }
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCPUMicros();
        site.engine.logDataModification(locals[next++ % locals.size()]);
        cpuMicros.push_back(threadCPUMicros() - cpuStart);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    std::sort(cpuMicros.begin(), cpuMicros.end());
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["p99_cpu_us"] = cpuMicros[cpuMicros.size() * 99 / 100];
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeLogRecordLocalChange)->Unit(benchmark::kMicrosecond);

}  // namespace
