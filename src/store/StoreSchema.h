// StoreSchema: creates a new store's tables, or checks an existing store's model version and
// migrates an older one: tables, columns (with their defaults) and indexes that the model has and
// the store lacks are added, in one transaction together with the new version number, and the
// search index is prepared (SearchIndex.h; folded copies of newly searchable attributes are filled
// later, in the background, by SearchIndexBuilder). Columns and tables the model no longer has are
// left alone. The store's UUID and model version live in the table "_metadata".
#pragma once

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

  private:
    static void addMissing(Tern::SQLite& database, const Model& model);
};

}  // namespace Quillbox
