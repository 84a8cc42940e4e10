/*
 * Resolves, splits and joins dotted key paths against an entity's attributes and relationships.
 */
#include "store/KeyPath.h"

#include "store/EntityDescription.h"
#include "tern/Error.h"

namespace Quillbox {

KeyPath KeyPath::resolve(const EntityDescription& entity, const std::vector<std::string>& path) {
    KeyPath result;
    result.entity = &entity;
    // An empty path or "self" resolves to the entity itself, with neither an attribute nor a
    // relationship.
    if (path.empty() || (path.size() == 1 && path[0] == "self")) {
        return result;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto& key = path[i];
        bool last = i + 1 == path.size();
        if (const auto* attribute = result.entity->attribute(key)) {
            // An attribute may only be the last key, so "name.x" fails.
            if (!last) {
                break;
            }
            result.attribute = attribute;
            return result;
        }
        const auto* relationship = result.entity->relationship(key);
        if (!relationship) {
            break;
        }
        if (last) {
            result.relationship = relationship;
            return result;
        }
        // Only to-one relationships can be walked through; a to-many in the middle fails.
        if (relationship->toMany) {
            break;
        }
        result.hops.push_back(relationship);
        result.entity = relationship->destination;
    }
    // Every break above ends here, naming the whole path and the starting entity.
    throw Tern::Error("The key path '" + join(path) + "' does not fit the entity '" +
                      entity.name() + "'");
}

std::vector<std::string> KeyPath::split(const std::string& path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        // When no dot is left, `dot - start` wraps around and substr takes the rest. "a.b" gives
        // {"a", "b"} and "" gives {""}.
        keys.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos) {
            return keys;
        }
        start = dot + 1;
    }
}

std::string KeyPath::join(const std::vector<std::string>& path) {
    std::string text;
    for (const auto& key : path) {
        text += (text.empty() ? "" : ".") + key;
    }
    // Joining an empty path gives "self", the name resolve accepts for it.
    return text.empty() ? "self" : text;
}

}  // namespace Quillbox
