/*
 * Completes incomplete search indexes in batches. step() picks the first entity in the model's
 * order that still has a waiting mark, reads up to `rows` of its rows below that mark (newest
 * first), and folds their searchable text. It writes each folded value back to the row and into
 * the attribute's index, then lowers or removes the mark, all in one transaction. Repeated calls
 * walk one entity down to its oldest row before moving to the next. A false return means no mark
 * is left.
 */
#include "store/SearchIndexBuilder.h"

#include <algorithm>
#include <vector>

#include "store/EntityTable.h"
#include "store/Model.h"
#include "store/SearchIndex.h"
#include "store/StoreConnection.h"
#include "store/TextFolding.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {

bool SearchIndexBuilder::step(std::size_t rows) {
    // At least one row, so that every step makes progress and a full batch has a last row to
    // become the new mark.
    rows = std::max<std::size_t>(rows, 1);
    // Reading the marks and every write below share this transaction, so a step that throws leaves
    // both the marks and the index as they were.
    Tern::SQLiteTransaction transaction(database_);
    auto pending = SearchIndex::pendingRows(database_);
    const EntityDescription* entity = nullptr;
    // Entities are completed one at a time in model order; an entity keeps being chosen until one
    // of its batches comes back short.
    for (const auto& candidate : model_.entities()) {
        if (pending.count(candidate->name())) {
            entity = candidate.get();
            break;
        }
    }
    if (!entity) {
        return false;
    }

    std::vector<const AttributeDescription*> searchable;
    std::string columns = "\"_id\"";
    for (const auto& attribute : entity->attributes()) {
        // Only searchable attributes that are not lazy are refolded; `searchable[i]` is read from
        // column i + 1 of the select, after the row ID in column 0.
        if (attribute.searchable && !attribute.lazy) {
            searchable.push_back(&attribute);
            columns += ", " + EntityTable::column(attribute);
        }
    }
    // Strictly below the mark and newest first: with a mark of 1000 and `rows` 200, this reads the
    // 200 highest IDs under 1000, and the lowest of them becomes the next mark.
    auto select = database_.prepare("SELECT " + columns + " FROM " + EntityTable::table(*entity) +
                                    " WHERE \"_id\" < ?1 ORDER BY \"_id\" DESC LIMIT ?2");
    select->bindInt64(1, pending.at(entity->name()));
    select->bindInt64(2, std::int64_t(rows));
    std::vector<std::unique_ptr<Tern::SQLiteStatement>> updates;
    std::vector<std::unique_ptr<Tern::SQLiteStatement>> inserts;
    for (const auto* attribute : searchable) {
        std::string folded = EntityTable::foldedColumn(*attribute);
        std::string index = SearchIndex::table(*entity, *attribute);
        updates.push_back(database_.prepare("UPDATE " + EntityTable::table(*entity) + " SET " +
                                            folded + " = ?1 WHERE \"_id\" = ?2"));
        // The placeholders are swapped so that the update and the insert both take the folded text
        // as ?1 and the row ID as ?2, and the loop below binds them alike.
        inserts.push_back(
            database_.prepare("INSERT INTO " + index + " (rowid, " + folded + ") VALUES (?2, ?1)"));
    }
    // Read first, then write: the batch is bounded, and the table is not changed under the scan.
    std::vector<std::pair<std::int64_t, std::vector<Value>>> batch;
    select->execute([&](const Tern::SQLiteRow& row, bool&) {
        std::vector<Value> folded;
        for (std::size_t i = 0; i < searchable.size(); ++i) {
            int column = int(i + 1);
            // A null text stays null: binding a nil Value writes NULL to both the folded column
            // and the index.
            folded.push_back(row.isNull(column) ? Value()
                                                : Value(foldForSearch(*row.text(column))));
        }
        batch.emplace_back(row.int64(0), std::move(folded));
    });
    for (const auto& [rowID, folded] : batch) {
        for (std::size_t i = 0; i < searchable.size(); ++i) {
            // For each attribute, the row's folded copy is written before the index entry, in the
            // same transaction.
            for (auto* statement : {updates[i].get(), inserts[i].get()}) {
                StoreConnection::bind(*statement, 1, folded[i]);
                statement->bindInt64(2, rowID);
                statement->execute();
            }
        }
    }

    // A short batch means nothing is left below the mark, so the mark is removed and the entity
    // counts as complete. With exactly `rows` rows left, the batch is full, the mark drops to the
    // lowest ID read, and the next step reads none and removes it.
    if (batch.size() < rows) {
        auto remove = database_.prepare("DELETE FROM \"_metadata\" WHERE \"key\" = ?1");
        remove->bindText(1, SearchIndex::pendingKey(*entity));
        remove->execute();
    } else {
        auto update =
            database_.prepare("UPDATE \"_metadata\" SET \"value\" = ?1 WHERE \"key\" = ?2");
        update->bindInt64(1, batch.back().first);
        update->bindText(2, SearchIndex::pendingKey(*entity));
        update->execute();
    }
    transaction.commit();
    return true;
}

}  // namespace Quillbox
