/*
 * Creates, checks and migrates a store's SQLite schema against a model. inspect only reads: it
 * sorts the file into empty, a store, or someone else's, and it refuses a newer model version.
 * prepare then builds an empty file in one transaction, or for an older version adds what
 * addMissing finds missing and records the new version; on every opening it also prepares the
 * search index. Derived columns added to existing rows leave a fill marker in _metadata, which
 * fillDerivedColumns works down in batches, newest IDs first. Triggers made here keep derived
 * columns and per-key NULL counts current on every later write.
 */
#include "store/StoreSchema.h"

#include <algorithm>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstdio>
#include <set>
#include <vector>

#include "store/EntityTable.h"
#include "store/Model.h"
#include "store/SearchIndex.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {

namespace {

// Keys of the _metadata rows that inspect requires: the version must be stored as an integer and
// the UUID as text.
const char* const versionKey = "modelVersion";
const char* const uuidKey = "storeUUID";

// Renders a value as SQL literal text, for DEFAULT clauses and trigger bodies, where no parameter
// can be bound. it's becomes 'it''s', bytes become X'...' in hex, doubles and dates use %.17g so
// the number reads back the same, and every other kind goes through asInt64.
std::string literal(const Value& value) {
    if (value.isString()) {
        std::string text = "'";
        for (char c : value.asString()) {
            text += c == '\'' ? "''" : std::string(1, c);
        }
        return text + "'";
    }
    if (value.isBinary()) {
        std::string text = "X'";
        for (auto byte : value.asBinary()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", byte);
            text += hex;
        }
        return text + "'";
    }
    if (value.isDouble() || value.isDate()) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", value.asDouble());
        return number;
    }
    return std::to_string(value.asInt64());
}

// A marker key is this prefix plus the entity name; its value is the ID below which rows still
// wait for their derived columns.
const char* const fillPrefix = "derivedFillBelow:";

struct Column {
    std::string name;
    std::string definition;
    bool derived = false;
};

// Lazy attributes get a table of their own instead of a column. A required attribute gets a NOT
// NULL DEFAULT, which SQLite needs before ADD COLUMN can give existing rows a value. A searchable
// one gets a __folded TEXT column beside it, and a to-one relationship gets an INTEGER column plus
// an __order column when it has one.
std::vector<Column> columnsOf(const EntityDescription& entity) {
    std::vector<Column> columns;
    for (const auto& attribute : entity.attributes()) {
        if (attribute.lazy) {
            continue;
        }
        std::string definition = EntityTable::sqlType(attribute.type);
        if (!attribute.optional) {
            definition += " NOT NULL DEFAULT " + literal(attribute.defaultValue);
        }
        columns.push_back({attribute.name, definition});
        if (attribute.searchable) {
            columns.push_back({attribute.name + "__folded", "TEXT"});
        }
    }
    for (const auto* toOne : entity.toOneRelationships()) {
        columns.push_back({toOne->name, "INTEGER"});
        if (toOne->hasOrderColumn()) {
            columns.push_back({toOne->name + "__order", "INTEGER"});
        }
    }
    for (const auto& derived : entity.derivedColumns()) {
        // No declared type: a derived value keeps the storage class its expression gives it.
        columns.push_back({derived.name, "", true});
    }
    return columns;
}

std::set<std::string> existingColumns(Tern::SQLite& database, const std::string& table) {
    std::set<std::string> names;
    // Column 1 of table_info is the column name. A missing table yields no rows, and that empty
    // set tells addMissing to create the table.
    auto statement = database.prepare("PRAGMA table_info(" + EntityTable::quote(table) + ")");
    statement->execute(
        [&](const Tern::SQLiteRow& row, bool&) { names.insert(std::string(*row.text(1))); });
    return names;
}

// Creates the index unless it exists, and returns its name.
std::string createIndex(Tern::SQLite& database, const EntityDescription& entity,
                        const IndexDescription& index) {
    // The index name spells out its keys, so a changed key list makes a new index and the old one
    // falls to dropIndexesOtherThan. Keys {title, created DESC} with presentKey folder on entity
    // Note give Note__title__created_desc__where_folder over ("title", "created" DESC) WHERE
    // "folder" IS NOT NULL.
    std::string name = entity.name();
    std::string list;
    for (const auto& key : index.keys) {
        bool descending = key.ends_with(" DESC");
        std::string column = descending ? key.substr(0, key.size() - 5) : key;
        name += "__" + column + (descending ? "_desc" : "");
        list +=
            (list.empty() ? "" : ", ") + EntityTable::quote(column) + (descending ? " DESC" : "");
    }
    std::string condition;
    if (!index.presentKey.empty()) {
        name += "__where_" + index.presentKey;
        condition = " WHERE " + EntityTable::quote(index.presentKey) + " IS NOT NULL";
    }
    database.exec("CREATE INDEX IF NOT EXISTS " + EntityTable::quote(name) + " ON " +
                  EntityTable::table(entity) + " (" + list + ")" + condition);
    return name;
}

// Every index of our tables is the model's, so one the model no longer names is an older
// version's: it would only slow down every write.
void dropIndexesOtherThan(Tern::SQLite& database, const EntityDescription& entity,
                          const std::set<std::string>& wanted) {
    std::vector<std::string> obsolete;
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE constraints have NULL sql, so
    // they are left out, since they can't be dropped.
    auto select = database.prepare(
        "SELECT \"name\" FROM sqlite_master WHERE \"type\" = 'index' AND \"tbl_name\" = ?1 "
        "AND \"sql\" IS NOT NULL");
    select->bindText(1, entity.name());
    select->execute([&](const Tern::SQLiteRow& row, bool&) {
        std::string name(*row.text(0));
        if (!wanted.count(name)) {
            obsolete.push_back(std::move(name));
        }
    });
    // Names are gathered first and dropped only after the select has run to its end, so
    // sqlite_master isn't changed while it is being read.
    for (const auto& name : obsolete) {
        database.exec("DROP INDEX " + EntityTable::quote(name));
    }
}

// Joins each derived column's assignment, with its expression in parentheses: a column sortTitle
// with value lower(title) gives "sortTitle" = (lower(title)).
std::string assignments(const EntityDescription& entity) {
    std::string sql;
    for (const auto& derived : entity.derivedColumns()) {
        sql += (sql.empty() ? "" : ", ") + EntityTable::quote(derived.name) + " = (" +
               derived.value + ")";
    }
    return sql;
}

void createTrigger(Tern::SQLite& database, const std::string& name, const std::string& event,
                   const std::string& statement) {
    // IF NOT EXISTS means that a repeated migration leaves a trigger of the same name as it is.
    database.exec("CREATE TRIGGER IF NOT EXISTS " + EntityTable::quote(name) + " AFTER " + event +
                  " BEGIN " + statement + "; END");
}

// Keeps the entity's derived columns in step: its own row when inserted or when a key they read
// changes, and every row that leads to a destination row whose attribute they read.
void createDerivedTriggers(Tern::SQLite& database, const EntityDescription& entity) {
    if (entity.derivedColumns().empty()) {
        return;
    }
    std::string table = EntityTable::table(entity);
    std::string update = "UPDATE " + table + " SET " + assignments(entity) + " WHERE ";
    std::set<std::string> ownKeys;
    std::set<std::pair<const RelationshipDescription*, std::string>> remoteKeys;
    // A dependency without a dot is an attribute of the entity itself. folder.name puts folder
    // (the to-one's own column) among the own keys and the pair (folder, name) among the remote
    // ones.
    for (const auto& derived : entity.derivedColumns()) {
        for (const auto& key : derived.dependsOn) {
            auto dot = key.find('.');
            ownKeys.insert(key.substr(0, dot));
            if (dot != std::string::npos) {
                remoteKeys.emplace(entity.relationship(key.substr(0, dot)), key.substr(dot + 1));
            }
        }
    }
    std::string ownRow = "\"_id\" = NEW.\"_id\"";
    createTrigger(database, entity.name() + "__derived_insert", "INSERT ON " + table,
                  update + ownRow);
    std::string keys;
    for (const auto& key : ownKeys) {
        keys += (keys.empty() ? "" : ", ") + EntityTable::quote(key);
    }
    createTrigger(database, entity.name() + "__derived_update",
                  "UPDATE OF " + keys + " ON " + table, update + ownRow);
    // For each remote key, inserting a destination row or changing the attribute that is read
    // recomputes every row of this entity whose to-one column holds that destination's ID.
    for (const auto& [toOne, attribute] : remoteKeys) {
        std::string destination = EntityTable::table(*toOne->destination);
        std::string leading = EntityTable::column(*toOne) + " = NEW.\"_id\"";
        std::string prefix = entity.name() + "__derived_" + toOne->name + "_";
        createTrigger(database, prefix + "insert", "INSERT ON " + destination, update + leading);
        createTrigger(database, prefix + attribute,
                      "UPDATE OF " + EntityTable::quote(attribute) + " ON " + destination,
                      update + leading);
    }
}

// Counts the rows whose key is NULL once, when the count is new, and keeps the count in step from
// then on in the transaction of every write, whoever the writer is.
void createAbsentCounts(Tern::SQLite& database, const EntityDescription& entity) {
    const std::string table = EntityTable::table(entity);
    // Three rows with a NULL key when the count is first made store 3. After that, a NULL insert
    // adds 1, deleting a NULL row subtracts 1, and an update from NULL to a value subtracts 1, or
    // adds 1 going back. NOT EXISTS keeps an existing count on later openings instead of counting
    // again.
    for (const auto& key : entity.absentCounts()) {
        const std::string metadataKey = StoreSchema::absentCountKey(entity, key);
        // The count is a subquery: an aggregate in the outer select would yield its row even
        // when the key is already there, and the insert would then fail on it.
        auto insert = database.prepare(
            "INSERT INTO \"_metadata\" (\"key\", \"value\") SELECT ?1, (SELECT count(*) FROM " +
            table + " WHERE " + EntityTable::quote(key) +
            " IS NULL) WHERE NOT EXISTS (SELECT 1 FROM \"_metadata\" WHERE \"key\" = ?1)");
        insert->bindText(1, metadataKey);
        insert->execute();
        const std::string column = EntityTable::quote(key);
        // The key is a fixed name of the model, never user text; quoted as an SQL string.
        const std::string update = "UPDATE \"_metadata\" SET \"value\" = \"value\" + ";
        // Trigger bodies can't take bound parameters, so the key goes in as a literal.
        const std::string where = " WHERE \"key\" = " + literal(Value(metadataKey));
        const std::string prefix = entity.name() + "__absent_" + key + "_";
        createTrigger(database, prefix + "insert",
                      "INSERT ON " + table + " WHEN NEW." + column + " IS NULL",
                      update + "1" + where);
        createTrigger(database, prefix + "delete",
                      "DELETE ON " + table + " WHEN OLD." + column + " IS NULL",
                      update + "-1" + where);
        // Fires only when the key moves between NULL and a value; the CASE gives +1 toward NULL
        // and -1 away from it.
        createTrigger(database, prefix + "update",
                      "UPDATE OF " + column + " ON " + table + " WHEN (OLD." + column +
                          " IS NULL) <> (NEW." + column + " IS NULL)",
                      update + "(CASE WHEN NEW." + column + " IS NULL THEN 1 ELSE -1 END)" + where);
    }
}

std::string makeUUID() {
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

}  // namespace

// Adds what the model has and the store lacks; the only thing it drops is indexes. A missing table
// is created whole with an AUTOINCREMENT _id, and an existing one gets only the columns it lacks.
void StoreSchema::addMissing(Tern::SQLite& database, const Model& model) {
    for (const auto& entity : model.entities()) {
        auto existing = existingColumns(database, entity->name());
        auto columns = columnsOf(*entity);
        if (existing.empty()) {
            std::string definitions = "\"_id\" INTEGER PRIMARY KEY AUTOINCREMENT";
            for (const auto& column : columns) {
                definitions += ", " + EntityTable::quote(column.name) + " " + column.definition;
            }
            database.exec("CREATE TABLE " + EntityTable::table(*entity) + " (" + definitions + ")");
        } else {
            bool derivedAdded = false;
            for (const auto& column : columns) {
                if (existing.count(column.name)) {
                    continue;
                }
                database.exec("ALTER TABLE " + EntityTable::table(*entity) + " ADD COLUMN " +
                              EntityTable::quote(column.name) + " " + column.definition);
                // Only added derived columns need a fill; a plain added column takes its DEFAULT
                // or NULL.
                derivedAdded = derivedAdded || column.derived;
            }
            // The marker's bound is one past the highest ID and is exclusive: with IDs up to 5000
            // it is 5001, and with no rows it is 1. OR REPLACE resets a marker still pending from
            // an earlier migration so that it covers every present row.
            if (derivedAdded) {
                // Rows below this ID are filled later, in batches, newest first; rows saved from
                // now on are kept by the triggers.
                auto insert = database.prepare(
                    "INSERT OR REPLACE INTO \"_metadata\" (\"key\", \"value\") SELECT ?1, "
                    "COALESCE(MAX(\"_id\"), 0) + 1 FROM " +
                    EntityTable::table(*entity));
                insert->bindText(1, fillPrefix + entity->name());
                insert->execute();
            }
        }
        for (const auto& attribute : entity->attributes()) {
            if (attribute.lazy) {
                database.exec("CREATE TABLE IF NOT EXISTS " +
                              EntityTable::lazyTable(*entity, attribute) +
                              " (\"_owner\" INTEGER PRIMARY KEY, \"value\" BLOB)");
            }
        }
        std::set<std::string> indexes;
        for (const auto* toOne : entity->toOneRelationships()) {
            if (toOne->inverse) {
                // A to-one with an inverse gets an index on its column, followed by its order
                // column when it has one.
                IndexDescription index{.keys = {toOne->name}};
                if (toOne->hasOrderColumn()) {
                    index.keys.push_back(toOne->name + "__order");
                }
                indexes.insert(createIndex(database, *entity, index));
            }
        }
        for (const auto& index : entity->indexes()) {
            indexes.insert(createIndex(database, *entity, index));
        }
        dropIndexesOtherThan(database, *entity, indexes);
    }
    // Triggers name other entities' tables, so they come once every table exists.
    for (const auto& entity : model.entities()) {
        createDerivedTriggers(database, *entity);
        createAbsentCounts(database, *entity);
    }
}

std::string StoreSchema::absentCountKey(const EntityDescription& entity, const std::string& key) {
    return "absentCount." + entity.name() + "." + key;
}

namespace {

// The first pending fill: its metadata key and the ID below which rows are still to be filled.
std::pair<std::string, std::int64_t> pendingFill(Tern::SQLite& database) {
    std::pair<std::string, std::int64_t> fill;
    // A prefix match by substr, with the prefix's length bound as ?1. LIMIT 1 means that entities
    // are filled one after another.
    auto pending = database.prepare(
        "SELECT \"key\", \"value\" FROM \"_metadata\" WHERE substr(\"key\", 1, ?1) = ?2 "
        "LIMIT 1");
    pending->bindInt64(1, static_cast<std::int64_t>(std::string(fillPrefix).size()));
    pending->bindText(2, fillPrefix);
    pending->execute([&](const Tern::SQLiteRow& row, bool&) {
        fill = {std::string(*row.text(0)), row.int64(1)};
    });
    // With no marker the key stays empty, which callers read as nothing to fill.
    return fill;
}

}  // namespace

bool StoreSchema::hasDerivedColumnsToFill(Tern::SQLite& database) {
    return !pendingFill(database).first.empty();
}

// Fills one batch per call, in its own transaction, working down from the marker. With rows 2000
// and a marker of 5001, the calls cover IDs 3001 to 5000 (marker 3001), then 1001 to 3000 (marker
// 1001), then 0 to 1000, where from is 0 and the marker is deleted. The next call returns false
// unless another marker waits. A marker whose entity the model no longer has is deleted without an
// update.
bool StoreSchema::fillDerivedColumns(Tern::SQLite& database, const Model& model, std::size_t rows) {
    auto [key, below] = pendingFill(database);
    if (key.empty()) {
        return false;
    }
    const EntityDescription* entity = model.entity(key.substr(std::string(fillPrefix).size()));
    Tern::SQLiteTransaction transaction(database);
    std::int64_t from = std::max<std::int64_t>(below - static_cast<std::int64_t>(rows), 0);
    if (entity && !entity->derivedColumns().empty()) {
        auto update =
            database.prepare("UPDATE " + EntityTable::table(*entity) + " SET " +
                             assignments(*entity) + " WHERE \"_id\" >= ?1 AND \"_id\" < ?2");
        update->bindInt64(1, from);
        update->bindInt64(2, below);
        update->execute();
    }
    if (from > 0 && entity) {
        auto progress =
            database.prepare("UPDATE \"_metadata\" SET \"value\" = ?1 WHERE \"key\" = ?2");
        progress->bindInt64(1, from);
        progress->bindText(2, key);
        progress->execute();
    } else {
        auto done = database.prepare("DELETE FROM \"_metadata\" WHERE \"key\" = ?1");
        done->bindText(1, key);
        done->execute();
    }
    transaction.commit();
    // Returns true even for the batch that deleted the marker, so loops take one more call to
    // learn that nothing is left.
    return true;
}

// Reads only, so a refused file stays as it was. A file with no tables is new and gets a schema
// with an empty UUID; tables without _metadata mean someone else's file.
StoreSchema StoreSchema::inspect(Tern::SQLite& database, const Model& model) {
    const std::string notAStore = "This file is not a Quillbox store.";
    StoreSchema schema(model);
    bool hasMetadata = false;
    bool hasTables = false;
    auto tables = database.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    tables->execute([&](const Tern::SQLiteRow& row, bool&) {
        hasTables = true;
        hasMetadata = hasMetadata || row.text(0) == "_metadata";
    });
    if (!hasMetadata) {
        if (hasTables) {
            throw Tern::Error(notAStore);
        }
        return schema;
    }

    // Only values of the types we write count; anything else means someone else's table.
    bool hasVersion = false;
    auto select =
        database.prepare("SELECT \"key\", \"value\", typeof(\"value\") FROM \"_metadata\"");
    // A row with a NULL key, a version that isn't an integer, or no text UUID rejects the file. A
    // UUID of another type is ignored and so counts as missing.
    select->execute([&](const Tern::SQLiteRow& row, bool&) {
        auto key = row.text(0);
        auto type = row.text(2);
        if (!key) {
            throw Tern::Error(notAStore);
        }
        if (key == versionKey) {
            if (type != "integer") {
                throw Tern::Error(notAStore);
            }
            schema.version_ = row.int64(1);
            hasVersion = true;
        } else if (key == uuidKey && type == "text") {
            schema.uuid_ = std::string(*row.text(1));
        }
    });
    if (schema.uuid_.empty() || !hasVersion) {
        throw Tern::Error(notAStore);
    }
    // A newer version is refused here; an older one passes, and prepare migrates it.
    if (schema.version_ > model.version()) {
        throw Tern::Error("This store was written by a newer version of Quillbox (model version " +
                          std::to_string(schema.version_) + "); this version understands up to " +
                          std::to_string(model.version()) + ".");
    }
    return schema;
}

// An empty UUID means a new file. The metadata table, every entity table, the search index and the
// two metadata rows are all made inside one transaction that is committed only at the end.
std::string StoreSchema::prepare(Tern::SQLite& database) const {
    if (uuid_.empty()) {
        std::string uuid = makeUUID();
        Tern::SQLiteTransaction transaction(database);
        database.exec("CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\")");
        addMissing(database, model_);
        SearchIndex::prepare(database, model_, true);
        auto insert =
            database.prepare("INSERT INTO \"_metadata\" (\"key\", \"value\") VALUES (?1, ?2)");
        insert->bindText(1, versionKey);
        insert->bindInt64(2, model_.version());
        insert->execute();
        insert->bindText(1, uuidKey);
        insert->bindText(2, uuid);
        insert->execute();
        transaction.commit();
        return uuid;
    }
    Tern::SQLiteTransaction transaction(database);
    // Only an older version migrates. At the same version the tables are left alone and only the
    // search index is prepared.
    if (version_ < model_.version()) {
        addMissing(database, model_);
        auto update =
            database.prepare("UPDATE \"_metadata\" SET \"value\" = ?1 WHERE \"key\" = ?2");
        update->bindInt64(1, model_.version());
        update->bindText(2, versionKey);
        update->execute();
    }
    SearchIndex::prepare(database, model_, false);
    transaction.commit();
    return uuid_;
}

}  // namespace Quillbox
