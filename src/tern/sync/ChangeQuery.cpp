/*
 * Steps the owned statement one row at a time and builds each row into a change with its payload;
 * any Tern::Error is rethrown with the log's path in front.
 */
#include "tern/sync/ChangeQuery.h"

#include "tern/Error.h"
#include "tern/sync/ChangeRows.h"

namespace Tern::Sync {

ChangeQuery::ChangeQuery(std::unique_ptr<SQLiteStatement> statement, std::string logPath)
    : statement_(std::move(statement)), logPath_(std::move(logPath)) {}

ChangeQuery::~ChangeQuery() = default;

std::optional<Change> ChangeQuery::nextChange() {
    try {
        const auto row = statement_->nextRow();
        if (!row) {
            return std::nullopt;
        }
        return changeFromRow(*row, true);
    } catch (Error& error) {
        // Resetting the statement ends the read it holds on the log before the error leaves.
        statement_->reset();
        error.prefix("Error with change log at '" + logPath_ + "': ");
        throw;
    }
}

}  // namespace Tern::Sync
