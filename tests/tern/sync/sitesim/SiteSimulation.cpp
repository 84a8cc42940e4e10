/*
 * Runs one seeded simulation of update-log sites that sync through a shared hub log file. Each
 * site has a LocalSite over its own SQLite log and over in-memory objects that outlive its
 * crashes. It reaches the hub through a RemoteSite whose log is wrapped in FaultyUpdateLog. Random
 * steps create, modify and delete objects, sync, crash and reopen sites, deliver held completions,
 * and move or skew time; each local change is noted as a version keyed by its creator time.
 * Afterwards quiesce() turns the faults off and syncs until a round changes nothing, and check()
 * compares every site and the hub with the noted versions. Any breach throws Failure, which
 * runSiteSimulation turns into a message.
 */
#include "tern/sync/sitesim/SiteSimulation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "tern/data/ByteBuffer.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/InMemUserData.h"
#include "tern/sync/LocalSite.h"
#include "tern/sync/RemoteSite.h"
#include "tern/sync/SQLiteUpdateLog.h"
#include "tern/sync/sim/CallFaults.h"
#include "tern/sync/sim/CompletionPool.h"
#include "tern/sync/sim/SeededRandom.h"
#include "tern/sync/sim/VirtualTime.h"
#include "tern/sync/sitesim/FaultyUpdateLog.h"

namespace TernSim {

namespace {

using Tern::VectorClock;
using Tern::Sync::Update;
using Payload = std::shared_ptr<const Tern::Bytes>;

// A null payload reads as "", the same text that noteVersion and finalVersions use for a deleted
// item.
std::string textOf(const Payload& payload) {
    return payload ? std::string(reinterpret_cast<const char*>(payload->bytes()), payload->length())
                   : std::string();
}

Payload payloadOf(const std::string& text) {
    return std::make_shared<Tern::ByteBuffer>(text.data(), text.size());
}

// The content key of a simulated object: its payload up to the first ':' ("K<site>-<n>").
std::string contentKey(const Tern::Bytes& payload) {
    const std::string text(reinterpret_cast<const char*>(payload.bytes()), payload.length());
    return text.substr(0, text.find(':'));
}

// Thrown by every check of the run; runSiteSimulation catches it as a std::exception and reports
// its text.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One version of an item as its creator recorded it: what every site must agree on.
struct Version {
    VectorClock clock;
    std::string payload;  // empty for a deletion
};

// Counts the calls of the handlers the run hands out; each must be called once, unless its site
// crashed before it could be.
class HandlerLedger {
  public:
    // The returned completion refers to its entry by index, so entries are only appended, never
    // removed. The ledger must outlive every handler it has handed out.
    Tern::Async::Completion track(int site, std::string what) {
        const std::size_t id = entries_.size();
        entries_.push_back({site, std::move(what), 0, false});
        return [this, id](Tern::ErrorPtr error) {
            ++entries_[id].calls;
            if (error) {
                lastError_ = error->message();
            }
        };
    }
    // Called when a site closes: handlers that haven't run by then are excused. A later call to
    // one of them still counts, and a second call still fails check().
    void abandon(int site) {
        for (auto& entry : entries_) {
            if (entry.site == site && entry.calls == 0) {
                entry.abandoned = true;
            }
        }
    }
    void check() const {
        for (const auto& entry : entries_) {
            // For example, a sync handler called twice fails, and so does one never called at a
            // site that never crashed.
            if (entry.calls > 1 || (entry.calls == 0 && !entry.abandoned)) {
                throw Failure("handler of " + entry.what + " at site " +
                              std::to_string(entry.site) + " called " +
                              std::to_string(entry.calls) + " times");
            }
        }
    }
    std::size_t callsSoFar() const {
        std::size_t calls = 0;
        for (const auto& entry : entries_) {
            calls += entry.calls;
        }
        return calls;
    }
    const std::string& lastError() const { return lastError_; }

  private:
    struct Entry {
        int site;
        std::string what;
        int calls;
        bool abandoned;
    };
    std::vector<Entry> entries_;
    std::string lastError_;
};

class Simulation {
  public:
    Simulation(const SiteSimulationOptions& options, std::string folder)
        : options_(options), folder_(std::move(folder)), random_(options.seed), faults_(random_) {
        // Rates are set before any site opens, because every site's hub wrapper draws from
        // faults_.
        faults_.setRates({3, 3, 40});
        for (int index = 0; index < options.sites; ++index) {
            auto site = std::make_unique<SimSite>();
            // Sites are named SITE-A, SITE-B and so on, in index order. A site may later take
            // another ID, which close() saves.
            site->siteID = "SITE-" + std::string(1, static_cast<char>('A' + index));
            // The object store is shared, so the same objects are handed to every LocalSite the
            // site opens; they survive its crashes.
            site->objects = std::make_shared<Tern::Sync::InMemUserData::Objects>(contentKey);
            sites_.push_back(std::move(site));
            open(index);
        }
    }

    ~Simulation() {
        // Closing every site saves its identity and excuses its pending handlers before the ledger
        // is checked or destroyed.
        for (std::size_t index = 0; index < sites_.size(); ++index) {
            close(static_cast<int>(index));
        }
    }

    void run() {
        for (step_ = 1; step_ <= options_.steps; ++step_) {
            takeRandomStep();
        }
        // A failure in quiesce() or check() reports a step one past options_.steps, because the
        // loop has already gone past the last step.
        quiesce();
        check();
    }

    int step() const { return step_; }

  private:
    struct SimSite {
        std::string siteID;
        // Saved at close() and given to the next incarnation's site info, so creator counts keep
        // rising across crashes.
        std::uint64_t siteCounter = 0;
        // Seconds added to the shared virtual time for this site: -1, 0 or 1.
        std::int64_t skew = 0;
        // Numbers this site's new objects: the first made at SITE-A is "KA-1".
        std::uint64_t nextObject = 1;
        std::shared_ptr<Tern::Sync::InMemUserData::Objects> objects;
        std::unique_ptr<Tern::Sync::RemoteSite> hub;
        std::unique_ptr<Tern::Sync::LocalSite> local;
    };

    Tern::Sync::SiteEnvironment environment(int index) {
        Tern::Sync::SiteEnvironment environment;
        // The site reads the shared clock plus its skew; for example, a virtual time of
        // 1'700'000'005 with a skew of -1 reads as 1'700'000'004.
        environment.now = [this, index] {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(time_.now()) +
                                              sites_[index]->skew);
        };
        // Fresh site IDs are numbered within the run, so that a seed replays exactly.
        environment.newUUID = [this] { return "RENEWED-" + std::to_string(++uuidsDrawn_); };
        // Traces are printed only when requested, as in a replayed seed.
        environment.trace = [this](const std::string& text) {
            if (options_.printTrace) {
                std::fputs(text.c_str(), stdout);
            }
        };
        return environment;
    }

    // Each call opens a new connection to the file. Every site's hub, fingerprint() and check()
    // reach the same hub.db this way. An empty ownSiteID is passed for the hub.
    std::unique_ptr<Tern::Sync::SQLiteUpdateLog> openLog(const std::string& name,
                                                         const std::string& ownSiteID = {}) {
        return Tern::Sync::SQLiteUpdateLog::open(
            folder_ + "/" + name, {Tern::SQLiteLogOptions::Synchronous::Off}, ownSiteID);
    }

    void open(int index) {
        SimSite& site = *sites_[index];
        // Every site gets its own RemoteSite and connection over the one hub.db, named "HUB", with
        // faults injected between the two.
        site.hub = std::make_unique<Tern::Sync::RemoteSite>(
            std::make_unique<FaultyUpdateLog>(openLog("hub.db"), faults_, pool_),
            std::make_unique<Tern::Sync::InMemSiteInfo>("HUB"), environment(index));
        auto siteInfo = std::make_unique<Tern::Sync::InMemSiteInfo>(site.siteID);
        // The counter saved at the last close keeps the new incarnation from reissuing creator
        // counts.
        siteInfo->setSiteCounter(site.siteCounter);
        site.local = std::make_unique<Tern::Sync::LocalSite>(
            std::make_unique<Tern::Sync::InMemUserData>(site.objects),
            openLog("site-" + std::to_string(index) + ".db", site.siteID), std::move(siteInfo),
            environment(index));
        site.local->addRemoteSite(*site.hub);
    }

    void close(int index) {
        SimSite& site = *sites_[index];
        if (!site.local) {
            return;
        }
        // The identity is kept in the settings, which survive a crash.
        site.siteID = site.local->imp().siteInfo().siteID();
        site.siteCounter = site.local->imp().siteInfo().siteCounter();
        // The local site, which was handed the hub, is destroyed first. Destroying the hub then
        // destroys its FaultyUpdateLog, whose held completions the pool drops.
        site.local.reset();
        site.hub.reset();
        handlers_.abandon(index);
    }

    void takeRandomStep() {
        // The site is drawn before the roll, even for steps that ignore it, so each step uses the
        // generator the same way.
        const int index = static_cast<int>(random_.below(sites_.size()));
        // Out of 100: 14 create, 14 modify, 8 delete one, 3 delete up to three, 15 sync, 3 crash
        // and reopen, 31 deliver, 9 advance time, 3 change a skew.
        const std::uint64_t roll = random_.below(100);
        if (roll < 14) {
            create(index);
        } else if (roll < 28) {
            modify(index);
        } else if (roll < 36) {
            remove(index, 1);
        } else if (roll < 39) {
            remove(index, 1 + random_.below(3));  // a lower history limit trims several
        } else if (roll < 54) {
            sites_[index]->local->sync(handlers_.track(index, "sync"));
        } else if (roll < 57) {
            close(index);
            open(index);
        } else if (roll < 88) {
            // Delivers 1 to 6 held completions and stops early if the pool runs dry.
            for (std::uint64_t n = 1 + random_.below(6); n > 0 && pool_.deliverOne(random_); --n) {
            }
        } else if (roll < 97) {
            time_.advance(random_.below(3));  // 0: several sites share a second
        } else {
            // below(3) - 1 gives a skew of -1, 0 or 1 second.
            sites_[index]->skew = static_cast<std::int64_t>(random_.below(3)) - 1;
        }
    }

    // Records a local change through the register and notes the version it made.
    void recordChange(int index, const std::string& localID, bool deleted,
                      const std::string& globalID, bool isNew) {
        SimSite& site = *sites_[index];
        auto& registry = site.local->updateRegister();
        // The register is expected to call back before returning; if it hasn't, the error is still
        // "not called" and the step fails.
        std::string error = "not called";
        Tern::Async::Completion tracked = handlers_.track(index, "register");
        Tern::Async::Completion done = [&error, tracked](Tern::ErrorPtr result) {
            error = result ? result->message() : "";
            // Counted as called successfully, since a failure is already reported by the throw
            // below.
            tracked(nullptr);
        };
        if (isNew) {
            registry.addNewDataUpdate(localID, globalID, done);
        } else if (deleted) {
            registry.refreshDeletedData(localID, done);
        } else {
            registry.refreshModifiedData(localID, done);
        }
        if (!error.empty()) {
            throw Failure("recording a local change failed: " + error);
        }
        // Only a change the register accepted is noted as a version.
        noteVersion(index, globalID);
    }

    void noteVersion(int index, const std::string& globalID) {
        SimSite& site = *sites_[index];
        auto& imp = site.local->imp();
        std::unique_ptr<Update> logged;
        // The log answers synchronously here, so `logged` is set by the time it is read.
        imp.updateLog().dataUpdateWithGlobalID(
            globalID,
            [&](Tern::ErrorPtr, std::unique_ptr<Update> found) { logged = std::move(found); });
        const auto& creatorTime = logged->creatorTime();
        VectorClock clock;
        // The creator time is expanded into a full vector clock, which checkMaximal later compares
        // with other versions.
        imp.clock().creatorTimeToVectorClock(
            creatorTime.siteID(), creatorTime.count(),
            [&](Tern::ErrorPtr, VectorClock full) { clock = full; });
        std::string payload;
        if (!logged->isTombstone()) {
            // The payload is read from the objects through the logged local ID, and is left "" for
            // a deletion.
            payload = textOf(site.objects->payloads().at(logged->localDataID()));
        }
        // For example, "SITE-A:4". The same creator time issued twice for one item fails at once.
        const std::string key = creatorTime.siteID() + ":" + std::to_string(creatorTime.count());
        if (versions_[globalID].count(key) != 0) {
            throw Failure("creator time " + key + " was issued twice");
        }
        versions_[globalID][key] = {clock, payload};
    }

    void create(int index) {
        SimSite& site = *sites_[index];
        // For example, SITE-A's first object gets the key "KA-1", the payload "KA-1:v0" and the
        // global ID "GA-1".
        const std::string key =
            "K" + site.siteID.substr(5) + "-" + std::to_string(site.nextObject++);
        const std::string localID = site.objects->add(payloadOf(key + ":v0"));
        // Global IDs are fixed by the run, as a seeded source of UUIDs would make them.
        recordChange(index, localID, false, "G" + key.substr(1), true);
    }

    std::string pickObject(int index) {
        const auto& payloads = sites_[index]->objects->payloads();
        if (payloads.empty()) {
            return {};
        }
        auto chosen = payloads.begin();
        // The object is drawn by its position in the payload map's order, so a given seed picks
        // the same object.
        std::advance(chosen, static_cast<long>(random_.below(payloads.size())));
        return chosen->first;
    }

    std::string globalIDOf(int index, const std::string& localID) {
        std::string globalID;
        sites_[index]->local->updateRegister().localToGlobalDataID(
            localID, [&](Tern::ErrorPtr, std::string id) { globalID = std::move(id); });
        if (globalID.empty()) {
            throw Failure("object " + localID + " has no data update");
        }
        return globalID;
    }

    void modify(int index) {
        const std::string localID = pickObject(index);
        if (localID.empty()) {
            // A site with no objects creates one instead, so the step still makes a change.
            return create(index);
        }
        auto& objects = *sites_[index]->objects;
        const std::string key = contentKey(*objects.payloads().at(localID));
        // The content key is kept and the step and site are appended. For example, step 57 at site
        // 0 gives "KA-1:v57-0". Only one change is made per step, so each edit writes a payload of
        // its own.
        objects.set(localID,
                    payloadOf(key + ":v" + std::to_string(step_) + "-" + std::to_string(index)));
        recordChange(index, localID, false, globalIDOf(index, localID), false);
    }

    void remove(int index, std::uint64_t count) {
        for (; count > 0; --count) {
            const std::string localID = pickObject(index);
            if (localID.empty()) {
                return;
            }
            // The global ID is read before the object is removed, because the lookup goes through
            // its local ID.
            const std::string globalID = globalIDOf(index, localID);
            sites_[index]->objects->remove(localID);
            recordChange(index, localID, true, globalID, false);
        }
    }

    // The state every round of syncs must leave alone once the sites agree.
    std::string fingerprint() {
        std::string text;
        for (auto& site : sites_) {
            text += site->local->imp().updateLog().dump() + "\n";
            for (const auto& [id, payload] : site->objects->payloads()) {
                text += id + "=" + textOf(payload) + " ";
            }
            text += "\n";
        }
        // The hub is read through a fresh connection, so the fingerprint covers what every site's
        // hub sees.
        return text + openLog("hub.db")->dump();
    }

    void quiesce() {
        // With faults off, calls fail no more and completions are no longer held back. The pool is
        // drained so that completions held from the random steps arrive first.
        faults_.setEnabled(false);
        pool_.deliverAll(random_);
        for (int round = 1; round <= 10; ++round) {
            const std::string before = fingerprint();
            for (std::size_t index = 0; index < sites_.size(); ++index) {
                // Stays false unless the sync's completion has run by the time the pool is
                // drained, so a sync left hanging also fails.
                bool ok = false;
                std::string message;
                auto tracked = handlers_.track(static_cast<int>(index), "final sync");
                sites_[index]->local->sync([&, tracked](Tern::ErrorPtr error) {
                    ok = !error;
                    message = error ? error->message() : "";
                    tracked(nullptr);
                });
                pool_.deliverAll(random_);
                if (!ok) {
                    throw Failure("a sync without faults failed: " + message);
                }
            }
            // The fingerprint is taken before the round and compared after it. A round that
            // changed nothing at any site or at the hub ends the syncing.
            if (fingerprint() == before) {
                return;
            }
        }
        throw Failure("no quiet round after 10 rounds of syncs");
    }

    // The final version of every item at one site: global ID -> creator time and payload ("" for
    // deleted), checked against the site's objects.
    std::map<std::string, std::pair<std::string, std::string>> finalVersions(int index) {
        SimSite& site = *sites_[index];
        auto& log = static_cast<Tern::Sync::SQLiteUpdateLog&>(site.local->imp().updateLog());
        std::map<std::string, std::pair<std::string, std::string>> result;
        std::set<std::string> loggedLocalIDs;
        // Only rows of type 0 are read. A row with an empty local ID is a deletion and gets the
        // payload "".
        auto select = log.database().prepare(
            "select globalDataID, localDataID, creatorID, creatorCount from Updates where type = "
            "0");
        select->execute([&](const Tern::SQLiteRow& row, bool&) {
            const std::string globalID(row.text(0).value_or(""));
            const std::string localID(row.text(1).value_or(""));
            const std::string creatorTime =
                std::string(row.text(2).value_or("")) + ":" + std::to_string(row.int64(3));
            std::string payload;
            if (!localID.empty()) {
                const auto found = site.objects->payloads().find(localID);
                // Every row naming a live local ID must have that object, and every object must be
                // named by a row.
                if (found == site.objects->payloads().end()) {
                    throw Failure(site.siteID + " logs " + globalID + " as live object " + localID +
                                  ", which does not exist");
                }
                payload = textOf(found->second);
                loggedLocalIDs.insert(localID);
            }
            // The creator time is kept as "creator:count", the same key that noteVersion records.
            result[globalID] = {creatorTime, payload};
        });
        for (const auto& [localID, payload] : site.objects->payloads()) {
            if (loggedLocalIDs.count(localID) == 0) {
                throw Failure(site.siteID + " has object " + localID + " (" + textOf(payload) +
                              ") that no live update names");
            }
        }
        return result;
    }

    // Each log's clock covers the highest count it stores of every creator.
    void checkClockCoversRows(Tern::Sync::SQLiteUpdateLog& log, const std::string& name) {
        VectorClock clock;
        log.vectorClock([&](Tern::ErrorPtr, VectorClock stored) { clock = std::move(stored); });
        log.database()
            .prepare(
                "select creatorID, max(creatorCount) from Updates where creatorID is not "
                "null group by creatorID")
            ->execute([&](const Tern::SQLiteRow& row, bool&) {
                const std::string creator(row.text(0).value_or(""));
                // For example, a log holding SITE-B rows up to count 7 whose clock gives SITE-B
                // only 5 fails here.
                if (clock.counter(creator) < static_cast<std::uint64_t>(row.int64(1))) {
                    throw Failure(name + "'s clock " + clock.description() +
                                  " is behind its rows of " + creator);
                }
            });
    }

    void check() {
        // All sites are closed only by the destructor, so handlers of sites that never crashed
        // must each have run exactly once by now.
        handlers_.check();
        for (std::size_t index = 0; index < sites_.size(); ++index) {
            if (sites_[index]->local->isSyncing()) {
                throw Failure(sites_[index]->siteID + " is still syncing");
            }
        }
        // Site 0 is the reference; every other site must hold the same value for each item.
        const auto reference = finalVersions(0);
        for (std::size_t index = 0; index < sites_.size(); ++index) {
            const auto& name = sites_[index]->siteID;
            checkClockCoversRows(
                static_cast<Tern::Sync::SQLiteUpdateLog&>(sites_[index]->local->imp().updateLog()),
                name);
            const auto finals = finalVersions(static_cast<int>(index));
            for (const auto& [globalID, recorded] : versions_) {
                const auto found = finals.find(globalID);
                if (found == finals.end()) {
                    throw Failure(name + " lost item " + globalID);
                }
                if (found->second.second != reference.at(globalID).second) {
                    throw Failure(name + " holds '" + found->second.second + "' for " + globalID +
                                  " but " + sites_[0]->siteID + " holds '" +
                                  reference.at(globalID).second + "'");
                }
                // Beyond agreeing, the value must be a recorded one that no later recorded version
                // replaced.
                checkMaximal(name, globalID, found->second.first, found->second.second, recorded);
            }
            // Every recorded item was found above, so a larger map means the site logs items that
            // no change recorded.
            if (finals.size() != versions_.size()) {
                throw Failure(name + " logs items nobody made");
            }
        }
        auto hub = openLog("hub.db");
        checkClockCoversRows(*hub, "the hub");
        hub->database()
            .prepare(
                "select globalDataID, creatorID, creatorCount, serializedData from Updates "
                "where type = 0")
            ->execute([&](const Tern::SQLiteRow& row, bool&) {
                const std::string globalID(row.text(0).value_or(""));
                const std::string creatorTime =
                    std::string(row.text(1).value_or("")) + ":" + std::to_string(row.int64(2));
                const auto blob = row.blob(3);
                const std::string payload(blob.begin(), blob.end());
                // versions_[globalID] adds an empty map for an unknown ID, so its lookup fails and
                // the hub row is reported as never recorded.
                const auto& recorded = versions_[globalID];
                const auto version = recorded.find(creatorTime);
                if (version == recorded.end() || version->second.payload != payload) {
                    throw Failure("the hub holds " + creatorTime + " of " + globalID + " as '" +
                                  payload + "', which its creator never recorded");
                }
            });
    }

    // The final version must be one that was recorded, with the content recorded for it, and its
    // value must be that of a maximal recorded version (one that no other recorded version
    // followed): otherwise a later edit was lost or a deleted item came back. A deletion held in
    // place of an equal concurrent one that followed more history has the same value.
    void checkMaximal(const std::string& name, const std::string& globalID,
                      const std::string& creatorTime, const std::string& payload,
                      const std::map<std::string, Version>& recorded) {
        // For example, given versions SITE-A:1 "KA-1:v0" and SITE-B:3 "KA-1:v12-1", where A:1's
        // clock comes before B:3's, a site holding "KA-1:v0" fails below: no maximal version holds
        // it.
        const auto final = recorded.find(creatorTime);
        if (final == recorded.end()) {
            throw Failure(name + " holds unrecorded version " + creatorTime + " of " + globalID);
        }
        if (final->second.payload != payload) {
            throw Failure(name + " holds '" + payload + "' as " + creatorTime + " of " + globalID +
                          ", recorded as '" + final->second.payload + "'");
        }
        for (const auto& [time, version] : recorded) {
            if (version.payload != payload) {
                continue;
            }
            const bool maximal = std::none_of(
                recorded.begin(), recorded.end(),
                [&](const auto& other) { return version.clock.isBefore(other.second.clock); });
            if (maximal) {
                return;
            }
        }
        throw Failure(name + " holds '" + payload + "' (" + creatorTime + ") for " + globalID +
                      ", which no maximal version holds: a later version was lost");
    }

    SiteSimulationOptions options_;
    std::uint64_t uuidsDrawn_ = 0;
    std::string folder_;
    SeededRandom random_;
    CallFaults faults_;
    CompletionPool pool_;
    VirtualTime time_;
    HandlerLedger handlers_;
    std::vector<std::unique_ptr<SimSite>> sites_;
    std::map<std::string, std::map<std::string, Version>> versions_;
    int step_ = 0;
};

}  // namespace

std::string runSiteSimulation(const SiteSimulationOptions& options, const std::string& folder) {
    int step = 0;
    try {
        Simulation simulation(options, folder);
        try {
            simulation.run();
        } catch (...) {
            // The step is read here, while the simulation still exists. If the constructor throws,
            // the step stays 0.
            step = simulation.step();
            throw;
        }
        // An empty string means the run passed.
        return {};
    } catch (const std::exception& failure) {
        // Failure and other standard exceptions are reported with the seed, the step and the site
        // count.
        return "seed " + std::to_string(options.seed) + " step " + std::to_string(step) + " (" +
               std::to_string(options.sites) + " sites): " + failure.what();
    } catch (const Tern::Error& error) {
        return "seed " + std::to_string(options.seed) + " step " + std::to_string(step) + ": " +
               error.message();
    }
}

}  // namespace TernSim
