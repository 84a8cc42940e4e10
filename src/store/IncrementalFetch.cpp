/*
 * Fills one page of a fetch a slice of rows at a time. Each step reads the next `rows` saved rows
 * in sort order, starting after the `examined_` rows of earlier steps, and flags which ones match.
 * It turns the matches into registered objects appended to `objects_`. A step ends early once the
 * page is full, and `finished_` then stays true, so later steps return at once.
 */
#include "store/IncrementalFetch.h"

#include "store/EntityTable.h"
#include "store/PredicateCompiler.h"
#include "store/SearchPlan.h"
#include "store/SortOrder.h"
#include "store/StoreConnection.h"
#include "store/StoreCoordinator.h"
#include "tern/Assert.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

IncrementalFetch::IncrementalFetch(ObjectContext& context, FetchRequest request)
    : context_(context), request_(std::move(request)) {
    // A limit of 0 means no limit in FetchRequest, and such a fetch could only end by running out
    // of rows.
    TERN_ASSERT(request_.limit > 0, "Store/IncrementalFetch");
    // The predicate is checked once here, so a bad key path throws before any step.
    request_.predicate.validate(context_.entityNamed(request_.entityName));
}

bool IncrementalFetch::step(std::size_t rows) {
    if (finished_) {
        return true;
    }
    const EntityDescription& entity = context_.entityNamed(request_.entityName);
    SortOrder order(entity, request_.sortDescriptors);
    // The slice's ORDER BY must be pure SQL: rows skipped by OFFSET in one step must be the same
    // rows the previous step saw.
    TERN_ASSERT(
        !order.needsMemory() && !order.scope() && "An order that needs comparisons in memory",
        "Store/IncrementalFetch");
    PredicateCompiler compiler(*context_.coordinator_->identity());
    SearchPlan search(*context_.connection_, compiler, request_.predicate, entity);
    std::string conditions = compiler.where(request_.predicate, entity, "t0");
    std::string orderBy = compiler.orderBy(order, "t0");
    // Every row of the slice comes back, with whether it matches, so the step knows how far it got;
    // without an ORDER BY outside, they come in the slice's order. The slice reads only the order's
    // index, so skipping the rows of earlier steps costs little.
    std::string table = EntityTable::table(entity);
    // With examined_ = 100 and rows = 50, the slice reads sort positions 100 to 149, and the outer
    // join adds each row's columns and its match flag.
    std::string sql = "SELECT " + EntityTable::selectList(entity, "t0") + ", COALESCE(" +
                      conditions + ", 0) FROM (SELECT t0.\"_id\" AS \"id\" FROM " + table + " t0" +
                      orderBy + " LIMIT " + std::to_string(rows) + " OFFSET " +
                      std::to_string(examined_) + ") \"_slice\" CROSS JOIN " + table +
                      " t0 ON t0.\"_id\" = \"_slice\".\"id\"";

    const auto& store = context_.coordinator_->identity();
    std::vector<EntityTable::Row> matches;
    std::size_t seen = 0;
    auto& statement = context_.connection_->statement(sql);
    StoreConnection::bindAll(statement, compiler.parameters());
    statement.execute([&](const Tern::SQLiteRow& row, bool& stop) {
        ++seen;
        // The last column is the match flag; COALESCE turns a NULL outcome of the condition into
        // no match.
        if (row.int64(row.columnCount() - 1) != 0) {
            matches.push_back(EntityTable::readRow(row, entity, store));
            // Stopping here leaves the rest of the slice unread, so `seen` counts only the rows
            // really examined and the next step resumes right after them.
            stop = objects_.size() + matches.size() == request_.limit;
        }
    });
    examined_ += seen;
    for (auto& row : matches) {
        auto object = context_.registerObject(ObjectID::permanent(store, entity, row.rowID));
        context_.applyRow(*object, std::move(row.attributes), std::move(row.toOnes));
        objects_.push_back(std::move(object));
    }
    // Fewer rows than asked means the table ran out.
    finished_ = objects_.size() == request_.limit || seen < rows;
    return finished_;
}

}  // namespace Quillbox
