/*
 * Collects an entity's attributes, relationships, indexes, derived columns and absent counts, each
 * add call returning *this for chaining. Model later calls finish(), which numbers the properties
 * and sorts relationships into to-one and to-many slots. Name lookups are linear scans. Objects
 * come from a factory that makes plain StoredObjects unless setClass replaced it.
 */
#include "store/EntityDescription.h"

#include "store/StoredObject.h"
#include "tern/Assert.h"

namespace Quillbox {

EntityDescription::EntityDescription(std::string name) : name_(std::move(name)) {
    factory_ = [](const ObjectInit& init) { return std::make_shared<StoredObject>(init); };
}

EntityDescription& EntityDescription::addAttribute(AttributeDescription attribute) {
    attributes_.push_back(std::move(attribute));
    return *this;
}

EntityDescription& EntityDescription::addRelationship(RelationshipDescription relationship) {
    relationships_.push_back(std::move(relationship));
    return *this;
}

EntityDescription& EntityDescription::addIndex(std::vector<std::string> keys,
                                               std::string presentKey) {
    indexes_.push_back({std::move(keys), std::move(presentKey)});
    return *this;
}

EntityDescription& EntityDescription::addAbsentCount(std::string key) {
    absentCounts_.push_back(std::move(key));
    return *this;
}

EntityDescription& EntityDescription::addDerivedColumn(DerivedColumn column) {
    derivedColumns_.push_back(std::move(column));
    return *this;
}

// Returns the first match by name, or nullptr; relationship() works the same way.
const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
    for (const auto& attribute : attributes_) {
        if (attribute.name == name) {
            return &attribute;
        }
    }
    return nullptr;
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const {
    for (const auto& relationship : relationships_) {
        if (relationship.name == name) {
            return &relationship;
        }
    }
    return nullptr;
}

// Attributes take the first property indexes and relationships follow. With 3 attributes and 2
// relationships, index 4 names relationships_[1].
const std::string& EntityDescription::propertyName(std::size_t index) const {
    TERN_ASSERT(index < propertyCount(), "Store/EntityDescription");
    return index < attributes_.size() ? attributes_[index].name
                                      : relationships_[index - attributes_.size()].name;
}

std::shared_ptr<StoredObject> EntityDescription::makeObject(const ObjectInit& init) const {
    return factory_(init);
}

// Clears the slot lists first so a repeated call does not duplicate them. With attributes a and b,
// and relationships r0 (to-one), r1 (to-many) and r2 (to-one), the indexes are 2, 3 and 4 and the
// slots are 0, 0 and 1. The stored pointers stay valid only while relationships_ is not grown.
void EntityDescription::finish() {
    toOnes_.clear();
    toManys_.clear();
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        attributes_[i].index = i;
    }
    for (std::size_t i = 0; i < relationships_.size(); ++i) {
        auto& relationship = relationships_[i];
        relationship.entity = this;
        relationship.index = attributes_.size() + i;
        auto& slots = relationship.toMany ? toManys_ : toOnes_;
        relationship.slot = slots.size();
        slots.push_back(&relationship);
    }
}

}  // namespace Quillbox
