// A fixture for tests of the site-based engine: sites over SQLite logs in a temporary folder, a
// fixed physical time the test sets, the trace lines collected, and in-memory user data whose
// content key is the payload's text up to its first ':'.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/InMemUserData.h"
#include "tern/sync/LocalSite.h"
#include "tern/sync/RemoteSite.h"
#include "tern/sync/SQLiteUpdateLog.h"
#include "tern/sync/SyncTestSupport.h"

namespace TernTest {

inline std::string keyOfPayload(const Tern::Bytes& payload) {
    const std::string text(reinterpret_cast<const char*>(payload.bytes()), payload.length());
    return text.substr(0, text.find(':'));
}

class SiteTestFixture : public testing::Test {
  protected:
    using Objects = Tern::Sync::InMemUserData::Objects;

    Tern::Sync::SiteEnvironment environment() {
        return {[this] { return now; }, [this](const std::string& text) { trace += text; }};
    }

    std::unique_ptr<Tern::Sync::SQLiteUpdateLog> openLog(const std::string& name) {
        return Tern::Sync::SQLiteUpdateLog::open(folder.file(name),
                                                 {Tern::SQLiteLogOptions::Synchronous::Off});
    }

    std::unique_ptr<Tern::Sync::LocalSite> localSite(const std::string& siteID,
                                                     std::shared_ptr<Objects> objects) {
        return std::make_unique<Tern::Sync::LocalSite>(
            std::make_unique<Tern::Sync::InMemUserData>(std::move(objects)),
            openLog(siteID + ".db"), std::make_unique<Tern::Sync::InMemSiteInfo>(siteID),
            environment());
    }

    std::unique_ptr<Tern::Sync::RemoteSite> remoteSite(const std::string& siteID) {
        return std::make_unique<Tern::Sync::RemoteSite>(
            openLog(siteID + ".db"), std::make_unique<Tern::Sync::InMemSiteInfo>(siteID),
            environment());
    }

    static std::shared_ptr<Objects> newObjects() { return std::make_shared<Objects>(keyOfPayload); }

    TemporaryFolder folder;
    std::uint64_t now = 100;
    std::string trace;
};

}  // namespace TernTest
