// EntityDescription: one entity of a model: its name (also its table's name), attributes,
// relationships, indexes and the class of its objects.
//
// Built by adding properties before its Model is finished, read-only afterwards. Property names
// start with a letter and hold letters, digits and single underscores; "self" is reserved.
//
// Indexes: each addIndex() is one SQL index over the given keys (attribute or to-one names, derived
// columns or "_id", each optionally followed by " DESC" for a descending column). The key of a
// to-one with a to-many inverse is indexed on its own (with its order column when the to-many is
// ordered), since loading the to-many and counting it search by that key.
// An index may leave out the rows whose `presentKey` is NULL (a partial index): an order asked only
// among rows that have the key (the members of some list) then costs nothing to rows without it,
// which are most of the history. SQLite uses it for queries that compare that key with a value.
//
// Absent counts: for each addAbsentCount(key) the store keeps the number of rows whose `key` (an
// attribute or to-one) is NULL, kept in step by triggers in every writer's transaction, so that it
// is read without a scan (ObjectContext::storedAbsentCount).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/AttributeDescription.h"
#include "store/DerivedColumn.h"
#include "store/RelationshipDescription.h"

namespace Quillbox {

class BatchDeletion;
class StoredObject;
struct ObjectInit;

struct IndexDescription {
    std::vector<std::string> keys{};
    std::string presentKey{};
};

class EntityDescription {
  public:
    using Factory = std::function<std::shared_ptr<StoredObject>(const ObjectInit&)>;
    // What a batch deletion must do beyond the delete rules when rows of this entity go, as SQL
    // (the counterpart of the class's prepareForDeletion); see BatchDeletion.
    using BatchDeletionRule = std::function<void(BatchDeletion&)>;

    explicit EntityDescription(std::string name);

    const std::string& name() const { return name_; }

    EntityDescription& addAttribute(AttributeDescription attribute);
    EntityDescription& addRelationship(RelationshipDescription relationship);
    EntityDescription& addIndex(std::vector<std::string> keys, std::string presentKey = {});
    EntityDescription& addDerivedColumn(DerivedColumn column);
    EntityDescription& addAbsentCount(std::string key);

    // Objects of this entity are made as T, a StoredObject subclass constructible from
    // const ObjectInit& (usually by `using StoredObject::StoredObject;`).
    template <class T>
    EntityDescription& setClass() {
        factory_ = [](const ObjectInit& init) { return std::make_shared<T>(init); };
        return *this;
    }

    EntityDescription& setBatchDeletionRule(BatchDeletionRule rule) {
        batchDeletionRule_ = std::move(rule);
        return *this;
    }
    const BatchDeletionRule& batchDeletionRule() const { return batchDeletionRule_; }

    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    const std::vector<const RelationshipDescription*>& toOneRelationships() const {
        return toOnes_;
    }
    const std::vector<const RelationshipDescription*>& toManyRelationships() const {
        return toManys_;
    }
    const std::vector<IndexDescription>& indexes() const { return indexes_; }
    const std::vector<DerivedColumn>& derivedColumns() const { return derivedColumns_; }
    const std::vector<std::string>& absentCounts() const { return absentCounts_; }

    // None when the entity has no property of that name (or of that kind).
    const AttributeDescription* attribute(std::string_view name) const;
    const RelationshipDescription* relationship(std::string_view name) const;

    std::size_t propertyCount() const { return attributes_.size() + relationships_.size(); }
    const std::string& propertyName(std::size_t index) const;

    std::shared_ptr<StoredObject> makeObject(const ObjectInit& init) const;

  private:
    friend class Model;
    void finish();

    std::string name_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::vector<IndexDescription> indexes_;
    std::vector<DerivedColumn> derivedColumns_;
    std::vector<std::string> absentCounts_;
    std::vector<const RelationshipDescription*> toOnes_;
    std::vector<const RelationshipDescription*> toManys_;
    Factory factory_;
    BatchDeletionRule batchDeletionRule_;
};

}  // namespace Quillbox
