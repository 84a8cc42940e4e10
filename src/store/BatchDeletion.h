// BatchDeletion: deletes rows in SQL, many at once, without making objects of them, and applies
// the model's delete rules the same way: a to-many that cascades takes its members along, a to-one
// that cascades its destination, a to-many that nullifies clears its members' keys, and one that
// denies refuses the whole deletion. An entity can add a rule of its own (setBatchDeletionRule),
// for what its objects' prepareForDeletion does beyond the delete rules.
//
// The rows to delete are gathered in temporary tables of the connection, one per entity, until the
// rules add no more. Everything happens inside the caller's transaction: collect(), then (while the
// rows still exist) whatever the caller must do before they go, then execute().
//
// Use: by ObjectContext::deleteObjects, on the context's thread and connection. Errors: SQL
// failures and Deny rules are thrown as Tern::Error; the caller's transaction then rolls back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/StoreChanges.h"
#include "store/Value.h"

namespace Quillbox {

class EntityDescription;
class Model;
class StoreConnection;
struct StoreIdentity;

class BatchDeletion {
  public:
    // `connection` must be in a transaction and outlive this object.
    BatchDeletion(StoreConnection& connection, std::shared_ptr<const StoreIdentity> identity);

    // Gathers the rows of `entity` that `select` (an SQL SELECT of row IDs with `parameters`)
    // names, and every row the rules reach from them. Returns what deleting them will change: the
    // rows deleted, and the rows that lose a member or a key (with that property's name).
    const StoreChanges& collect(const EntityDescription& entity, const std::string& select,
                                const std::vector<Value>& parameters);
    // Deletes the gathered rows, their lazy data, and clears keys that pointed at them.
    void execute();

    const Model& model() const { return model_; }
    // For entity rules: an SQL subquery of the row IDs of `entity` gathered so far, and a way to
    // add to them (`select` is an SQL SELECT of row IDs of `entity`, without parameters).
    std::string gathered(const EntityDescription& entity) const;
    void add(const EntityDescription& entity, const std::string& select);

  private:
    std::string tableOf(const EntityDescription& entity) const;
    void prepareTables();
    bool applyRules();
    void checkDenials();
    void findChanges();
    std::int64_t run(const std::string& sql, const std::vector<Value>& parameters = {});

    StoreConnection& connection_;
    std::shared_ptr<const StoreIdentity> identity_;
    const Model& model_;
    StoreChanges changes_;
    // Rows added by the statement run last through add().
    std::int64_t added_ = 0;
};

}  // namespace Quillbox
