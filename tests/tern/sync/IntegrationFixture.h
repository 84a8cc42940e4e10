// IntegrationFixture: one site "L" with its change log, in-memory app data and a download log
// filled by hand, for testing how remote changes are sequenced and integrated.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tern/data/ByteBuffer.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/LocalChangeManager.h"
#include "tern/sync/RemoteChangeIntegrator.h"
#include "tern/sync/memory/MemoryAppData.h"

namespace TernTest {

// A client whose download log the test fills; it neither downloads nor uploads.
class DownloadLogOnly final : public Tern::Sync::RemoteSiteClient {
  public:
    explicit DownloadLogOnly(const std::string& path) : RemoteSiteClient("Hub"), log_(path) {}
    void downloadAllNewChanges(Tern::Async::Completion completion) override { completion(nullptr); }
    Tern::Sync::ChangeLog& downloadLog() override { return log_; }
    std::size_t maxChangesPerUpload() const override { return 0; }
    void uploadChanges(std::vector<Tern::Sync::Change>, Tern::VectorClock,
                       Tern::Async::Completion completion) override {
        completion(nullptr);
    }

  private:
    Tern::Sync::ChangeLog log_;
};

inline std::shared_ptr<const Tern::Bytes> bytes(const std::string& text) {
    return std::make_shared<Tern::ByteBuffer>(text.data(), text.size());
}

class IntegrationFixture : public testing::Test {
  protected:
    using Change = Tern::Sync::Change;
    using VectorClock = Tern::VectorClock;

    // A local object with `payload`, logged as a local change at physical time `time`.
    std::string localWrite(const std::string& globalID, const std::string& payload,
                           std::uint64_t time) {
        now_ = time;
        const std::string localID = appData_.create(payload);
        Change change(localID, globalID);
        manager_.timestampNewLocalChange(change);
        manager_.addChange(change);
        return localID;
    }

    void localDelete(const std::string& globalID, std::uint64_t time) {
        now_ = time;
        const auto old = log_.dataChangeWithGlobalID(globalID);
        appData_.removeAppData(old->localDataID());
        Change tombstone("", globalID);
        tombstone.setTombstone(true);
        manager_.timestampNewLocalChange(tombstone);
        manager_.replaceDataChange(*old, tombstone);
    }

    // A remote data change in the download log; no payload makes it a tombstone.
    void remoteData(const std::string& creator, std::uint64_t count, const std::string& globalID,
                    const char* payload, std::uint64_t time) {
        client_.downloadLog().insertChange(Change(Change::DataChange, creator, count, VectorClock(),
                                                  time, "", globalID, payload == nullptr,
                                                  payload ? bytes(payload) : nullptr));
    }

    void remoteBaseHistory(const std::string& creator, std::uint64_t count, VectorClock clock) {
        client_.downloadLog().insertChange(Change(Change::BaseHistoryChange, creator, count,
                                                  std::move(clock), 0, "", "", false, nullptr));
    }

    // The payload of the object that the log says holds `globalID`, or "(none)".
    std::string contentOf(const std::string& globalID) {
        bool tombstone = false;
        const auto localID = log_.localIDFromGlobalDataID(globalID, tombstone);
        if (!localID) {
            return tombstone ? "(deleted)" : "(unknown)";
        }
        const auto object = appData_.objects().find(*localID);
        return object != appData_.objects().end() ? object->second : "(missing object)";
    }

    std::size_t downloadLogSize() {
        std::size_t count = 0;
        for (const auto& creator : client_.downloadLog().allCreatorIDs()) {
            const auto query = client_.downloadLog().changesBySiteSince(creator, 0, true);
            while (query->nextChange()) {
                ++count;
            }
        }
        return count;
    }

    TemporaryFolder folder_;
    std::uint64_t now_ = 0;
    Tern::Sync::InMemSiteInfo site_{"L"};
    Tern::Sync::ChangeLog log_{folder_.file("ChangeLog.db")};
    Tern::Sync::TimeManager time_{site_, log_, [this] { return now_; }};
    Tern::Sync::LocalChangeManager manager_{time_, log_, false};
    Tern::Sync::MemoryAppData appData_;
    Tern::Sync::RemoteChangeIntegrator integrator_{appData_, log_, manager_, time_};
    DownloadLogOnly client_{folder_.file("DownloadLog.db")};
};

}  // namespace TernTest
