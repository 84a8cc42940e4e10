// UserDefaultsStorage: where UserDefaults keeps its persistent domain between runs. UserDefaults
// reads the whole domain once when it is created and hands over the whole domain after every
// change; a storage never calls back. Implementations: UserDefaultsFile (a JSON file); tests may
// add their own (one that fails on demand). Used on the main thread only.
#pragma once

#include "platform/PropertyListValue.h"
#include "tern/Error.h"

namespace Quillbox {

class UserDefaultsStorage {
  public:
    virtual ~UserDefaultsStorage() = default;

    // The stored domain. Never fails: a storage that cannot read what it holds reports that
    // itself, keeps the unreadable data safe from later saves, and answers what it could read
    // (usually nothing).
    virtual PropertyListValue::Dictionary load() = 0;

    // Replaces the stored domain with `domain`. On failure answers the error and leaves the
    // previously stored domain as it was.
    virtual Tern::ErrorPtr save(const PropertyListValue::Dictionary& domain) = 0;
};

}  // namespace Quillbox
