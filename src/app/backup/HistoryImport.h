// importHistory: reads a backup file (BackupFormat.h) into a store, adding what the store does not
// have yet: clippings, the user lists they are filed in and their source applications, and the
// applications the user excluded.
//
// Trust: nothing derived is taken from the file. Each clipping's checksum, kind bits and search
// text are computed from its items, as a capture computes them; the file's "crc64" and "kinds" are
// ignored. Kept as written: the items (every type and its data, in order), dates, use count, name,
// description, rank, shortcut, list and application, and each list's order (the file's order).
//
// Identity: a clipping is already present when the store has one with the same checksum and the
// same creation date: the same content recorded at the same moment. Both survive an export
// exactly, and neither changes when a clipping is pasted or moved, so importing a file twice, or a
// backup of an overlapping history, adds nothing twice. Lists are matched by name among the lists
// the store had before the import (new clippings join the end of a matched list), applications by
// bundle identifier (by name when they have none); an application excluded in the file is
// excluded in the store too. A shortcut that another clipping of the store already has stays with
// that clipping; the imported clipping comes without it. Content that password managers mark as
// secret is never stored, from a file either.
//
// Batches: clippings are written in batches of one transaction each. A batch is read and checked
// completely before anything of it is written, so a malformed line, or a file that ends in the
// middle of a line or before its end record, stops the import with an ImportError naming the line:
// the batches before it are in the store (whole), nothing of that batch or later is. Importing
// the corrected file completes the import without repeating what was added.
//
// The import works in a context of its own over its own connection (the store must be a file); the
// other contexts of the store merge each batch like any other save. A context that merges on its
// thread's run loop receives the batches only when that loop turns: a caller that runs the import
// on such a thread should let the loop turn from `progress`, or import on another thread.
//
// Threads: the calling thread, for the length of the call.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "app/backup/BackupFormat.h"
#include "tern/Error.h"

namespace Quillbox {

class StoreCoordinator;

struct ImportOptions {
    // The number of unstarred clippings the user keeps (CopyPasteController::
    // numberUnstarredItemsToKeep()); the report says whether the store now holds more.
    std::int64_t historyLimit = 1000;
    // A batch ends after this many clippings, or earlier once its item data reaches
    // batchDataBytes.
    std::size_t batchClippings = 1000;
    std::size_t batchDataBytes = 64 << 20;
};

struct ImportReport {
    std::uint64_t clippingsAdded = 0;
    // Same checksum and creation date as a clipping of the store, or of an earlier line.
    std::uint64_t clippingsAlreadyPresent = 0;
    std::uint64_t secretClippingsSkipped = 0;
    // Imported clippings that came without their shortcut, which another clipping holds.
    std::uint64_t shortcutsDropped = 0;
    std::uint64_t listsAdded = 0;
    // Lists of the file that the store already had (by name).
    std::uint64_t listsMatched = 0;
    std::uint64_t applicationsAdded = 0;
    std::uint64_t applicationsMatched = 0;
    // The unstarred clippings of the store after the import, and whether they exceed the limit:
    // the next copy trims the oldest of them, so the command warns.
    std::uint64_t unstarredClippings = 0;
    bool exceedsHistoryLimit = false;
};

// Why an import stopped, in one line for the user ("Line 12: …"), with what was imported before.
class ImportError : public Tern::Error {
  public:
    ImportError(std::string message, std::uint64_t line, ImportReport report)
        : Tern::Error(std::move(message)), line_(line), report_(report) {}

    // The line of the file at fault, from 1; 0 when the failure is not one line's (the store).
    std::uint64_t line() const { return line_; }
    // What the batches written before the failure imported (the unstarred count is not filled).
    const ImportReport& report() const { return report_; }

  private:
    std::uint64_t line_;
    ImportReport report_;
};

// Throws an ImportError, after committing the batches before the failure (see above).
// `progress` gets the clippings read so far (added or not) and the header's count as the total.
ImportReport importHistory(StoreCoordinator& store, std::istream& in,
                           const ImportOptions& options = {}, const BackupProgress& progress = {});

}  // namespace Quillbox
