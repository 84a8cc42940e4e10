// StoreSchema: creates a new store's tables, or checks an existing store's model version and
// migrates an older one: tables, columns (with their defaults) and indexes that the model has and
// the store lacks are added, and the folded copies of newly searchable attributes are filled, all
// in one transaction together with the new version number. Columns and tables the model no longer
// has are left alone. The store's UUID and model version live in the table "_metadata".
//
// Derived columns get their triggers with the table; when they are added to an existing table,
// filling them is left to fillDerivedColumns(), so that opening a large store stays quick.
#pragma once

#include <cstddef>
#include <string>

namespace Tern {
class SQLite;
}

namespace Quillbox {

class Model;

class StoreSchema {
  public:
    // Prepares the database for the model and returns the store's UUID (made when the store is
    // new). Throws a Tern::Error when the store is of a newer model or is not a store.
    static std::string prepare(Tern::SQLite& database, const Model& model);

    // Fills the derived columns of up to `rows` rows that were stored before those columns were
    // added, newest first, in one transaction that also records the progress. Returns false when
    // nothing was left to fill. The database must have the model's functions.
    static bool fillDerivedColumns(Tern::SQLite& database, const Model& model, std::size_t rows);
    static bool hasDerivedColumnsToFill(Tern::SQLite& database);

  private:
    static void addMissing(Tern::SQLite& database, const Model& model);
};

}  // namespace Quillbox
