// openSQLiteLog: opens (creating when missing) the SQLite file of a sync log, set up for a file
// that several processes may share and that takes many small writes:
//   - write-ahead logging, so readers never block the writer and a commit is one append;
//   - synchronous=NORMAL: a commit survives a crash of the process, and a power loss can only
//     lose the last commits, never corrupt the file (OFF for throwaway logs in tests);
//   - a busy timeout, so that a statement waits for another process's write lock instead of
//     failing at once. Writers should begin with SQLiteTransaction::Mode::Immediate so that the
//     wait happens at the beginning, never in the middle of a transaction.
// Throws a Tern::Error when the file cannot be opened or cannot use write-ahead logging.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace Tern {

class SQLite;

struct SQLiteLogOptions {
    enum class Synchronous { Normal, Off };

    Synchronous synchronous = Synchronous::Normal;
    std::chrono::milliseconds busyTimeout{5000};
};

std::unique_ptr<SQLite> openSQLiteLog(const std::string& path,
                                      const SQLiteLogOptions& options = {});

}  // namespace Tern
