// FaultScope: keeps a bulk read from leaving data in memory. It notes whether an object was a fault
// when the scope began; if so, when the scope ends, it turns the members of the named to-many
// relationships back into faults (those that were loaded meanwhile and have no unsaved changes),
// then the object itself. An object that was loaded before stays as it was.
//
//   { FaultScope scope(wrapper, {"items"}); ...read the items... }
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Quillbox {

class StoredObject;

class FaultScope {
  public:
    FaultScope(std::shared_ptr<StoredObject> object, std::vector<std::string> toManyKeys);
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

  private:
    std::shared_ptr<StoredObject> object_;
    std::vector<std::string> keys_;
    bool wasFault_;
};

}  // namespace Quillbox
