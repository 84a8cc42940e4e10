// checkUnsignedForSQLite: SQLite stores signed 64-bit integers only, so an unsigned value above the
// signed maximum would silently be stored as a negative number. Callers that bind a value which
// comes from an unsigned 64-bit count or limit call this after binding and before executing; it
// throws a Tern::Error naming the value, its wrapped form and the statement.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tern {

class SQLiteStatement;

void checkUnsignedForSQLite(std::uint64_t value, std::string_view name,
                            const SQLiteStatement& statement);

}  // namespace Tern
