// SearchIndex: the full-text index that answers contains[cd] on searchable attributes. Each
// searchable attribute gets an FTS5 table of trigrams over its folded copy
// ("<Entity>__<attr>__search", external content: the entity's own table), kept current by triggers,
// so an index change belongs to the save's transaction. The trigram tokenizer is case-sensitive
// over text that is already folded, so a phrase query for a folded needle finds a superset of the
// rows whose folded text contains it; callers confirm candidates with the exact substring test.
//
// An index can be incomplete: when it is new on a store that has rows, or when the index's version
// or ICU's Unicode version (both kept in "_metadata") differ from those the store was indexed with.
// Then the rows of an entity below a row ID ("searchIndexPending.<Entity>" in "_metadata") are
// neither indexed nor known to be folded by this version; the triggers leave them alone and
// SearchIndexBuilder refolds and indexes them in batches, newest first. Searches judge those rows
// by folding their text in SQL (the function quillbox_fold, which every connection registers).
//
// Removing a row's text from a trigram index costs as much as adding it (every trigram is looked
// up), which made deleting a large part of a history take minutes. So a deleted row with text
// only leaves its folded text in a table of its own ("<Entity>__<attr>__search_gone"), and
// forgetDeletedRows() removes those entries later, in short batches, off the deleting thread.
// Until then the index holds row IDs that no row has: candidates are always joined with the
// entity's table, and row IDs are never reused (AUTOINCREMENT), so searches stay exact.
//
// All functions run on the caller's connection and thread and throw Tern::Error on SQL failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Tern {
class SQLite;
}

namespace Quillbox {

class EntityDescription;
class Model;
struct AttributeDescription;

class SearchIndex {
  public:
    // Raise when the index's tables or tokenization change, so that stores are reindexed.
    static constexpr std::int64_t kVersion = 1;

    // Makes quillbox_fold(text) (foldForSearch in SQL) available on the connection.
    static void registerFunctions(Tern::SQLite& database);

    // Creates the missing index tables and triggers and marks what must be reindexed. Runs inside
    // the schema's transaction; `newStore`: the store has no rows yet.
    static void prepare(Tern::SQLite& database, const Model& model, bool newStore);

    // Per entity name, the row ID below which rows are not indexed yet. Entities whose index is
    // complete are absent.
    static std::map<std::string, std::int64_t> pendingRows(Tern::SQLite& database);

    // Whether deleted rows wait to leave an index, and the removal of up to `rows` of them (of one
    // index, in one transaction). Returns false when none waited.
    static bool hasDeletedRows(Tern::SQLite& database, const Model& model);
    static bool forgetDeletedRows(Tern::SQLite& database, const Model& model, std::size_t rows);

    static std::string table(const EntityDescription& entity,
                             const AttributeDescription& attribute);
    static std::string goneTable(const EntityDescription& entity,
                                 const AttributeDescription& attribute);
    static std::string pendingKey(const EntityDescription& entity);

    // Whether the index can find a folded needle: trigrams need three characters.
    static bool canFind(const std::string& foldedNeedle);
    // The FTS5 query that matches the needle as one phrase, whatever characters it holds.
    static std::string phraseQuery(const std::string& foldedNeedle);
};

}  // namespace Quillbox
