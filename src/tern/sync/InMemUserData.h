// InMemUserData: application data held in memory, for tests, the simulator and benchmarks of the
// site-based engine. Objects are payloads named by local data IDs ("L1", "L2", ...). The objects
// live in a shared Objects record that may outlive this UserData, as a store outlives a crashed
// process. Each payload has a content key (read by a function the owner gives), by which
// insertUserData finds an existing object, as the application finds a clipping by checksum and
// creation date.
// Handlers are called before the operations return. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tern/sync/UserData.h"

namespace Tern::Sync {

class InMemUserData final : public UserData {
  public:
    using ContentKey = std::function<std::string(const Bytes& payload)>;

    class Objects {
      public:
        explicit Objects(ContentKey contentKey) : contentKey_(std::move(contentKey)) {}

        // Stores a new object and returns its local data ID.
        std::string add(Payload payload);
        // Replaces an object's payload; false when there is no such object.
        bool set(const std::string& localDataID, Payload payload);
        void remove(const std::string& localDataID);
        // The object with the payload's content key, or the empty text.
        std::string find(const Bytes& payload) const;
        const std::map<std::string, Payload>& payloads() const { return payloads_; }

      private:
        ContentKey contentKey_;
        std::map<std::string, Payload> payloads_;
        std::map<std::string, std::string> localIDByKey_;
        std::uint64_t nextLocalID_ = 1;
    };

    explicit InMemUserData(std::shared_ptr<Objects> objects);

    void insertUserData(Payload payload, Async::CompletionHandler<std::string> handler) override;
    void modifyUserData(const std::string& localDataID, Payload payload,
                        Async::Completion handler) override;
    void removeUserData(const std::string& localDataID, Async::Completion handler) override;
    void serializeUserData(const std::string& localDataID,
                           Async::CompletionHandler<Payload> handler) override;

  private:
    std::shared_ptr<Objects> objects_;
};

}  // namespace Tern::Sync
