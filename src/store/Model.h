// Model: the entities of an object store and the model version. A store remembers the version of
// the model that last wrote it: a store of an older version is migrated when opened, one of a newer
// version is refused.
//
// Built once, then finished (finish() checks and links the descriptions and throws a Tern::Error
// naming the first mistake); a finished model is immutable and shared by every store, context,
// object and object ID that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/EntityDescription.h"
#include "store/SQLFunction.h"

namespace Quillbox {

class Model {
  public:
    explicit Model(std::int64_t version) : version_(version) {}
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    std::int64_t version() const { return version_; }

    // The new entity stays owned by the model; add its properties before finish().
    EntityDescription& addEntity(std::string name);

    // A function that every connection to the store has (see SQLFunction).
    void addFunction(SQLFunction function);
    const std::vector<SQLFunction>& functions() const { return functions_; }

    void finish();
    bool isFinished() const { return finished_; }

    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }
    // None when there is no entity of that name.
    const EntityDescription* entity(std::string_view name) const;

  private:
    std::int64_t version_;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
    std::vector<SQLFunction> functions_;
    bool finished_ = false;
};

}  // namespace Quillbox
