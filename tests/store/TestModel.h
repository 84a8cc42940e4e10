// The model the store tests use: notes filed in folders (ordered, cascading), tagged (unordered,
// nullified), locked (deny), each with an attachment reached through a to-one without inverse (as a
// clipping reaches its content). Version 2; version 1 lacks Tag, Note.flags, searchable titles and
// the counts of notes without a folder and without a tag.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/Model.h"
#include "store/ObjectContext.h"
#include "store/StoreCoordinator.h"

namespace Quillbox::Test {

// A Note that counts its prepareForDeletion, willBeRemoved and didTurnIntoFault calls and can
// delete its attachment itself, as the clipping model does.
class Note : public StoredObject {
  public:
    using StoredObject::StoredObject;

    int deletions = 0;
    int removals = 0;
    int faults = 0;
    // Transient state that must go when the object turns into a fault.
    std::string cache;

  protected:
    void prepareForDeletion() override;
    void willBeRemoved() override { ++removals; }
    void didTurnIntoFault() override {
        ++faults;
        cache.clear();
    }
};

std::shared_ptr<const Model> testModel();
std::shared_ptr<const Model> olderTestModel();

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Titles of the objects, in their order.
std::vector<std::string> titles(const ObjectContext::ObjectList& objects);

// Inserts a note with the title and count (and created at `count` seconds).
std::shared_ptr<StoredObject> addNote(ObjectContext& context, const std::string& title,
                                      std::int64_t count = 0);

}  // namespace Quillbox::Test
