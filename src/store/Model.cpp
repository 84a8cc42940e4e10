/*
 * Collects entity descriptions and SQL functions, then checks and links them once in finish().
 * Entities are owned by the model through unique_ptr, so references returned by addEntity stay
 * valid as more are added. finish() walks the entities twice. The first pass checks entity and
 * property names and attributes, then calls each entity's finish(). The second pass links
 * relationships to their destinations and inverses, then checks derived columns and indexes
 * against the linked descriptions. Any mistake throws at once, and adding after finish() asserts.
 */
#include "store/Model.h"

#include <cctype>
#include <set>

#include "tern/Assert.h"
#include "tern/Error.h"

namespace Quillbox {

namespace {

bool isValidName(const std::string& name) {
    // A name starts with a letter, holds only letters, digits and underscores, has no "__" and is
    // not "self". "item_2" passes; "2x", "a__b" and "a-b" fail.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) ||
        name.find("__") != std::string::npos || name == "self") {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

[[noreturn]] void fail(const std::string& message) {
    throw Tern::Error("Invalid store model: " + message);
}

// The default given to a non-optional attribute that has none.
Value zeroOf(AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return std::string();
        case AttributeType::Int64:
            return std::int64_t(0);
        case AttributeType::Double:
            return 0.0;
        case AttributeType::Date:
            return dateFromSecondsSince1970(0);
        case AttributeType::Bool:
            return false;
        case AttributeType::Binary:
            return ByteArray();
    }
    // Reached only for a value outside the enumeration; it gives nil.
    return {};
}

void checkAttribute(const EntityDescription& entity, AttributeDescription& attribute) {
    std::string where = entity.name() + "." + attribute.name;
    // Only binary attributes may be lazy, and only strings searchable.
    if (attribute.lazy && attribute.type != AttributeType::Binary) {
        fail(where + " is lazy but not binary");
    }
    if (attribute.searchable && attribute.type != AttributeType::String) {
        fail(where + " is searchable but not a string");
    }
    // An optional attribute without a default keeps nil; a non-optional one gets its type's zero.
    if (attribute.defaultValue.isNil()) {
        if (!attribute.optional) {
            attribute.defaultValue = zeroOf(attribute.type);
        }
    } else if (!fitsType(attribute.defaultValue, attribute.type)) {
        fail(where + " has a default value of another type");
    }
}

}  // namespace

EntityDescription& Model::addEntity(std::string name) {
    TERN_ASSERT(!finished_, "Store/Model");
    entities_.push_back(std::make_unique<EntityDescription>(std::move(name)));
    return *entities_.back();
}

void Model::addFunction(SQLFunction function) {
    TERN_ASSERT(!finished_, "Store/Model");
    functions_.push_back(std::move(function));
}

// A linear search by name; nullptr when no entity matches.
const EntityDescription* Model::entity(std::string_view name) const {
    for (const auto& entity : entities_) {
        if (entity->name() == name) {
            return entity.get();
        }
    }
    return nullptr;
}

void Model::finish() {
    TERN_ASSERT(!finished_, "Store/Model");
    std::set<std::string> entityNames;
    for (auto& entity : entities_) {
        if (!isValidName(entity->name()) || !entityNames.insert(entity->name()).second) {
            fail("bad or repeated entity name '" + entity->name() + "'");
        }
        // One set serves attributes and relationships, so an attribute and a relationship may not
        // share a name.
        std::set<std::string> propertyNames;
        for (auto& attribute : entity->attributes_) {
            if (!isValidName(attribute.name) || !propertyNames.insert(attribute.name).second) {
                fail("bad or repeated property name '" + entity->name() + "." + attribute.name +
                     "'");
            }
            checkAttribute(*entity, attribute);
        }
        for (auto& relationship : entity->relationships_) {
            if (!isValidName(relationship.name) ||
                !propertyNames.insert(relationship.name).second) {
                fail("bad or repeated property name '" + entity->name() + "." + relationship.name +
                     "'");
            }
        }
        entity->finish();
    }
    // Linking runs in a second pass, after every entity's names were checked in the first.
    for (auto& entity : entities_) {
        for (auto& relationship : entity->relationships_) {
            std::string where = entity->name() + "." + relationship.name;
            // Destinations are looked up by name, so the order of addEntity calls does not matter.
            relationship.destination = this->entity(relationship.destinationName);
            if (!relationship.destination) {
                fail(where + " leads to the unknown entity '" + relationship.destinationName + "'");
            }
            if (relationship.ordered && !relationship.toMany) {
                fail(where + " is ordered but not to-many");
            }
            // A to-one relationship may have no inverse; a to-many one must.
            if (relationship.inverseName.empty()) {
                if (relationship.toMany) {
                    fail(where + " is to-many without an inverse");
                }
                continue;
            }
            relationship.inverse = relationship.destination->relationship(relationship.inverseName);
            const auto* inverse = relationship.inverse;
            // Both sides must name each other: if A.items has the inverse "list" on B, then B.list
            // must lead to A with the inverse "items".
            if (!inverse || inverse->destinationName != entity->name() ||
                inverse->inverseName != relationship.name) {
                fail(where + " and its inverse '" + relationship.inverseName +
                     "' do not name each other");
            }
            // Pairs must be one to-one and one to-many, so to-many on both sides or to-one on both
            // fails.
            if (relationship.toMany == inverse->toMany) {
                fail(where + " and its inverse must be one to-one and one to-many");
            }
        }
        std::set<std::string> derivedNames;
        for (const auto& column : entity->derivedColumns_) {
            std::string where = entity->name() + "." + column.name;
            // Derived column names begin with '_', and the rest must be a valid name: "_sortKey"
            // passes, while "_" and "sortKey" fail.
            if (column.name.empty() || column.name[0] != '_' ||
                !isValidName(column.name.substr(1)) || !derivedNames.insert(column.name).second) {
                fail("bad or repeated derived column name '" + where + "'");
            }
            // A dependency is an attribute or to-one relationship of the entity, or "rel.attr"
            // reading one attribute through a to-one. The destination set above for this entity's
            // relationships is what makes the second form checkable.
            for (const auto& key : column.dependsOn) {
                auto dot = key.find('.');
                const auto* relationship = entity->relationship(key.substr(0, dot));
                bool known = dot == std::string::npos
                                 ? entity->attribute(key) || (relationship && !relationship->toMany)
                                 : relationship && !relationship->toMany &&
                                       relationship->destination->attribute(key.substr(dot + 1));
                if (!known) {
                    fail(where + " depends on '" + key + "', which is not a key it can read");
                }
            }
        }
        // A name is a column when it is an attribute, a to-one relationship, a derived column or
        // the row ID "_id".
        auto isColumn = [&](const std::string& name) {
            const auto* relationship = entity->relationship(name);
            return entity->attribute(name) || (relationship && !relationship->toMany) ||
                   derivedNames.count(name) || name == "_id";
        };
        for (const auto& index : entity->indexes_) {
            for (const auto& key : index.keys) {
                // An index key may end in " DESC": "date DESC" is checked as "date".
                std::string name = key.ends_with(" DESC") ? key.substr(0, key.size() - 5) : key;
                if (!isColumn(name)) {
                    fail("the index of " + entity->name() + " names '" + key +
                         "', which is neither an attribute nor a to-one relationship");
                }
            }
            // An empty presentKey means the index is not limited.
            if (!index.presentKey.empty() && !isColumn(index.presentKey)) {
                fail("the index of " + entity->name() + " is limited by '" + index.presentKey +
                     "', which is neither an attribute nor a to-one relationship");
            }
        }
    }
    // Set only after every check passed, so a model that threw stays unfinished.
    finished_ = true;
}

}  // namespace Quillbox
