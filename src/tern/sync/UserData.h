// UserData: the application's data as the site-based engine sees it on the local site: objects
// (clippings, lists, applications) named by local data IDs, each with a serialized payload that
// travels between sites. The merger changes objects through it; the send task serializes them.
//
// Contracts, which the engine relies on to apply a remote update at most once in effect (the
// object and the log row are written to two files, and a crash may fall between them):
// - insertUserData first looks for an object with the payload's content key (checksum and
//   creation date for clippings, name and creation date for lists, bundle identifier for
//   applications); when there is one, it is overwritten and its local data ID reported, so that
//   applying the same update twice never makes two objects;
// - removeUserData of an object that no longer exists succeeds;
// - a reported local data ID is never empty.
// Handlers are called exactly once, synchronously or later. One thread.
#pragma once

#include <memory>
#include <string>

#include "tern/async/Completion.h"
#include "tern/data/Bytes.h"

namespace Tern::Sync {

class UserData {
  public:
    using Payload = std::shared_ptr<const Bytes>;

    virtual ~UserData() = default;

    virtual void insertUserData(Payload payload, Async::CompletionHandler<std::string> handler) = 0;
    virtual void modifyUserData(const std::string& localDataID, Payload payload,
                                Async::Completion handler) = 0;
    virtual void removeUserData(const std::string& localDataID, Async::Completion handler) = 0;
    virtual void serializeUserData(const std::string& localDataID,
                                   Async::CompletionHandler<Payload> handler) = 0;
};

}  // namespace Tern::Sync
