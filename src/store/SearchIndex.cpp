/*
 * Keeps one FTS5 trigram index for each searchable, non-lazy attribute, built over the attribute's
 * folded column. prepare creates each index, a table of deleted rows waiting for removal, and
 * triggers that keep the index in step with the entity's table. Triggers act only on rows at or
 * above the entity's pending bound in "_metadata". When the index format or ICU's Unicode version
 * recorded there changes, or an index is new on an existing store, markUnindexed empties the
 * entity's indexes and moves the bound past every existing row, and pendingRows reports those
 * bounds. Deleted rows with text are queued and removed in batches by forgetDeletedRows.
 */
#include "store/SearchIndex.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <vector>

#include "store/EntityTable.h"
#include "store/Model.h"
#include "store/TextFolding.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {

namespace {

const char* const versionKey = "searchIndexVersion";
const char* const unicodeKey = "unicodeVersion";
// Followed by an entity name; pendingRows strips it off again.
const char* const pendingPrefix = "searchIndexPending.";

// Compared in prepare with the stored value; a different ICU Unicode version makes every index
// outdated.
std::string unicodeVersion() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

// The SQL function quillbox_fold. NULL stays NULL; any other value is read as text, folded by
// foldForSearch, and returned as a copy.
void fold(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    std::string folded =
        foldForSearch(std::string_view(text, std::size_t(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// Lazy attributes are left out even when searchable. The order follows the entity's attributes.
std::vector<const AttributeDescription*> searchableOf(const EntityDescription& entity) {
    std::vector<const AttributeDescription*> searchable;
    for (const auto& attribute : entity.attributes()) {
        if (attribute.searchable && !attribute.lazy) {
            searchable.push_back(&attribute);
        }
    }
    return searchable;
}

// Gives an empty string when the key is missing or its value is NULL. A fresh store therefore
// never matches a version and counts as outdated.
std::string metadataValue(Tern::SQLite& database, const std::string& key) {
    std::string value;
    auto select = database.prepare("SELECT \"value\" FROM \"_metadata\" WHERE \"key\" = ?1");
    select->bindText(1, key);
    select->execute([&](const Tern::SQLiteRow& row, bool&) {
        if (row.text(0)) {
            value = std::string(*row.text(0));
        }
    });
    return value;
}

void setMetadata(Tern::SQLite& database, const std::string& key, const std::string& value) {
    auto insert = database.prepare(
        "INSERT OR REPLACE INTO \"_metadata\" (\"key\", \"value\") VALUES (?1, ?2)");
    insert->bindText(1, key);
    insert->bindText(2, value);
    insert->execute();
}

// Any schema object with that name counts.
bool tableExists(Tern::SQLite& database, const std::string& name) {
    bool found = false;
    auto select = database.prepare("SELECT 1 FROM sqlite_master WHERE name = ?1");
    select->bindText(1, name);
    select->execute([&](const Tern::SQLiteRow&, bool&) { found = true; });
    return found;
}

// The FTS5 table uses the entity's table as external content keyed by "_id", so it holds only
// trigrams. It is case sensitive because the column it reads is already folded. Each trigger reads
// the pending bound from "_metadata" when it fires, treating a missing bound as 0, so it skips
// rows below the bound.
void createIndex(Tern::SQLite& database, const EntityDescription& entity,
                 const AttributeDescription& attribute) {
    std::string index = SearchIndex::table(entity, attribute);
    std::string folded = EntityTable::foldedColumn(attribute);
    database.exec("CREATE VIRTUAL TABLE IF NOT EXISTS " + index + " USING fts5(" + folded +
                  ", content=" + EntityTable::table(entity) +
                  ", content_rowid='_id', tokenize='trigram case_sensitive 1', detail=full)");
    // Entity names are letters, digits and underscores, so the key is a plain literal.
    std::string indexed = "COALESCE((SELECT \"value\" FROM \"_metadata\" WHERE \"key\" = '" +
                          SearchIndex::pendingKey(entity) + "'), 0)";
    std::string name = entity.name() + "__" + attribute.name + "__search";
    std::string gone = SearchIndex::goneTable(entity, attribute);
    // Holds each deleted row's id and folded text. Removing a row from an external-content index
    // needs its old text, and that text is gone from the entity's table once the row is deleted.
    database.exec("CREATE TABLE IF NOT EXISTS " + gone +
                  " (\"id\" INTEGER PRIMARY KEY, \"folded\" TEXT NOT NULL)");
    std::string add = "INSERT INTO " + index + " (rowid, " + folded +
                      ") VALUES (new.\"_id\", new." + folded + ");";
    // FTS5's 'delete' command needs exactly the values that were indexed for the row.
    std::string remove = "INSERT INTO " + index + " (" + index + ", rowid, " + folded +
                         ") VALUES ('delete', old.\"_id\", old." + folded + ");";
    std::string leave =
        "INSERT INTO " + gone + " (\"id\", \"folded\") VALUES (old.\"_id\", old." + folded + ");";
    database.exec("CREATE TRIGGER IF NOT EXISTS " + EntityTable::quote(name + "_insert") +
                  " AFTER INSERT ON " + EntityTable::table(entity) +
                  " WHEN new.\"_id\" >= " + indexed + " BEGIN " + add + " END");
    // Stores of earlier versions removed every deleted row's text at once.
    database.exec("DROP TRIGGER IF EXISTS " + EntityTable::quote(name + "_delete"));
    // A row without text has no trigrams: removing it now costs nothing.
    database.exec("CREATE TRIGGER IF NOT EXISTS " + EntityTable::quote(name + "_delete_empty") +
                  " AFTER DELETE ON " + EntityTable::table(entity) + " WHEN old.\"_id\" >= " +
                  indexed + " AND old." + folded + " IS NULL BEGIN " + remove + " END");
    // Deleting a row with text only queues it here. forgetDeletedRows later removes its trigrams,
    // so the delete itself stays cheap.
    database.exec("CREATE TRIGGER IF NOT EXISTS " + EntityTable::quote(name + "_gone") +
                  " AFTER DELETE ON " + EntityTable::table(entity) + " WHEN old.\"_id\" >= " +
                  indexed + " AND old." + folded + " IS NOT NULL BEGIN " + leave + " END");
    // Fires only when the folded column changes: it removes the old trigrams, then adds the new
    // ones.
    database.exec("CREATE TRIGGER IF NOT EXISTS " + EntityTable::quote(name + "_update") +
                  " AFTER UPDATE OF " + folded + " ON " + EntityTable::table(entity) +
                  " WHEN old.\"_id\" >= " + indexed + " BEGIN " + remove + " " + add + " END");
}

// Empties the entity's indexes and marks every row it has as waiting to be refolded and indexed.
void markUnindexed(Tern::SQLite& database, const EntityDescription& entity) {
    // 'delete-all' empties the index without touching the entity's rows. Queued deletions are
    // dropped too, since nothing indexed is left for them to remove.
    for (const auto* attribute : searchableOf(entity)) {
        std::string index = SearchIndex::table(entity, *attribute);
        database.exec("INSERT INTO " + index + " (" + index + ") VALUES ('delete-all')");
        database.exec("DELETE FROM " + SearchIndex::goneTable(entity, *attribute));
    }
    std::int64_t end = 0;
    // The bound is one past the largest "_id". For ids up to 41 the bound is 42, so every existing
    // row is pending and only rows with "_id" ≥ 42 are kept by the triggers. An empty table gives
    // NULL, read as 0, and no bound is written.
    auto select = database.prepare("SELECT MAX(\"_id\") + 1 FROM " + EntityTable::table(entity));
    select->execute(
        [&](const Tern::SQLiteRow& row, bool&) { end = row.isNull(0) ? 0 : row.int64(0); });
    if (end == 0) {
        return;
    }
    auto insert = database.prepare(
        "INSERT OR REPLACE INTO \"_metadata\" (\"key\", \"value\") VALUES (?1, ?2)");
    insert->bindText(1, SearchIndex::pendingKey(entity));
    insert->bindInt64(2, end);
    insert->execute();
}

}  // namespace

std::string SearchIndex::table(const EntityDescription& entity,
                               const AttributeDescription& attribute) {
    return EntityTable::quote(entity.name() + "__" + attribute.name + "__search");
}

std::string SearchIndex::goneTable(const EntityDescription& entity,
                                   const AttributeDescription& attribute) {
    return EntityTable::quote(entity.name() + "__" + attribute.name + "__search_gone");
}

// True when any gone table holds at least one row.
bool SearchIndex::hasDeletedRows(Tern::SQLite& database, const Model& model) {
    bool found = false;
    for (const auto& entity : model.entities()) {
        for (const auto* attribute : searchableOf(*entity)) {
            database.prepare("SELECT 1 FROM " + goneTable(*entity, *attribute) + " LIMIT 1")
                ->execute([&](const Tern::SQLiteRow&, bool&) { found = true; });
        }
    }
    return found;
}

// Works on a single gone table per call. It takes the `rows` lowest queued ids (at least one) and
// removes them from the index and the queue together. For example, with rows = 2 and queued ids 5,
// 9 and 12, `last` is 9; ids 5 and 9 are removed and the call returns true, while 12 waits for the
// next call. Returns false when every queue is empty.
bool SearchIndex::forgetDeletedRows(Tern::SQLite& database, const Model& model, std::size_t rows) {
    Tern::SQLiteTransaction transaction(database);
    for (const auto& entity : model.entities()) {
        for (const auto* attribute : searchableOf(*entity)) {
            std::string gone = goneTable(*entity, *attribute);
            std::int64_t last = 0;
            auto select = database.prepare("SELECT MAX(\"id\") FROM (SELECT \"id\" FROM " + gone +
                                           " ORDER BY \"id\" LIMIT ?1)");
            select->bindInt64(1, std::int64_t(std::max<std::size_t>(rows, 1)));
            select->execute([&](const Tern::SQLiteRow& row, bool&) {
                last = row.isNull(0) ? 0 : row.int64(0);
            });
            if (last == 0) {
                continue;
            }
            std::string index = table(*entity, *attribute);
            auto remove = database.prepare("INSERT INTO " + index + " (" + index + ", rowid, " +
                                           EntityTable::foldedColumn(*attribute) +
                                           ") SELECT 'delete', \"id\", \"folded\" FROM " + gone +
                                           " WHERE \"id\" <= ?1");
            remove->bindInt64(1, last);
            remove->execute();
            auto forget = database.prepare("DELETE FROM " + gone + " WHERE \"id\" <= ?1");
            forget->bindInt64(1, last);
            forget->execute();
            // The index removal and the queue deletion are committed together, so a queued row is
            // never dropped without its trigrams also being removed.
            transaction.commit();
            return true;
        }
    }
    return false;
}

// An entity named Note gives "searchIndexPending.Note".
std::string SearchIndex::pendingKey(const EntityDescription& entity) {
    return pendingPrefix + entity.name();
}

// No user data is needed, so no destructor is given.
void SearchIndex::registerFunctions(Tern::SQLite& database) {
    int result = sqlite3_create_function_v2(database.handle(), "quillbox_fold", 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fold,
                                            nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throw Tern::Error(std::string("Can't register the search functions: ") +
                          sqlite3_errstr(result));
    }
}

// `created` is checked before createIndex creates the table, so it is true when any of the
// entity's indexes is new. A new store has no rows to mark. The version keys are written only
// after every entity has been handled.
void SearchIndex::prepare(Tern::SQLite& database, const Model& model, bool newStore) {
    std::string version = std::to_string(kVersion);
    std::string unicode = unicodeVersion();
    bool outdated = metadataValue(database, versionKey) != version ||
                    metadataValue(database, unicodeKey) != unicode;
    for (const auto& entity : model.entities()) {
        auto searchable = searchableOf(*entity);
        bool created = false;
        for (const auto* attribute : searchable) {
            // Once `created` is true, tableExists is skipped for the remaining attributes.
            created = created ||
                      !tableExists(database, entity->name() + "__" + attribute->name + "__search");
            createIndex(database, *entity, *attribute);
        }
        // Marks all of the entity's indexes, even ones that already existed, because the pending
        // bound is kept per entity rather than per attribute.
        if (!newStore && !searchable.empty() && (created || outdated)) {
            markUnindexed(database, *entity);
        }
    }
    if (outdated) {
        setMetadata(database, versionKey, version);
        setMetadata(database, unicodeKey, unicode);
    }
}

// Maps each entity name to its bound. substr counts characters, which match bytes here because the
// prefix is ASCII.
std::map<std::string, std::int64_t> SearchIndex::pendingRows(Tern::SQLite& database) {
    std::map<std::string, std::int64_t> pending;
    auto select = database.prepare(
        "SELECT \"key\", \"value\" FROM \"_metadata\" WHERE substr(\"key\", 1, ?1) = ?2");
    select->bindInt64(1, std::int64_t(std::string(pendingPrefix).size()));
    select->bindText(2, pendingPrefix);
    select->execute([&](const Tern::SQLiteRow& row, bool&) {
        pending[std::string(row.text(0)->substr(std::string(pendingPrefix).size()))] = row.int64(1);
    });
    return pending;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), because a trigram needs three
// characters. For example, "né" is three bytes but only two characters, so it gives false.
bool SearchIndex::canFind(const std::string& foldedNeedle) {
    std::size_t characters = 0;
    for (unsigned char byte : foldedNeedle) {
        characters += (byte & 0xC0) != 0x80;
    }
    return characters >= 3;
}

// Quotes the needle as an FTS5 string, doubling each inner quote (a"b becomes "a""b"), so that
// search syntax inside the needle is matched literally.
std::string SearchIndex::phraseQuery(const std::string& foldedNeedle) {
    std::string query = "\"";
    for (char c : foldedNeedle) {
        query += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return query + "\"";
}

}  // namespace Quillbox
