// SearchIndexBuilder: completes incomplete search indexes (see SearchIndex.h) in batches, newest
// rows first: each step refolds the searchable attributes of one batch of waiting rows, adds them
// to the index and lowers the entity's waiting mark, in one short write transaction, so that the
// store stays usable (and searches exact) while a large history is reindexed.
//
// The builder uses the connection it is given, from one thread at a time; the store opens one of
// its own for it and runs it on a thread of its own (StoreCoordinator). A failed step throws
// Tern::Error and leaves the store as it was before the step.
#pragma once

#include <cstddef>

namespace Tern {
class SQLite;
}

namespace Quillbox {

class Model;

class SearchIndexBuilder {
  public:
    // Both must outlive the builder.
    SearchIndexBuilder(Tern::SQLite& database, const Model& model)
        : database_(database), model_(model) {}

    // Indexes up to `rows` waiting rows of one entity. Returns false when nothing waits any more.
    bool step(std::size_t rows);

  private:
    Tern::SQLite& database_;
    const Model& model_;
};

}  // namespace Quillbox
