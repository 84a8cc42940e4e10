// StoreIdentity: what object IDs of one opened store share: the store's UUID (kept in the database,
// the same across restarts), the session token of this opening (temporary IDs are only valid within
// it) and the model, which every ID's entity belongs to. Object IDs hold it by shared pointer, so
// the model outlives every ID and object of the store.
#pragma once

#include <memory>
#include <string>

namespace Quillbox {

class Model;

struct StoreIdentity {
    std::string uuid;
    std::string session;
    std::shared_ptr<const Model> model;
};

}  // namespace Quillbox
