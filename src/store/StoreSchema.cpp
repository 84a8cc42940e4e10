#include "store/StoreSchema.h"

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

const char* const versionKey = "modelVersion";
const char* const uuidKey = "storeUUID";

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

struct Column {
    std::string name;
    std::string definition;
};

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
    return columns;
}

std::set<std::string> existingColumns(Tern::SQLite& database, const std::string& table) {
    std::set<std::string> names;
    auto statement = database.prepare("PRAGMA table_info(" + EntityTable::quote(table) + ")");
    statement->execute(
        [&](const Tern::SQLiteRow& row, bool&) { names.insert(std::string(*row.text(1))); });
    return names;
}

void createIndex(Tern::SQLite& database, const EntityDescription& entity,
                 const std::vector<std::string>& columns) {
    std::string name = entity.name();
    std::string list;
    for (const auto& column : columns) {
        name += "__" + column;
        list += (list.empty() ? "" : ", ") + EntityTable::quote(column);
    }
    database.exec("CREATE INDEX IF NOT EXISTS " + EntityTable::quote(name) + " ON " +
                  EntityTable::table(entity) + " (" + list + ")");
}

std::string makeUUID() {
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

}  // namespace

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
            for (const auto& column : columns) {
                if (existing.count(column.name)) {
                    continue;
                }
                database.exec("ALTER TABLE " + EntityTable::table(*entity) + " ADD COLUMN " +
                              EntityTable::quote(column.name) + " " + column.definition);
            }
        }
        for (const auto& attribute : entity->attributes()) {
            if (attribute.lazy) {
                database.exec("CREATE TABLE IF NOT EXISTS " +
                              EntityTable::lazyTable(*entity, attribute) +
                              " (\"_owner\" INTEGER PRIMARY KEY, \"value\" BLOB)");
            }
        }
        for (const auto* toOne : entity->toOneRelationships()) {
            if (toOne->inverse) {
                std::vector<std::string> keys{toOne->name};
                if (toOne->hasOrderColumn()) {
                    keys.push_back(toOne->name + "__order");
                }
                createIndex(database, *entity, keys);
            }
        }
        for (const auto& keys : entity->indexes()) {
            createIndex(database, *entity, keys);
        }
    }
}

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
    if (schema.version_ > model.version()) {
        throw Tern::Error("This store was written by a newer version of Quillbox (model version " +
                          std::to_string(schema.version_) + "); this version understands up to " +
                          std::to_string(model.version()) + ".");
    }
    return schema;
}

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
