// RelationshipDescription: one relationship of an entity, as the model declares it.
//
// A to-one relationship is a foreign-key column of its entity's table; it may have no inverse. A
// to-many relationship must have a to-one inverse on its destination: its members are the
// destination rows whose key points back. Members of an ordered to-many keep their position in an
// order column beside that key. One-to-one pairs of inverses are not supported.
//
// Delete rules say what deleting the owner does to the destination: Nullify detaches it (a
// to-many's members lose their key), Cascade deletes it, Deny refuses the deletion while there is a
// destination, NoAction does nothing.
#pragma once

#include <cstddef>
#include <string>

namespace Quillbox {

class EntityDescription;

enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct RelationshipDescription {
    std::string name{};
    std::string destinationName{};
    // Empty when the relationship has no inverse (only allowed for to-one relationships).
    std::string inverseName{};
    bool toMany = false;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    bool optional = true;

    // Set by the model when it is finished.
    const EntityDescription* entity = nullptr;
    const EntityDescription* destination = nullptr;
    const RelationshipDescription* inverse = nullptr;
    // Position among the entity's properties (after its attributes).
    std::size_t index = 0;
    // Position among the entity's to-one, or to-many, relationships.
    std::size_t slot = 0;

    // A to-one whose inverse is an ordered to-many keeps an order column.
    bool hasOrderColumn() const { return !toMany && inverse && inverse->ordered; }
};

}  // namespace Quillbox
