/*
 * Deletes a set of rows, and whatever the model's delete rules take along with them, entirely in
 * SQL, gathering the row IDs of each entity in a temporary table of its own. collect comes first.
 * It empties the tables and seeds one with the rows a select finds. It then repeats the cascade
 * rules and the entities' batch rules until a round gathers nothing new, and throws when a Deny
 * relationship still reaches a row that was not gathered. Finally it records the deleted objects
 * and the updated ones with their changed keys. execute then sets members' keys to nil, deletes
 * the lazy attribute rows and the entity rows, and empties the tables.
 */
#include "store/BatchDeletion.h"

#include <map>

#include "store/EntityTable.h"
#include "store/Model.h"
#include "store/StoreConnection.h"
#include "store/StoreIdentity.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

namespace {

// The quoted name of the row ID column that the entity tables share.
const char* const rowID = "\"_id\"";

}  // namespace

BatchDeletion::BatchDeletion(StoreConnection& connection,
                             std::shared_ptr<const StoreIdentity> identity)
    : connection_(connection), identity_(std::move(identity)), model_(*identity_->model) {}

// One table per entity in the temp schema, so the gathered rows exist only on this connection.
std::string BatchDeletion::tableOf(const EntityDescription& entity) const {
    return "temp." + EntityTable::quote("_gone_" + entity.name());
}

// A subquery for use after IN, listing the rows gathered so far for the entity.
std::string BatchDeletion::gathered(const EntityDescription& entity) const {
    return "(SELECT \"id\" FROM " + tableOf(entity) + ")";
}

std::int64_t BatchDeletion::run(const std::string& sql, const std::vector<Value>& parameters) {
    auto& statement = connection_.statement(sql);
    StoreConnection::bindAll(statement, parameters);
    statement.execute();
    // Returns the number of rows the statement changed; add() sums these to tell whether a round
    // found anything.
    return connection_.database().changes();
}

void BatchDeletion::add(const EntityDescription& entity, const std::string& select) {
    // OR IGNORE skips rows already gathered, so they don't count as added, and a round that finds
    // only known rows adds zero, which ends the loop in collect.
    added_ += run("INSERT OR IGNORE INTO " + tableOf(entity) + " " + select);
}

void BatchDeletion::prepareTables() {
    for (const auto& entity : model_.entities()) {
        // IF NOT EXISTS keeps the tables between runs on the same connection, and the DELETE below
        // clears what an earlier collect left.
        connection_.database().exec("CREATE TEMP TABLE IF NOT EXISTS " + tableOf(*entity) +
                                    " (\"id\" INTEGER PRIMARY KEY)");
        run("DELETE FROM " + tableOf(*entity));
    }
}

const StoreChanges& BatchDeletion::collect(const EntityDescription& entity,
                                           const std::string& select,
                                           const std::vector<Value>& parameters) {
    prepareTables();
    // A plain INSERT, unlike add(), so the seed select must list each row once, since the table's
    // ID is its primary key.
    run("INSERT INTO " + tableOf(entity) + " " + select, parameters);
    // Each pass may gather rows that another entity's cascade needs, so looping until a round adds
    // none follows chains of any depth, whatever the order of the entities.
    while (applyRules()) {
    }
    checkDenials();
    findChanges();
    return changes_;
}

// One round of the cascading rules and the entities' own rules; true when it gathered more rows.
bool BatchDeletion::applyRules() {
    added_ = 0;
    for (const auto& entity : model_.entities()) {
        for (const auto& relationship : entity->relationships()) {
            if (relationship.deleteRule != DeleteRule::Cascade) {
                continue;
            }
            const auto& destination = *relationship.destination;
            if (relationship.toMany) {
                // To-many: the destination rows whose inverse key points at a gathered owner.
                add(destination, std::string("SELECT ") + rowID + " FROM " +
                                     EntityTable::table(destination) + " WHERE " +
                                     EntityTable::column(*relationship.inverse) + " IN " +
                                     gathered(*entity));
            } else {
                // To-one: the destination row IDs held in the key column of the gathered rows,
                // skipping nil.
                std::string key = EntityTable::column(relationship);
                add(destination, "SELECT " + key + " FROM " + EntityTable::table(*entity) +
                                     " WHERE " + rowID + " IN " + gathered(*entity) + " AND " +
                                     key + " IS NOT NULL");
            }
        }
        if (const auto& rule = entity->batchDeletionRule()) {
            // The entity's own rule may call add(), and the rows it adds count toward this round.
            rule(*this);
        }
    }
    return added_ > 0;
}

void BatchDeletion::checkDenials() {
    for (const auto& entity : model_.entities()) {
        for (const auto& relationship : entity->relationships()) {
            if (relationship.deleteRule != DeleteRule::Deny) {
                continue;
            }
            const auto& destination = *relationship.destination;
            std::string sql;
            // A Deny relationship blocks only when it reaches a row that is not itself being
            // deleted; destinations already gathered don't count.
            if (relationship.toMany) {
                sql = std::string("SELECT 1 FROM ") + EntityTable::table(destination) + " WHERE " +
                      EntityTable::column(*relationship.inverse) + " IN " + gathered(*entity) +
                      " AND " + rowID + " NOT IN " + gathered(destination) + " LIMIT 1";
            } else {
                std::string key = EntityTable::column(relationship);
                // A nil key makes NOT IN yield NULL, so a gathered row with no destination never
                // denies.
                sql = "SELECT 1 FROM " + EntityTable::table(*entity) + " WHERE " + rowID + " IN " +
                      gathered(*entity) + " AND " + key + " NOT IN " + gathered(destination) +
                      " LIMIT 1";
            }
            bool denied = false;
            connection_.statement(sql).execute(
                [&](const Tern::SQLiteRow&, bool&) { denied = true; });
            if (denied) {
                // Thrown during collect, before any entity table has been touched, so nothing has
                // been deleted.
                throw Tern::Error("Can't delete the " + entity->name() + ": its '" +
                                  relationship.name + "' is not empty");
            }
        }
    }
}

void BatchDeletion::findChanges() {
    // Keyed by entity and row, so an object reached through several relationships is listed once,
    // with all its changed keys, in a stable order.
    std::map<std::pair<const EntityDescription*, std::int64_t>, std::vector<std::string>> updated;
    auto collectUpdated = [&](const EntityDescription& entity, const std::string& sql,
                              const std::string& key) {
        connection_.statement(sql).execute([&](const Tern::SQLiteRow& row, bool&) {
            updated[{&entity, row.int64(0)}].push_back(key);
        });
    };
    for (const auto& entity : model_.entities()) {
        connection_.statement("SELECT \"id\" FROM " + tableOf(*entity))
            .execute([&](const Tern::SQLiteRow& row, bool&) {
                // Every gathered row becomes a deleted permanent ID.
                changes_.deleted.push_back(ObjectID::permanent(identity_, *entity, row.int64(0)));
            });
        for (const auto* toOne : entity->toOneRelationships()) {
            if (!toOne->inverse) {
                continue;
            }
            // Owners that stay lose these members.
            std::string key = EntityTable::column(*toOne);
            // The destination objects that stay but had gathered rows among their members;
            // DISTINCT lists each one once per relationship.
            collectUpdated(*toOne->destination,
                           "SELECT DISTINCT " + key + " FROM " + EntityTable::table(*entity) +
                               " WHERE " + rowID + " IN " + gathered(*entity) + " AND " + key +
                               " NOT IN " + gathered(*toOne->destination),
                           toOne->inverse->name);
        }
        for (const auto* toMany : entity->toManyRelationships()) {
            // Only Nullify to-manys are followed here, matching the keys that execute() sets to
            // nil.
            if (toMany->deleteRule != DeleteRule::Nullify) {
                continue;
            }
            // Members that stay lose their owner.
            const auto& members = *toMany->destination;
            collectUpdated(members,
                           std::string("SELECT ") + rowID + " FROM " + EntityTable::table(members) +
                               " WHERE " + EntityTable::column(*toMany->inverse) + " IN " +
                               gathered(*entity) + " AND " + rowID + " NOT IN " + gathered(members),
                           toMany->inverse->name);
        }
    }
    for (const auto& [row, keys] : updated) {
        // Permanent IDs are made here, once per row, with the keys collected above.
        ObjectID id = ObjectID::permanent(identity_, *row.first, row.second);
        changes_.updated.push_back(id);
        changes_.changedKeys[id] = keys;
    }
}

void BatchDeletion::execute() {
    for (const auto& entity : model_.entities()) {
        for (const auto* toMany : entity->toManyRelationships()) {
            if (toMany->deleteRule != DeleteRule::Nullify) {
                continue;
            }
            const auto& inverse = *toMany->inverse;
            // The members' key, and their order column where there is one, are set to nil;
            // gathered members are changed too, but their rows are deleted below.
            std::string assignments = EntityTable::column(inverse) + " = NULL";
            if (inverse.hasOrderColumn()) {
                assignments += ", " + EntityTable::orderColumn(inverse) + " = NULL";
            }
            run("UPDATE " + EntityTable::table(*toMany->destination) + " SET " + assignments +
                " WHERE " + EntityTable::column(inverse) + " IN " + gathered(*entity));
        }
    }
    for (const auto& entity : model_.entities()) {
        for (const auto& attribute : entity->attributes()) {
            // Lazy values live in a table of their own keyed by _owner, so they are deleted along
            // with their object's row.
            if (attribute.lazy) {
                run("DELETE FROM " + EntityTable::lazyTable(*entity, attribute) +
                    " WHERE \"_owner\" IN " + gathered(*entity));
            }
        }
        run("DELETE FROM " + EntityTable::table(*entity) + " WHERE " + rowID + " IN " +
            gathered(*entity));
        // Each temp table is emptied once its entity is done, so the tables hold nothing after
        // execute.
        run("DELETE FROM " + tableOf(*entity));
    }
}

}  // namespace Quillbox
