/*
 * Throws when an unsigned value is above the signed 64-bit maximum, naming it, its wrapped form
 * and the statement's SQL; any smaller value returns at once.
 */
#include "tern/sqlite/checkUnsignedForSQLite.h"

#include <limits>
#include <string>

#include "tern/Error.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Tern {

void checkUnsignedForSQLite(std::uint64_t value, std::string_view name,
                            const SQLiteStatement& statement) {
    // For example 2^63 fails and is reported as wrapped to -2^63, while 2^63 - 1 passes.
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return;
    }
    const std::string unsignedText = std::to_string(value);
    throw Error("Invalid " + std::string(name) + " " + unsignedText +
                " used in SQLite statement '" + statement.sql() + "': " + unsignedText +
                " has been wrapped around to become " +
                std::to_string(static_cast<std::int64_t>(value)) +
                " because SQLite supports signed but not unsigned 64-bit integers");
}

}  // namespace Tern
