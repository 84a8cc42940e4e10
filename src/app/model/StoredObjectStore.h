// firstStoreURL: the path of the store file an object lives in, the base that file bookmarks are
// resolved against. None for an object of an in-memory store or one without a context (its
// deletion was saved or its context is gone).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Quillbox {

class StoredObject;

std::optional<std::string> firstStoreURL(const StoredObject& object);

}  // namespace Quillbox
