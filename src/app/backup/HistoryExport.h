// exportHistory: writes a store's whole history (every clipping with its items, the user lists and
// the source applications, excluded ones included) as a backup file (BackupFormat.h), so that a
// user can keep a copy of a history or move it to another machine with HistoryImport.
//
// The export reads over a connection of its own, inside one read transaction: it writes a
// consistent picture of what was saved when it began, while the contexts of the store go on
// saving. Unsaved changes of any context are not part of it. Item data is read one clipping at a
// time and never gathered, so memory does not grow with the history.
//
// The same saved history always gives the same bytes: applications come ordered by bundle
// identifier and name, lists by creation date and name, each list's clippings in the list's order,
// then the unstarred clippings in the order they were stored. Importing a file into an empty store
// and exporting that store again gives the file back byte for byte.
//
// Text that is not valid UTF-8 (a name, a type) is written with U+FFFD in place of each ill-formed
// sequence; item data is base64 and always exact.
//
// Errors: throws a Tern::Error when the store cannot be read or the stream fails (a full disk);
// what was written before stays in the stream, and an import recognises it as incomplete (it has
// no end record). Threads: any one thread; the store is not touched by other threads through this
// call, only through its own contexts.
#pragma once

#include <cstdint>
#include <ostream>

#include "app/backup/BackupFormat.h"

namespace Quillbox {

class StoreCoordinator;

struct ExportSummary {
    std::uint64_t clippings = 0;
    std::uint64_t lists = 0;
    std::uint64_t applications = 0;
    // Items whose stored data did not decode: written without types, as the program shows them.
    std::uint64_t unreadableItems = 0;
};

// `progress` is called after every 1,000 clippings and at the end, with the number of clippings
// the store held when the export began as the total.
ExportSummary exportHistory(StoreCoordinator& store, std::ostream& out,
                            const BackupProgress& progress = {});

}  // namespace Quillbox
