/*
 * Writes a context's inserted, updated and deleted objects to SQLite inside one
 * Tern::SQLiteTransaction. The steps run in a fixed order: validate, assign row IDs, insert,
 * update, write list positions, delete. New objects get their row IDs before any INSERT. That way
 * keyOf can turn a temporary ID into a key even when the object it names is inserted later in the
 * same loop. Lazy attributes live in side tables, and writeLazy writes them for both inserts and
 * updates. rowIDs_ is the shared state: assignRowIDs fills it, keyOf reads it throughout, and
 * write() returns it.
 */
#include "store/ContextSaver.h"

#include <algorithm>

#include "store/EntityTable.h"
#include "store/StoreConnection.h"
#include "store/TextFolding.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {

// Takes the context's three change sets in the order sorted() gives them; every later step walks
// these lists rather than the context's sets.
ContextSaver::ContextSaver(ObjectContext& context)
    : context_(context),
      inserted_(context.inserted_.sorted()),
      updated_(context.updated_.sorted()),
      deleted_(context.deleted_.sorted()) {}

ContextSaver::RowIDs ContextSaver::write() {
    // Runs outside the try, so a missing required value throws before the database is touched, and
    // its message is not prefixed a second time.
    validate();
    try {
        Tern::SQLiteTransaction transaction(context_.connection_->database());
        // Must precede the inserts, since an inserted object's to-one may name another new object
        // that is inserted after it.
        assignRowIDs();
        for (const auto& object : inserted_) {
            insertRow(*object);
        }
        for (const auto& object : updated_) {
            updateRow(*object);
        }
        // Runs after inserts and updates, because its UPDATEs and MAX() subqueries need the member
        // rows and their current to-one keys to be in the tables already.
        writeOrders();
        for (const auto& object : deleted_) {
            deleteRow(*object);
        }
        transaction.commit();
    } catch (Tern::Error& error) {
        // The exception is caught by reference, so the prefix added here stays on the exception
        // that `throw;` rethrows.
        error.prefix("Can't save changes: ");
        throw;
    }
    // Reached only after commit; holds one entry per inserted object.
    return rowIDs_;
}

void ContextSaver::validate() const {
    // A nil value counts as missing only for a non-optional attribute. An unloaded lazy attribute
    // is nil in memory without being absent, so it is checked only once lazyLoaded_ marks it
    // loaded.
    auto check = [](StoredObject& object) {
        const auto& entity = object.entity();
        for (const auto& attribute : entity.attributes()) {
            if (!attribute.optional && object.attributes_[attribute.index].isNil() &&
                (!attribute.lazy || object.lazyLoaded_[attribute.index])) {
                throw Tern::Error("Can't save changes: the " + entity.name() + "'s '" +
                                  attribute.name + "' must have a value");
            }
        }
        for (const auto* toOne : entity.toOneRelationships()) {
            if (!toOne->optional && object.toOnes_[toOne->slot].isNull()) {
                throw Tern::Error("Can't save changes: the " + entity.name() + "'s '" +
                                  toOne->name + "' must have a value");
            }
        }
    };
    for (const auto& object : inserted_) {
        check(*object);
    }
    for (const auto& object : updated_) {
        check(*object);
    }
}

// Reads each entity's sqlite_sequence value once, caches it in `last` and hands out consecutive
// numbers. With a sequence of 41 and three new objects of that entity, they get 42, 43 and 44. If
// the table has no sqlite_sequence row yet, the callback never runs and numbering starts at 1.
void ContextSaver::assignRowIDs() {
    std::unordered_map<const EntityDescription*, std::int64_t> last;
    for (const auto& object : inserted_) {
        const auto* entity = &object->entity();
        auto found = last.find(entity);
        if (found == last.end()) {
            auto& statement =
                context_.connection_->statement("SELECT seq FROM sqlite_sequence WHERE name = ?1");
            statement.bindText(1, entity->name());
            std::int64_t sequence = 0;
            statement.execute([&](const Tern::SQLiteRow& row, bool&) { sequence = row.int64(0); });
            found = last.emplace(entity, sequence).first;
        }
        rowIDs_[object->objectID()] = ++found->second;
    }
}

// Turns an ObjectID into the value stored in a key column. A null ID becomes nil, a permanent ID
// gives its own key, and a temporary ID is looked up in rowIDs_.
Value ContextSaver::keyOf(const ObjectID& id) const {
    if (id.isNull()) {
        return {};
    }
    if (!id.isTemporary()) {
        return id.key();
    }
    auto found = rowIDs_.find(id);
    // A key to an object that is not being saved (it was deleted before it was ever saved).
    return found == rowIDs_.end() ? Value() : Value(found->second);
}

// Builds the column list and the value list in step, starting with the preassigned "_id". Lazy
// attributes have no column here. A searchable string also fills its folded column, and a nil
// value leaves that column NULL.
void ContextSaver::insertRow(StoredObject& object) {
    const auto& entity = object.entity();
    std::string columns = "\"_id\"";
    std::vector<Value> values{rowIDs_.at(object.objectID())};
    for (const auto& attribute : entity.attributes()) {
        if (attribute.lazy) {
            continue;
        }
        const Value& value = object.attributes_[attribute.index];
        columns += ", " + EntityTable::column(attribute);
        values.push_back(value);
        if (attribute.searchable) {
            columns += ", " + EntityTable::foldedColumn(attribute);
            values.push_back(value.isNil() ? Value() : Value(foldForSearch(value.asString())));
        }
    }
    for (const auto* toOne : entity.toOneRelationships()) {
        columns += ", " + EntityTable::column(*toOne);
        values.push_back(keyOf(object.toOnes_[toOne->slot]));
    }
    std::string placeholders;
    // Numbers the placeholders to match the values: three values give "?1, ?2, ?3".
    for (std::size_t i = 1; i <= values.size(); ++i) {
        placeholders += (i > 1 ? ", ?" : "?") + std::to_string(i);
    }
    auto& statement =
        context_.connection_->statement("INSERT INTO " + EntityTable::table(entity) + " (" +
                                        columns + ") VALUES (" + placeholders + ")");
    StoreConnection::bindAll(statement, values);
    statement.execute();
    // Runs after the INSERT, so the owner row exists. Nil lazy values are skipped because a new
    // row has no side row to remove.
    for (const auto& attribute : entity.attributes()) {
        if (attribute.lazy && !object.attributes_[attribute.index].isNil()) {
            writeLazy(object, attribute);
        }
    }
}

void ContextSaver::updateRow(StoredObject& object) {
    const auto& entity = object.entity();
    std::string assignments;
    std::vector<Value> values;
    // Each call appends the value first, then names its placeholder by the new count. Two changed
    // columns give "a = ?1, b = ?2", and the WHERE below takes ?3.
    auto assign = [&](const std::string& column, Value value) {
        values.push_back(std::move(value));
        assignments +=
            (assignments.empty() ? "" : ", ") + column + " = ?" + std::to_string(values.size());
    };
    for (const auto& attribute : entity.attributes()) {
        if (!object.changedSinceSave_[attribute.index]) {
            continue;
        }
        // A changed lazy attribute goes straight to its side table and adds nothing to the UPDATE.
        if (attribute.lazy) {
            writeLazy(object, attribute);
            continue;
        }
        const Value& value = object.attributes_[attribute.index];
        assign(EntityTable::column(attribute), value);
        if (attribute.searchable) {
            assign(EntityTable::foldedColumn(attribute),
                   value.isNil() ? Value() : Value(foldForSearch(value.asString())));
        }
    }
    for (const auto* toOne : entity.toOneRelationships()) {
        // changedSinceSave_ is indexed by property index (toOne->index), while toOnes_ is indexed
        // by slot; finish() assigns both.
        if (object.changedSinceSave_[toOne->index]) {
            assign(EntityTable::column(*toOne), keyOf(object.toOnes_[toOne->slot]));
        }
    }
    // If nothing changed, or only lazy attributes did, no UPDATE statement is run.
    if (values.empty()) {
        return;
    }
    values.push_back(object.objectID().key());
    auto& statement = context_.connection_->statement("UPDATE " + EntityTable::table(entity) +
                                                      " SET " + assignments + " WHERE \"_id\" = ?" +
                                                      std::to_string(values.size()));
    StoreConnection::bindAll(statement, values);
    statement.execute();
}

// A nil value removes the side row. Otherwise INSERT OR REPLACE on the "_owner" key serves both
// the first write and an overwrite. The owner passes through keyOf, so a new object's assigned row
// ID is used.
void ContextSaver::writeLazy(StoredObject& object, const AttributeDescription& attribute) {
    const Value& value = object.attributes_[attribute.index];
    std::string table = EntityTable::lazyTable(object.entity(), attribute);
    Value owner = keyOf(object.objectID());
    if (value.isNil()) {
        auto& statement =
            context_.connection_->statement("DELETE FROM " + table + " WHERE \"_owner\" = ?1");
        StoreConnection::bindAll(statement, {owner});
        statement.execute();
        return;
    }
    auto& statement = context_.connection_->statement("INSERT OR REPLACE INTO " + table +
                                                      " (\"_owner\", \"value\") VALUES (?1, ?2)");
    StoreConnection::bindAll(statement, {owner, value});
    statement.execute();
}

void ContextSaver::writeOrders() {
    // Members placed by hand: the owner's whole list is written.
    auto rewrite = [&](StoredObject& owner) {
        // Handles only ordered to-manys whose list is flagged as rewritten and is loaded
        // (non-null). Members get positions 0, 1, 2, … in list order, so [A, B, C] gives A=0, B=1,
        // C=2.
        for (const auto* toMany : owner.entity().toManyRelationships()) {
            if (!toMany->ordered || !owner.orderRewritten_[toMany->slot] ||
                !owner.toManys_[toMany->slot]) {
                continue;
            }
            // The position column lives on the destination's table and is named after the inverse
            // to-one.
            const auto& inverse = *toMany->inverse;
            auto& statement = context_.connection_->statement(
                "UPDATE " + EntityTable::table(*toMany->destination) + " SET " +
                EntityTable::orderColumn(inverse) + " = ?1 WHERE \"_id\" = ?2");
            std::int64_t position = 0;
            for (const auto& member : *owner.toManys_[toMany->slot]) {
                StoreConnection::bindAll(statement, {position++, keyOf(member->objectID())});
                statement.execute();
            }
        }
    };
    for (const auto* list : {&inserted_, &updated_}) {
        for (const auto& object : *list) {
            rewrite(*object);
        }
    }

    // Members that joined an owner through their key: appended after its last member, in the
    // order they joined.
    std::vector<std::pair<StoredObject*, const RelationshipDescription*>> appended;
    for (const auto* list : {&inserted_, &updated_}) {
        for (const auto& object : *list) {
            for (const auto* toOne : object->entity().toOneRelationships()) {
                const ObjectID& owner = object->toOnes_[toOne->slot];
                // Only a changed, non-null to-one with an order column qualifies. A member of an
                // owner whose list was rewritten above already has its position, so it is skipped.
                if (!toOne->hasOrderColumn() || !object->changedSinceSave_[toOne->index] ||
                    owner.isNull()) {
                    continue;
                }
                // The registry holds weak references; if the owner is not there or has expired,
                // its list is treated as not rewritten.
                auto found = context_.registry_.find(owner);
                auto ownerObject =
                    found == context_.registry_.end() ? nullptr : found->second.lock();
                if (ownerObject && ownerObject->orderRewritten_[toOne->inverse->slot]) {
                    continue;
                }
                appended.emplace_back(object.get(), toOne);
            }
        }
    }
    // A stable sort by appendSequence_ keeps members in joining order, and equal sequences keep
    // their list order.
    std::stable_sort(appended.begin(), appended.end(), [](const auto& a, const auto& b) {
        return a.first->appendSequence_ < b.first->appendSequence_;
    });
    for (const auto& [member, toOne] : appended) {
        std::string table = EntityTable::table(member->entity());
        std::string order = EntityTable::orderColumn(*toOne);
        std::string key = EntityTable::column(*toOne);
        // Takes the largest position among the owner's other members, -1 when there are none, and
        // adds one. An owner with members at 0–4 gives 5, and an empty owner gives 0. Executing
        // one member at a time lets each append see the one before.
        auto& statement = context_.connection_->statement(
            "UPDATE " + table + " SET " + order + " = (SELECT COALESCE(MAX(" + order +
            "), -1) + 1 FROM " + table + " WHERE " + key + " = ?1 AND \"_id\" != ?2) WHERE " +
            "\"_id\" = ?2");
        StoreConnection::bindAll(statement,
                                 {keyOf(member->toOnes_[toOne->slot]), keyOf(member->objectID())});
        statement.execute();
    }
}

// Removes the entity's row and, for each lazy attribute, its side-table row under the same key.
void ContextSaver::deleteRow(StoredObject& object) {
    const auto& entity = object.entity();
    Value key = object.objectID().key();
    auto& statement = context_.connection_->statement("DELETE FROM " + EntityTable::table(entity) +
                                                      " WHERE \"_id\" = ?1");
    StoreConnection::bindAll(statement, {key});
    statement.execute();
    for (const auto& attribute : entity.attributes()) {
        if (attribute.lazy) {
            auto& side = context_.connection_->statement("DELETE FROM " +
                                                         EntityTable::lazyTable(entity, attribute) +
                                                         " WHERE \"_owner\" = ?1");
            StoreConnection::bindAll(side, {key});
            side.execute();
        }
    }
}

}  // namespace Quillbox
