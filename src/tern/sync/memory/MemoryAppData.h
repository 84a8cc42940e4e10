// MemoryAppData: the application's data held in memory, the twin of LocalAppData for tests and
// simulations. An object is its payload; the payload's content key (the bytes before the first
// '|', or the whole payload) plays the role of a clipping's checksum and creation date, so a
// remote change applied twice finds the object it made the first time.
//
// Verdicts of compareAppData come from a settable function (none by default: no opinion). Not
// thread-safe. Payloads are never empty.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tern/sync/LocalAppData.h"

namespace Tern::Sync {

class MemoryAppData : public LocalAppData {
  public:
    using Judge = std::function<int(const std::string& localPayload, const Bytes* remotePayload)>;

    std::string writeAppData(const Bytes& payload, const std::string& localDataID) override;
    void removeAppData(const std::string& localDataID) override;
    std::shared_ptr<const Bytes> serializeAppData(const std::string& localDataID) override;
    int compareAppData(const std::string& localDataID, const std::string& globalDataID,
                       std::uint64_t localPhysicalTime, const Bytes* remotePayload,
                       std::uint64_t remotePhysicalTime) override;

    // Local edits, as the application would make them; each returns the object's local ID.
    std::string create(const std::string& payload);
    void modify(const std::string& localDataID, const std::string& payload);
    void setJudge(Judge judge) { judge_ = std::move(judge); }

    // Local data ID to payload.
    const std::map<std::string, std::string>& objects() const { return objects_; }
    static std::string contentKey(const std::string& payload);

  private:
    std::string newLocalID();
    void store(const std::string& localDataID, const std::string& payload);

    std::map<std::string, std::string> objects_;
    std::map<std::string, std::string> idsByContentKey_;
    std::uint64_t nextID_ = 1;
    Judge judge_;
};

}  // namespace Tern::Sync
