// Benchmarks of the site-based sync engine over SQLite logs in a temporary folder (durable WAL
// logs, as the application opens them): merging 10,000 updates from one log into a local site
// (objects created through in-memory user data), a sync with nothing new between a local site of
// 10,000 items and its remote log, and recording one local change (median, 99th percentile and
// longest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "tern/data/ByteBuffer.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/InMemUserData.h"
#include "tern/sync/LocalSite.h"
#include "tern/sync/RemoteSite.h"
#include "tern/sync/SQLiteUpdateLog.h"
#include "tern/sync/SendTask.h"

namespace {

using namespace Tern::Sync;
using QuillboxBench::ScratchFolder;

constexpr int kItems = 10'000;

std::string keyOf(const Tern::Bytes& payload) {
    const std::string text(reinterpret_cast<const char*>(payload.bytes()), payload.length());
    return text.substr(0, text.find(':'));
}

std::shared_ptr<const Tern::Bytes> payloadOf(const std::string& text) {
    return std::make_shared<Tern::ByteBuffer>(text.data(), text.size());
}

SiteEnvironment quietEnvironment() {
    return {systemPhysicalTime, [](const std::string&) {}};
}

struct Local {
    std::shared_ptr<InMemUserData::Objects> objects =
        std::make_shared<InMemUserData::Objects>(keyOf);
    std::unique_ptr<LocalSite> site;

    Local(const std::string& path, const std::string& siteID) {
        site = std::make_unique<LocalSite>(
            std::make_unique<InMemUserData>(objects), SQLiteUpdateLog::open(path),
            std::make_unique<InMemSiteInfo>(siteID), quietEnvironment());
    }

    void create(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string key = "K" + std::to_string(i);
            const std::string localID =
                objects->add(payloadOf(key + ":a clipping of some ordinary length, " + key));
            site->updateRegister().addNewDataUpdate(localID, "G" + std::to_string(i),
                                                    [](Tern::ErrorPtr error) {
                                                        if (error) {
                                                            std::abort();
                                                        }
                                                    });
        }
    }
};

std::unique_ptr<RemoteSite> remote(const std::string& path) {
    return std::make_unique<RemoteSite>(
        SQLiteUpdateLog::open(path), std::make_unique<InMemSiteInfo>("REMOTE"), quietEnvironment());
}

bool runSend(SiteImp& sender, SiteImp& receiver) {
    bool ok = false;
    SendTask task(sender, receiver, nullptr);
    task.run([&](Tern::ErrorPtr error) { ok = !error; });
    return ok;
}

// A remote log holding 10,000 updates with payloads, merged into a fresh local site: each update
// is fetched in causal order, its object created and its row and clock written.
void BM_SiteMergeUpdates(benchmark::State& state) {
    ScratchFolder folder;
    auto source = remote(folder.file("remote.db"));
    {
        Local origin(folder.file("origin.db"), "ORIGIN");
        origin.create(kItems);
        if (!runSend(origin.site->imp(), source->imp())) {
            state.SkipWithError("preparing the remote log failed");
            return;
        }
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Local receiver(folder.file("receiver" + std::to_string(round++) + ".db"), "RECEIVER");
        state.ResumeTiming();
        if (!runSend(source->imp(), receiver.site->imp()) ||
            receiver.objects->payloads().size() != kItems) {
            state.SkipWithError("the merge failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["updates"] = kItems;
}
BENCHMARK(BM_SiteMergeUpdates)->Unit(benchmark::kMillisecond)->Iterations(3);

// A full sync (receive, then send) of a local site of 10,000 items with a remote that has them all.
void BM_SiteSyncNothingNew(benchmark::State& state) {
    ScratchFolder folder;
    Local local(folder.file("local.db"), "LOCAL");
    auto hub = remote(folder.file("remote.db"));
    local.site->addRemoteSite(*hub);
    local.create(kItems);
    bool ok = false;
    local.site->sync([&](Tern::ErrorPtr error) { ok = !error; });
    if (!ok) {
        state.SkipWithError("the first sync failed");
        return;
    }
    for (auto _ : state) {
        ok = false;
        local.site->sync([&](Tern::ErrorPtr error) { ok = !error; });
        if (!ok) {
            state.SkipWithError("a sync failed");
        }
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_SiteSyncNothingNew)->Unit(benchmark::kMillisecond);

// Recording one modification of a local object (a new version replaces the old in the log, with
// its clock, in one transaction), in a log of 10,000 items that has merged another site's updates.
void BM_SiteRecordLocalChange(benchmark::State& state) {
    ScratchFolder folder;
    Local local(folder.file("local.db"), "LOCAL");
    local.create(kItems);
    std::vector<std::string> localIDs;
    for (const auto& [localID, payload] : local.objects->payloads()) {
        localIDs.push_back(localID);
    }
    std::vector<double> milliseconds;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& localID = localIDs[next++ % localIDs.size()];
        local.objects->set(localID, payloadOf(keyOf(*local.objects->payloads().at(localID)) +
                                              ":edited " + std::to_string(next)));
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        local.site->updateRegister().refreshModifiedData(
            localID, [&](Tern::ErrorPtr error) { ok = !error; });
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!ok) {
            state.SkipWithError("recording failed");
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    auto percentile = [&](double p) {
        return milliseconds[std::size_t(p * double(milliseconds.size() - 1))];
    };
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = percentile(1.0);
    state.counters["items"] = kItems;
}
BENCHMARK(BM_SiteRecordLocalChange)->Iterations(2000);

}  // namespace
