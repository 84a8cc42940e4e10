// StoreSchema: creates a new store's tables, or checks an existing store's model version and
// migrates an older one: tables, columns (with their defaults) and indexes that the model has and
// the store lacks are added, in one transaction together with the new version number, and the
// search index is prepared (SearchIndex.h; folded copies of newly searchable attributes are filled
// later, in the background, by SearchIndexBuilder). Columns and tables the model no longer has are
// left alone. The store's UUID and model version live in the table "_metadata".
//
// Derived columns get their triggers with the table; when they are added to an existing table,
// filling them is left to fillDerivedColumns(), so that opening a large store stays quick.
//
// Opening is two steps so that a file we refuse is never written to: inspect() only reads, and
// the caller configures the connection (journal mode) and calls prepare() once it passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tern {
class SQLite;
}

namespace Quillbox {

class EntityDescription;
class Model;

class StoreSchema {
  public:
    // Reads what the database holds and checks it against the model, writing nothing. Throws a
    // Tern::Error when the database is of a newer model or is not a store (tables without our
    // metadata, or metadata we did not write).
    static StoreSchema inspect(Tern::SQLite& database, const Model& model);

    // Creates the tables of a new store, or migrates an older one, and returns the store's UUID.
    std::string prepare(Tern::SQLite& database) const;

    // Fills the derived columns of up to `rows` rows that were stored before those columns were
    // added, newest first, in one transaction that also records the progress. Returns false when
    // nothing was left to fill. The database must have the model's functions.
    static bool fillDerivedColumns(Tern::SQLite& database, const Model& model, std::size_t rows);
    static bool hasDerivedColumnsToFill(Tern::SQLite& database);

    // The "_metadata" key under which the rows of `entity` whose `key` is NULL are counted.
    static std::string absentCountKey(const EntityDescription& entity, const std::string& key);

  private:
    explicit StoreSchema(const Model& model) : model_(model) {}
    static void addMissing(Tern::SQLite& database, const Model& model);

    const Model& model_;
    // Empty for a new store.
    std::string uuid_;
    std::int64_t version_ = 0;
};

}  // namespace Quillbox
