// KeyPath: a key path of a predicate or sort descriptor resolved against an entity: the to-one
// relationships it walks through and what it ends in. Resolving throws a Tern::Error for a key that
// the entity does not have or a path that walks through a to-many or an attribute.
#pragma once

#include <string>
#include <vector>

namespace Quillbox {

class EntityDescription;
struct AttributeDescription;
struct RelationshipDescription;

struct KeyPath {
    // The to-one relationships walked before the last key.
    std::vector<const RelationshipDescription*> hops;
    // What the path ends in: exactly one of these, or neither for "self".
    const AttributeDescription* attribute = nullptr;
    const RelationshipDescription* relationship = nullptr;
    // The entity the last key belongs to.
    const EntityDescription* entity = nullptr;

    bool isSelf() const { return !attribute && !relationship; }

    static KeyPath resolve(const EntityDescription& entity, const std::vector<std::string>& path);
    static std::vector<std::string> split(const std::string& path);
    static std::string join(const std::vector<std::string>& path);
};

}  // namespace Quillbox
