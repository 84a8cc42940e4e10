// StoreOptions: how a store coordinator opens its database. The path ":memory:" makes an in-memory
// store (for scratch contexts); it has a single connection, so it has no background contexts.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace Quillbox {

struct StoreOptions {
    // Write-ahead log: readers do not block the writer. Ignored for in-memory stores.
    bool writeAheadLog = true;
    // How long a statement waits for another connection's lock before it fails.
    std::chrono::milliseconds busyTimeout{5000};
    // Sync the log at every commit (survives a power cut) instead of at checkpoints (survives a
    // crash of the program, not of the machine).
    bool fullSync = false;
    // Keep the search index (SearchIndex.h) on a thread of the store's own: complete an incomplete
    // index after opening, and remove deleted rows from it after batch deletions and openings.
    // Tests that drive SearchIndexBuilder or the removal themselves turn it off.
    bool maintainSearchIndex = true;
    // A batch deletion deletes at most this many rows of the entity asked for (with what its rules
    // take along) per transaction, and pauses between two, so that no other connection's writer
    // waits past its busy timeout for a long deletion. A crash between two leaves every chunk
    // whole.
    std::size_t batchDeletionChunkRows = 2000;
    // SQLite's busy handler retries at most 100 ms apart, so a waiting writer sees the lock free.
    std::chrono::milliseconds batchDeletionPause{100};
    // Called after each chunk of a batch deletion commits but the last (tests throw there, as a
    // crash would stop the deletion).
    std::function<void()> betweenBatchDeletionChunks{};
};

}  // namespace Quillbox
