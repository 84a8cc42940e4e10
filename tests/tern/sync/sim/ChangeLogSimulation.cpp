/*
 * Runs a seeded random simulation of several sync engines sharing one in-memory record server.
 * Each SimSite owns an engine, a record store client and app data in its own folder. Random steps
 * create, modify or delete items, start syncs, run scheduled work, move time, skew site clocks,
 * crash engines, expire tokens or delete the zone. After the steps, faults are turned off and the
 * sites sync until a round changes nothing; then each site's final state and the agreement between
 * sites are checked. World holds the shared randomness, scheduler and server, plus every logged
 * version, which the checks compare against. A failed check throws CheckFailed, which
 * runChangeLogSimulation turns into the outcome.
 */
#include "tern/sync/sim/ChangeLogSimulation.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "tern/Error.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/SyncEngine.h"
#include "tern/sync/memory/MemoryAppData.h"
#include "tern/sync/memory/RecordServer.h"
#include "tern/sync/memory/RecordStoreClient.h"
#include "tern/sync/sim/FaultyRecordStore.h"
#include "tern/sync/sim/SimScheduler.h"

namespace TernSim {

namespace {

using Tern::VectorClock;
using Tern::Sync::Change;
using Tern::Sync::SiteInfo;

// Not derived from std::exception, so only the catch in runChangeLogSimulation handles it.
struct CheckFailed {
    std::string what;
};

void check(bool condition, const std::string& what) {
    if (!condition) {
        throw CheckFailed{what};
    }
}

// The site identity in the settings, which outlive a crash of the engine.
class LastingSiteInfo final : public SiteInfo {
  public:
    // Forwards to the InMemSiteInfo owned by SimSite. The engine gets a new wrapper on each start,
    // while the stored ID and counter survive the crash.
    explicit LastingSiteInfo(Tern::Sync::InMemSiteInfo& stored) : stored_(stored) {}
    std::string siteID() const override { return stored_.siteID(); }
    void setSiteID(const std::string& id) override { stored_.setSiteID(id); }
    std::uint64_t siteCounter() const override { return stored_.siteCounter(); }
    void setSiteCounter(std::uint64_t counter) override { stored_.setSiteCounter(counter); }

  private:
    Tern::Sync::InMemSiteInfo& stored_;
};

// The full clock of a data change, from the base history in `log`.
VectorClock derivedClock(Tern::Sync::ChangeLog& log, const Tern::VectorClockComponent& time) {
    // Takes the clock of the nearest base-history change before the count, or an empty clock, and
    // merges in the component. For example, base {S:2,T:5} and time S:3 give [S:3,T:5].
    VectorClock clock =
        log.vcOfNearestBHChangeBefore(time.siteID(), time.count()).value_or(VectorClock());
    clock.merge(time.vectorClock());
    return clock;
}

// One version of an item as its creator logged it.
struct Version {
    std::string content;  // "(deleted)" for a deletion
    VectorClock clock;
};

struct World {
    explicit World(std::uint64_t seed) : random(seed), scheduler(random) {}

    // All randomness in a run comes from this seeded engine, so the same seed replays the same
    // run.
    std::mt19937_64 random;
    SimScheduler scheduler;
    NetworkFaults faults;
    Tern::Sync::RecordServer server;
    // Shared physical time, moved forward only by randomStep; each site adds its own skew.
    std::uint64_t now = 1'000'000;
    int nextItem = 0;
    int nextVersion = 0;
    std::uint64_t uuidsDrawn = 0;
    // Versions by global ID, and the content of every creator time.
    std::map<std::string, std::vector<Version>> history;
    // Keyed by the creator time's description; record checks that no key ever names two contents.
    std::map<std::string, std::string> contentByCreatorTime;
    // Completion calls per sync request; requests of crashed engines are dropped from it.
    std::map<int, int> completionCalls;
    int nextRequest = 0;

    // Both bounds are inclusive.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
};

class SimSite {
  public:
    // stored_ is built from id_, which is declared earlier and so already holds the moved-in ID.
    SimSite(World& world, std::string id, const std::string& folder)
        : world_(world), id_(std::move(id)), folder_(folder + "/" + id_), stored_(id_) {
        std::filesystem::create_directories(folder_);
        start();
    }

    // Each piece takes a reference to the one built before it, so the order matters. crash tears
    // them down and calls this again.
    void start() {
        queue_ = std::make_unique<SimScheduler::SiteQueue>(world_.scheduler);
        store_ = std::make_unique<FaultyRecordStore>(world_.server, world_.scheduler, world_.random,
                                                     world_.faults);
        Tern::SQLiteLogOptions options;
        options.synchronous = Tern::SQLiteLogOptions::Synchronous::Off;
        client_ = std::make_unique<Tern::Sync::RecordStoreClient>("Hub", *store_, folder_, 20, 5,
                                                                  options);
        Tern::Sync::SyncEngine::Options engineOptions;
        engineOptions.log = options;
        // Site time is shared time plus skew, clamped at 0; for example, 1'000'000 with skew -1
        // gives 999'999.
        engineOptions.physicalClock = [this] {
            const std::int64_t time = static_cast<std::int64_t>(world_.now) + skew_;
            return time > 0 ? static_cast<std::uint64_t>(time) : 0;
        };
        // Fresh site IDs are numbered within the run, so that a seed replays exactly.
        engineOptions.newUUID = [this] { return "RENEWED-" + std::to_string(++world_.uuidsDrawn); };
        engine_ = std::make_unique<Tern::Sync::SyncEngine>(
            std::make_unique<LastingSiteInfo>(stored_), appData_, folder_, *queue_,
            std::move(engineOptions));
    }

    // Drops pending work and closes every connection, then opens everything again.
    void crash() {
        // Requests whose engine is about to be destroyed are no longer expected to complete, so
        // checkAgreement does not count them.
        for (const int request : pendingRequests_) {
            world_.completionCalls.erase(request);
        }
        pendingRequests_.clear();
        // Teardown runs in reverse order of start, so the engine goes before the client, store and
        // queue it refers to.
        engine_.reset();
        client_.reset();
        store_.reset();
        queue_.reset();
        start();
    }

    void sync() {
        // The request stays pending until its completion runs; completionCalls records how many
        // times that happens.
        const int request = world_.nextRequest++;
        world_.completionCalls[request] = 0;
        pendingRequests_.insert(request);
        engine_->syncWithSite(*client_, [this, request](Tern::ErrorPtr) {
            ++world_.completionCalls[request];
            pendingRequests_.erase(request);
        });
    }

    void create() {
        const int item = world_.nextItem++;
        // Global IDs are numbered across all sites, so two sites never create the same one.
        const std::string global = "G" + std::to_string(item);
        const std::string local = appData_.create(newContent("K" + std::to_string(item)));
        // The engine logs the write, and record then reads the resulting change back from the log.
        engine_->logDataWrite(local, global);
        record(global, local);
    }

    void modify() {
        if (appData_.objects().empty()) {
            return;
        }
        const std::string local = pickObject();
        const auto global = engine_->globalIDOfLocalDataID(local);
        check(global.has_value(), "object " + local + " at " + id_ + " has no global ID");
        appData_.modify(
            local, newContent(Tern::Sync::MemoryAppData::contentKey(appData_.objects().at(local))));
        engine_->logDataModification(local);
        record(*global, local);
    }

    void remove() {
        if (appData_.objects().empty()) {
            return;
        }
        const std::string local = pickObject();
        const auto global = engine_->globalIDOfLocalDataID(local);
        check(global.has_value(), "object " + local + " at " + id_ + " has no global ID");
        appData_.removeAppData(local);
        engine_->logDataDeletion(local);
        // An empty local ID makes record note the version as "(deleted)".
        record(*global, "");
    }

    void skew(std::int64_t skew) { skew_ = skew; }

    // Runs syncs to the end with faults off; returns whether anything changed.
    bool syncQuietly() {
        // State covers contents and both logs' clocks, so a sync that only advances a clock still
        // counts as a change.
        const std::string before = state();
        sync();
        world_.scheduler.runUntilIdle();
        return state() != before;
    }

    // The content of every item as this site sees it.
    std::map<std::string, std::string> contents() {
        // Only items this site knows appear: items with neither a local object nor a tombstone are
        // left out.
        std::map<std::string, std::string> result;
        for (const auto& [global, versions] : world_.history) {
            bool tombstone = false;
            const auto local = engine_->localIDOfGlobalDataID(global, tombstone);
            if (local) {
                const auto object = appData_.objects().find(*local);
                // "(missing object)" marks a record that points at an object the app data no
                // longer has.
                result[global] =
                    object != appData_.objects().end() ? object->second : "(missing object)";
            } else if (tombstone) {
                result[global] = "(deleted)";
            }
        }
        return result;
    }

    void checkFinalState() {
        const std::string prefix = "site " + id_ + ": ";
        check(!engine_->isSyncing(*client_), prefix + "a syncing flag is still set");
        // After convergence, nothing may be left waiting in the download log.
        check(client_->downloadLog().allCreatorIDs().empty(),
              prefix + "the download log is not empty");
        // Every object stands for exactly one item.
        std::map<std::string, int> references;
        // Each object must map to a global ID, and no global ID may be mapped from two objects.
        for (const auto& [local, payload] : appData_.objects()) {
            const auto global = engine_->globalIDOfLocalDataID(local);
            check(global.has_value(), prefix + "object " + payload + " has no record");
            ++references[*global];
        }
        for (const auto& [global, count] : references) {
            check(count == 1, prefix + global + " has " + std::to_string(count) + " objects");
        }
        // The log's clock covers its rows.
        Tern::Sync::ChangeLog& log = logOfEngine();
        // For every creator, the highest count in the rows must not exceed that creator's counter
        // in the log's clock.
        const VectorClock clock = log.vectorClock();
        for (const std::string& creator : log.allCreatorIDs()) {
            check(
                log.highestCreatorCount(creator) <= clock.counter(creator),
                prefix + "the clock " + clock.description() + " is behind the rows of " + creator);
        }
        // Each item's version is the content its creator gave it, and no recorded version of
        // the item is newer.
        const auto seen = contents();
        for (const auto& [global, versions] : world_.history) {
            // The kept record's creator time must name a version that some site actually logged,
            // and the site must show that version's content.
            const auto record = log.dataChangeWithGlobalID(global);
            check(record.has_value(), prefix + global + " has no record");
            const std::string key = record->creatorTime().description();
            const auto content = world_.contentByCreatorTime.find(key);
            check(content != world_.contentByCreatorTime.end(),
                  prefix + global + " holds the unknown version " + key);
            check(seen.at(global) == content->second, prefix + global + " shows " +
                                                          seen.at(global) + " but its version " +
                                                          key + " is " + content->second);
            // The kept version may be concurrent with others, but it must not be before any
            // version recorded for the item.
            const VectorClock winner = derivedClock(log, record->creatorTime());
            for (const Version& version : versions) {
                check(!winner.isBefore(version.clock),
                      prefix + global + " kept " + winner.description() + " although the newer " +
                          version.clock.description() + " (" + version.content + ") exists");
            }
        }
    }

    const std::string& id() const { return id_; }

  private:
    std::string newContent(const std::string& key) {
        // The version number is shared by all sites, so every content string is unique, for
        // example "K3|v17".
        return key + "|v" + std::to_string(world_.nextVersion++);
    }

    std::string pickObject() {
        auto object = appData_.objects().begin();
        // Picks a uniform index into the objects in map order.
        std::advance(object, world_.uniform(0, static_cast<int>(appData_.objects().size()) - 1));
        return object->first;
    }

    // Notes the version just logged for `global` (`local` empty for a deletion).
    void record(const std::string& global, const std::string& local) {
        Tern::Sync::ChangeLog& log = logOfEngine();
        const auto change = log.dataChangeWithGlobalID(global);
        check(change.has_value(), "site " + id_ + " logged no change for " + global);
        // A creator time that names two different contents would mean two versions got the same
        // stamp.
        const std::string content = local.empty() ? "(deleted)" : appData_.objects().at(local);
        const std::string key = change->creatorTime().description();
        const auto [entry, added] = world_.contentByCreatorTime.emplace(key, content);
        check(added || entry->second == content,
              "creator time " + key + " names both " + entry->second + " and " + content);
        // Converts the creator time into a full clock using this site's stored info and log, so
        // later checks can order versions.
        Tern::Sync::TimeManager time(stored_, log, nullptr);
        world_.history[global].push_back(
            {content, time.creatorTimeToVectorClock(change->creatorTime())});
    }

    // A second connection to the engine's log, for reading what the engine wrote.
    Tern::Sync::ChangeLog& logOfEngine() {
        // Opened on first use, on the log file inside the site's folder.
        if (!reader_) {
            Tern::SQLiteLogOptions options;
            options.synchronous = Tern::SQLiteLogOptions::Synchronous::Off;
            reader_ = std::make_unique<Tern::Sync::ChangeLog>(folder_ + "/ChangeLog.db", options);
        }
        return *reader_;
    }

    std::string state() {
        std::ostringstream text;
        for (const auto& [global, content] : contents()) {
            text << global << '=' << content << ';';
        }
        // The download log's clock and the change log's clock are appended after the contents,
        // separated by '/'.
        text << client_->downloadLog().vectorClock().serialized();
        Tern::Sync::ChangeLog& log = logOfEngine();
        text << '/' << log.vectorClock().serialized();
        return text.str();
    }

    World& world_;
    std::string id_;
    std::string folder_;
    std::int64_t skew_ = 0;
    Tern::Sync::InMemSiteInfo stored_;
    Tern::Sync::MemoryAppData appData_;
    // Rebuilt on each start; stored_, appData_ and reader_ live as long as the SimSite does.
    std::unique_ptr<SimScheduler::SiteQueue> queue_;
    std::unique_ptr<FaultyRecordStore> store_;
    std::unique_ptr<Tern::Sync::RecordStoreClient> client_;
    std::unique_ptr<Tern::Sync::SyncEngine> engine_;
    std::unique_ptr<Tern::Sync::ChangeLog> reader_;
    // The site's sync requests whose completion has not yet run.
    std::set<int> pendingRequests_;
};

void randomStep(World& world, std::vector<std::unique_ptr<SimSite>>& sites) {
    // The roll is out of 200: create 40, modify 30, remove 15, sync 40, run work 50, time 8, crash
    // 5, skew 5, expire tokens 4, delete zone 2, and crash plus expire 1.
    SimSite& site = *sites[static_cast<std::size_t>(world.uniform(0, int(sites.size()) - 1))];
    const int roll = world.uniform(0, 199);
    if (roll < 40) {
        site.create();
    } else if (roll < 70) {
        site.modify();
    } else if (roll < 85) {
        site.remove();
    } else if (roll < 125) {
        site.sync();
    } else if (roll < 175) {
        // Runs up to count scheduled tasks, stopping early once runOne returns false.
        for (int count = world.uniform(1, 20); count > 0 && world.scheduler.runOne(); --count) {
        }
    } else if (roll < 183) {
        // Time moves forward by 0 to 3 on each such step.
        world.now += static_cast<std::uint64_t>(world.uniform(0, 3));
    } else if (roll < 188) {
        site.crash();
    } else if (roll < 193) {
        // Skews of 0 and 1 second make equal physical times across sites common.
        site.skew(world.uniform(-1, 1));
    } else if (roll < 197) {
        world.server.expireTokens();
    } else if (roll < 199) {
        world.server.deleteZone();
    } else {
        site.crash();
        world.server.expireTokens();
    }
}

void converge(World& world, std::vector<std::unique_ptr<SimSite>>& sites) {
    // Pending work is drained with faults off before the quiet sync rounds begin.
    world.faults.enabled = false;
    world.scheduler.runUntilIdle();
    for (int round = 0; round < 10; ++round) {
        bool changed = false;
        for (auto& site : sites) {
            // syncQuietly is called first, so every site syncs in every round even after another
            // site reported a change.
            changed = site->syncQuietly() || changed;
        }
        if (!changed) {
            return;
        }
    }
    // Reached only if all 10 rounds changed something.
    check(false, "no quiet round after 10 rounds of syncs");
}

void checkAgreement(World& world, std::vector<std::unique_ptr<SimSite>>& sites) {
    for (auto& site : sites) {
        site->checkFinalState();
    }
    // The first site's contents serve as the reference; every other site must show the same
    // content for each item it lists.
    const auto first = sites.front()->contents();
    for (auto& site : sites) {
        const auto contents = site->contents();
        for (const auto& [global, content] : first) {
            const auto other = contents.find(global);
            check(other != contents.end() && other->second == content,
                  "sites " + sites.front()->id() + " and " + site->id() + " differ on " + global +
                      ": " + content + " vs. " +
                      (other != contents.end() ? other->second : "(unknown)"));
        }
    }
    // Each sync request left in the map must have completed exactly once.
    for (const auto& [request, calls] : world.completionCalls) {
        check(calls == 1, "sync request " + std::to_string(request) + " completed " +
                              std::to_string(calls) + " times");
    }
}

}  // namespace

SimulationOutcome runChangeLogSimulation(std::uint64_t seed, int siteCount, int steps) {
    SimulationOutcome outcome;
    // The engines trace every step; a run keeps only its verdict.
    std::fflush(stdout);
    TernTest::TemporaryFolder folder;
    World world(seed);
    std::vector<std::unique_ptr<SimSite>> sites;
    try {
        // Site IDs are taken in order from this list.
        const char* const ids[] = {"SITE-A", "SITE-B", "SITE-C", "SITE-D", "SITE-E"};
        for (int index = 0; index < siteCount; ++index) {
            sites.push_back(std::make_unique<SimSite>(world, ids[index], folder.file("sites")));
        }
        // outcome.step keeps the step index reached, so a failure during the steps reports where
        // it happened; after the loop it equals steps.
        for (outcome.step = 0; outcome.step < steps; ++outcome.step) {
            randomStep(world, sites);
        }
        converge(world, sites);
        checkAgreement(world, sites);
    } catch (const CheckFailed& failure) {
        outcome.passed = false;
        outcome.failure = failure.what;
    } catch (const Tern::Error& error) {
        outcome.passed = false;
        outcome.failure = "unexpected error: " + error.message();
    }
    return outcome;
}

}  // namespace TernSim
