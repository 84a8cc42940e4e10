/*
 * Fetches a request's objects, IDs or count, reading saved rows from SQL and merging in the
 * context's unsaved changes. The constructor sets `inMemory_` to the objects whose match or order
 * the unsaved changes may alter, and `queries` leaves those rows out of every SQL statement.
 * `inMemoryMatches` tests them with the predicate in memory, and `fetch`, `fetchIDs` and `count`
 * merge the matches back in, applying offset and limit afterwards. With a scoped order,
 * `readScope` must run before the ordered query is built, because that query leaves out the rows
 * `readScope` records in `scopeRows_`.
 */
#include "store/ContextFetcher.h"

#include <algorithm>

#include "store/EntityTable.h"
#include "store/PredicateCompiler.h"
#include "store/SearchPlan.h"
#include "store/StoreConnection.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

namespace {

// Runs a plan's queries in order until one answers (each but the last only when it fills the
// limit), and gives the rows of that one, each made by `read`.
template <class Read>
auto run(StoreConnection& connection, const ContextFetcher::Queries& queries, Read read) {
    // The element type is whatever `read` returns for a row, so the same loop gives either full
    // rows or bare IDs.
    std::vector<decltype(read(std::declval<const Tern::SQLiteRow&>()))> rows;
    for (const auto& query : queries.list) {
        rows.clear();
        auto& statement = connection.statement(query.sql);
        // Each query binds only the first `query.parameters` of the shared list, so a plan's
        // queries can use a prefix of the same parameters.
        StoreConnection::bindAll(statement,
                                 {queries.parameters.begin(),
                                  queries.parameters.begin() + std::ptrdiff_t(query.parameters)});
        statement.execute([&](const Tern::SQLiteRow& row, bool&) { rows.push_back(read(row)); });
        // A query that fills the limit answers and ends the loop. Otherwise the next one runs on
        // cleared rows, so the result is always one query's rows, the last one's when none fills
        // the limit or there is no limit.
        if (queries.limitRows > 0 && rows.size() == queries.limitRows) {
            break;
        }
    }
    return rows;
}

}  // namespace

ContextFetcher::ContextFetcher(ObjectContext& context, const FetchRequest& request)
    : context_(context),
      request_(request),
      entity_(context.entityNamed(request.entityName)),
      order_(entity_, request.sortDescriptors) {
    // The predicate and the order's scope are checked against the entity before any SQL is built
    // from them.
    request.predicate.validate(entity_);
    if (order_.scope()) {
        order_.scope()->validate(entity_);
    }
    // Without unsaved changes `inMemory_` stays empty, and SQL alone answers every fetch and
    // count.
    if (context_.hasChanges()) {
        findObjectsToJudgeInMemory();
    }
}

// Collects the relationship hops that each leaf of `predicate` follows, with `prefix` in front, so
// that changes to the related objects can later be traced back to root objects. True and False
// leaves follow no key, so they add no chain.
void ContextFetcher::collectChains(const Predicate& predicate, const EntityDescription& entity,
                                   const Chain& prefix) {
    const PredicateNode& node = predicate.node();
    switch (node.kind) {
        case Predicate::Kind::True:
        case Predicate::Kind::False:
            return;
        case Predicate::Kind::And:
        case Predicate::Kind::Or:
        case Predicate::Kind::Not:
            for (const auto& child : node.children) {
                collectChains(child, entity, prefix);
            }
            return;
        default:
            break;
    }
    KeyPath path = KeyPath::resolve(entity, node.key.path);
    Chain chain = prefix;
    chain.insert(chain.end(), path.hops.begin(), path.hops.end());
    // A key path that ends on a to-many relationship keeps that relationship in the chain, since
    // changing its members can change the owner's match.
    if (path.relationship && path.relationship->toMany) {
        chain.push_back(path.relationship);
    }
    if (!chain.empty()) {
        chains_.push_back(chain);
    }
    // An Any node's child is judged on the relationship's destination, so its chains extend the
    // current one.
    if (node.kind == Predicate::Kind::Any) {
        collectChains(node.children.front(), *path.relationship->destination, chain);
    }
}

// Only objects whose entity is exactly `entity` are taken, from the inserted, updated and deleted
// sets alike.
ContextFetcher::IDSet ContextFetcher::changedIDs(const EntityDescription& entity) const {
    IDSet ids;
    for (const auto* set : {&context_.inserted_, &context_.updated_, &context_.deleted_}) {
        for (const auto& [object, handle] : set->objects) {
            if (&object->entity() == &entity) {
                ids.insert(object->objectID());
            }
        }
    }
    return ids;
}

// Builds a JSON array of the row keys for `json_each`, leaving out temporary IDs because they have
// no rows yet. For example, {temporary, key 4, key 9} gives "[4,9]", and an empty set gives "[]".
std::string ContextFetcher::idArray(const IDSet& ids) {
    std::string json = "[";
    for (const auto& id : ids) {
        if (!id.isTemporary()) {
            if (json.size() > 1) {
                json += ',';
            }
            json += std::to_string(id.key());
        }
    }
    return json + "]";
}

// The objects whose `relationship` leads to one of `destinations`, as saved and as changed here.
ContextFetcher::IDSet ContextFetcher::ownersOf(const RelationshipDescription& relationship,
                                               const IDSet& destinations) {
    IDSet owners;
    if (destinations.empty()) {
        return owners;
    }
    const auto& store = context_.coordinator_->identity();
    const EntityDescription& ownerEntity = *relationship.entity;
    std::string sql;
    // For a to-many relationship, the owners are read from the destinations' inverse key column.
    // For a to-one relationship, they are the owner rows whose own key column names a destination.
    if (relationship.toMany) {
        sql = "SELECT " + EntityTable::column(*relationship.inverse) + " FROM " +
              EntityTable::table(*relationship.destination) +
              " WHERE \"_id\" IN (SELECT value FROM json_each(?1))";
    } else {
        sql = "SELECT \"_id\" FROM " + EntityTable::table(ownerEntity) + " WHERE " +
              EntityTable::column(relationship) + " IN (SELECT value FROM json_each(?1))";
    }
    auto& statement = context_.connection_->statement(sql);
    statement.bindText(1, idArray(destinations));
    statement.execute([&](const Tern::SQLiteRow& row, bool&) {
        if (!row.isNull(0)) {
            owners.insert(ObjectID::permanent(store, ownerEntity, row.int64(0)));
        }
    });
    // Saved rows alone would miss unsaved edits, so loaded members add their in-memory inverse,
    // and changed owners whose in-memory to-one points at a destination are added too.
    if (relationship.toMany) {
        for (const auto& id : destinations) {
            auto found = context_.registry_.find(id);
            auto member = found == context_.registry_.end() ? nullptr : found->second.lock();
            if (member && !member->isFault()) {
                ObjectID owner = member->toOnes_[relationship.inverse->slot];
                if (!owner.isNull()) {
                    owners.insert(owner);
                }
            }
        }
    } else {
        for (const auto& id : changedIDs(ownerEntity)) {
            auto owner = context_.registry_.find(id)->second.lock();
            if (owner && destinations.count(owner->toOnes_[relationship.slot])) {
                owners.insert(id);
            }
        }
    }
    return owners;
}

// Starts from the changed objects of the fetched entity, then adds every root object that reaches
// a changed object along any chain of the predicate or of the sort keys.
void ContextFetcher::findObjectsToJudgeInMemory() {
    inMemory_ = changedIDs(entity_);
    collectChains(request_.predicate, entity_, {});
    for (const auto& path : order_.paths()) {
        if (!path.hops.empty()) {
            chains_.push_back(path.hops);
        }
    }
    // Every prefix of a chain is tried. For a chain [folder, tags], end 2 walks changed tags back
    // to their folders and then to the roots, and end 1 walks changed folders back to the roots.
    for (const auto& chain : chains_) {
        for (std::size_t end = chain.size(); end > 0; --end) {
            const auto* last = chain[end - 1];
            IDSet ids = changedIDs(*last->destination);
            // The walk stops as soon as a step finds no owners.
            for (std::size_t step = end; step > 0 && !ids.empty(); --step) {
                ids = ownersOf(*chain[step - 1], ids);
            }
            inMemory_.insert(ids.begin(), ids.end());
        }
    }
}

ContextFetcher::Queries ContextFetcher::queries(Select select, bool paged, Part part) {
    PredicateCompiler compiler(*context_.coordinator_->identity());
    SearchPlan search(*context_.connection_, compiler, request_.predicate, entity_);
    std::string conditions = compiler.where(request_.predicate, entity_, "t0");
    // The in-scope part adds the scope's own predicate to the request's.
    if (part == Part::InScope) {
        conditions += " AND " + compiler.where(*order_.scope(), entity_, "t0");
    }
    // The rest skips the scope's rows by row ID rather than by testing the scope, so that SQL can
    // answer from the order's index alone.
    if (part == Part::OutOfScope && !scopeRows_.empty()) {
        conditions += " AND t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
                      compiler.parameter(idArray(scopeRows_)) + "))";
    }
    if (!inMemory_.empty()) {
        conditions += " AND t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
                      compiler.parameter(idArray(inMemory_)) + "))";
    }
    Queries queries;
    // A count needs neither order nor limit, so its plan is a single query.
    if (select == Select::Count) {
        queries.list = {search.countQuery(conditions)};
        queries.parameters = compiler.parameters();
        return queries;
    }
    std::string orderBy;
    if (!order_.needsMemory() && part != Part::InScope) {
        orderBy = compiler.orderBy(order_, "t0");
    }
    // With objects to merge from memory, SQL gives the first offset + limit rows and the merge
    // applies the offset.
    std::string limit;
    // Worked example: offset 20 and limit 10 give LIMIT 30 when memory objects will be merged,
    // because they may land among the first 20. Without a merge, they give LIMIT 10 OFFSET 20.
    if (paged && part != Part::InScope && request_.limit > 0 && !order_.needsMemory()) {
        queries.limitRows = mergesInMemory() ? request_.offset + request_.limit : request_.limit;
        limit = " LIMIT " + std::to_string(queries.limitRows);
    }
    // SQLite accepts OFFSET only after a LIMIT, and LIMIT -1 means no limit.
    if (paged && part != Part::InScope && request_.offset > 0 && !mergesInMemory()) {
        limit += (request_.limit > 0 ? "" : " LIMIT -1") + std::string(" OFFSET ") +
                 std::to_string(request_.offset);
    }
    std::string selectList =
        select == Select::IDs ? "t0.\"_id\"" : EntityTable::selectList(entity_, "t0");
    queries.list = search.fetchQueries(selectList, conditions, orderBy, limit, queries.limitRows);
    queries.parameters = compiler.parameters();
    return queries;
}

// Each candidate is loaded before the predicate is tested. Candidates that are gone, deleted or
// fail to load are skipped, and so are IDs of other entities that the chain walks added.
ObjectContext::ObjectList ContextFetcher::inMemoryMatches() {
    ObjectContext::ObjectList matches;
    for (const auto& id : inMemory_) {
        if (id.entity() != &entity_) {
            continue;
        }
        auto object = context_.objectWithID(id);
        if (!object || object->isDeleted() || !object->load()) {
            continue;
        }
        if (request_.predicate.evaluate(*object)) {
            matches.push_back(object);
        }
    }
    return matches;
}

// Every row is registered under its permanent ID and filled with the row's attributes and to-one
// keys.
ObjectContext::ObjectList ContextFetcher::readRows(const Queries& queries) {
    const auto& store = context_.coordinator_->identity();
    auto rows = run(*context_.connection_, queries, [&](const Tern::SQLiteRow& row) {
        return EntityTable::readRow(row, entity_, store);
    });
    ObjectContext::ObjectList result;
    result.reserve(rows.size());
    for (auto& row : rows) {
        auto object = context_.registerObject(ObjectID::permanent(store, entity_, row.rowID));
        context_.applyRow(*object, std::move(row.attributes), std::move(row.toOnes));
        result.push_back(std::move(object));
    }
    return result;
}

// Reads the scope's rows unsorted and without paging, and records their IDs so the ordered part
// leaves them out and they can be merged back with the extra objects.
ObjectContext::ObjectList ContextFetcher::readScope() {
    if (!isScoped()) {
        return {};
    }
    auto inScope = readRows(queries(Select::Rows, false, Part::InScope));
    for (const auto& object : inScope) {
        scopeRows_.insert(object->objectID());
    }
    return inScope;
}

ContextFetcher::Part ContextFetcher::orderedPart() const {
    return isScoped() ? Part::OutOfScope : Part::All;
}

void ContextFetcher::mergeInto(ObjectContext::ObjectList& sorted,
                               ObjectContext::ObjectList extra) const {
    auto before = [&](const auto& a, const auto& b) { return order_(*a, *b); };
    std::stable_sort(extra.begin(), extra.end(), before);
    // Few extra objects against many sorted ones: a binary search for each keeps the comparisons
    // (which may load objects) logarithmic in the sorted part.
    ObjectContext::ObjectList merged;
    merged.reserve(sorted.size() + extra.size());
    auto next = sorted.begin();
    for (auto& object : extra) {
        // `upper_bound` places an extra object after any sorted ones that compare equal, and each
        // search starts at the previous place. For example, sorted [a1,a3,a5] and extra [a2,a4]
        // give [a1,a2,a3,a4,a5].
        auto place = std::upper_bound(next, sorted.end(), object, before);
        merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(place));
        merged.push_back(std::move(object));
        next = place;
    }
    merged.insert(merged.end(), std::make_move_iterator(next),
                  std::make_move_iterator(sorted.end()));
    sorted = std::move(merged);
}

std::string ContextFetcher::orderedQuery(std::vector<Value>& parameters) {
    readScope();
    return exactQuery(queries(Select::Rows, true, orderedPart()), parameters);
}

// The scope rows come first, so that the ordered query built next leaves them out.
ObjectContext::ObjectList ContextFetcher::fetch() {
    ObjectContext::ObjectList extra = readScope();
    ObjectContext::ObjectList result = readRows(queries(Select::Rows, true, orderedPart()));
    if (!mergesInMemory()) {
        return result;
    }
    for (auto& object : inMemoryMatches()) {
        extra.push_back(std::move(object));
    }
    // When the order can only be decided in memory, SQL returned the rows unsorted, so everything
    // is sorted together.
    if (order_.needsMemory()) {
        result.insert(result.end(), extra.begin(), extra.end());
        std::stable_sort(result.begin(), result.end(),
                         [&](const auto& a, const auto& b) { return order_(*a, *b); });
    } else {
        mergeInto(result, std::move(extra));
    }
    // Offset and limit are applied here because the SQL read included the offset rows. For
    // example, 30 SQL rows plus 2 extras with offset 20 and limit 10 keep entries 20 through 29.
    std::size_t begin = std::min(request_.offset, result.size());
    std::size_t end =
        request_.limit > 0 ? std::min(result.size(), begin + request_.limit) : result.size();
    return ObjectContext::ObjectList(result.begin() + begin, result.begin() + end);
}

std::string ContextFetcher::rowIDQuery(std::vector<Value>& parameters) {
    if (order_.needsMemory() || !inMemory_.empty()) {
        throw Tern::Error("Can't select rows in SQL by this request");
    }
    // A scoped order's comparators decide only among the rows in their scope; every row's place
    // among the others is the SQL order's, so deleting or counting by it needs no merge.
    return exactQuery(queries(Select::IDs), parameters);
}

// Returns the same IDs that `fetch` would return, but without loading the SQL rows unless the
// order must be decided in memory.
std::vector<ObjectID> ContextFetcher::fetchIDs() {
    if (order_.needsMemory()) {
        std::vector<ObjectID> ids;
        for (const auto& object : fetch()) {
            ids.push_back(object->objectID());
        }
        return ids;
    }
    ObjectContext::ObjectList extra = readScope();
    const auto& store = context_.coordinator_->identity();
    auto ids = run(*context_.connection_, queries(Select::IDs, true, orderedPart()),
                   [&](const Tern::SQLiteRow& row) {
                       return ObjectID::permanent(store, entity_, row.int64(0));
                   });
    if (!mergesInMemory()) {
        return ids;
    }
    // With a limit the SQL rows stop early, so an object that belongs after the last of them may
    // still have rows between: it only counts when it lands inside (or the rows are all there).
    bool complete = request_.limit == 0 || ids.size() < request_.offset + request_.limit;
    for (auto& object : inMemoryMatches()) {
        extra.push_back(std::move(object));
    }
    // `placeOf` finds each extra's position among the IDs by loading objects at the indexes it
    // asks for. With limit 10 and 10 SQL rows, an extra placed at index 10 is dropped, because
    // unread rows might belong before it.
    for (const auto& object : extra) {
        std::size_t place = order_.placeOf(*object, ids.size(), [&](std::size_t index) {
            return context_.objectWithID(ids[index]);
        });
        if (complete || place < ids.size()) {
            ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(place), object->objectID());
        }
    }
    std::size_t begin = std::min(request_.offset, ids.size());
    std::size_t end =
        request_.limit > 0 ? std::min(ids.size(), begin + request_.limit) : ids.size();
    return std::vector<ObjectID>(ids.begin() + static_cast<std::ptrdiff_t>(begin),
                                 ids.begin() + static_cast<std::ptrdiff_t>(end));
}

// Gives the exact SQL of the ordered, unpaged IDs and appends its parameters. The scope rows are
// read first, so the query leaves them out.
std::optional<std::string> ContextFetcher::idQuery(std::vector<Value>& parameters) {
    if (order_.needsMemory()) {
        return std::nullopt;
    }
    readScope();
    return exactQuery(queries(Select::IDs, false, orderedPart()), parameters);
}

// Builds a query over every row outside `inMemory_` in SQL order, giving each row's ID and whether
// it matches, with 0 where the predicate yields NULL. It returns nothing when the order or scope
// needs memory, or when the plan needs no walk.
std::optional<std::string> ContextFetcher::walkQuery(std::vector<Value>& parameters) {
    if (order_.needsMemory() || order_.scope()) {
        return std::nullopt;
    }
    PredicateCompiler compiler(*context_.coordinator_->identity());
    SearchPlan search(*context_.connection_, compiler, request_.predicate, entity_);
    std::string matches = compiler.where(request_.predicate, entity_, "t0");
    std::string skipped;
    if (!inMemory_.empty()) {
        skipped = " WHERE t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
                  compiler.parameter(idArray(inMemory_)) + "))";
    }
    // Only the parameters for the match and the skipped IDs, as counted at this point, are passed
    // on.
    std::size_t used = compiler.parameters().size();
    if (!search.needsWalk()) {
        return std::nullopt;
    }
    parameters.insert(parameters.end(), compiler.parameters().begin(),
                      compiler.parameters().begin() + std::ptrdiff_t(used));
    return "SELECT t0.\"_id\", COALESCE(" + matches + ", 0) FROM " + EntityTable::table(entity_) +
           " t0" + skipped + compiler.orderBy(order_, "t0");
}

// Appends only the parameters that this query uses to the caller's list.
std::string ContextFetcher::exactQuery(const Queries& queries, std::vector<Value>& parameters) {
    // The plan's last query is the one that is always exact.
    const auto& query = queries.list.back();
    parameters.insert(parameters.end(), queries.parameters.begin(),
                      queries.parameters.begin() + std::ptrdiff_t(query.parameters));
    return query.sql;
}

// The permanent IDs of the fetched entity that the SQL queries leave out, both those judged in
// memory and the scope rows.
std::vector<ObjectID> ContextFetcher::judgedInMemory() const {
    std::vector<ObjectID> ids;
    for (const auto* set : {&inMemory_, &scopeRows_}) {
        for (const auto& id : *set) {
            if (id.entity() == &entity_ && !id.isTemporary()) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// The count query leaves out `inMemory_`, so the in-memory matches are added back before the
// offset and limit apply.
std::size_t ContextFetcher::count() {
    Queries queries = this->queries(Select::Count);
    auto& statement = context_.connection_->statement(queries.list.front().sql);
    StoreConnection::bindAll(statement, queries.parameters);
    std::size_t total = 0;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) { total = row.int64(0); });
    if (!inMemory_.empty()) {
        total += inMemoryMatches().size();
    }
    // For example, a total of 25 with offset 20 and limit 10 gives 5, and an offset past the total
    // gives 0.
    std::size_t afterOffset = total > request_.offset ? total - request_.offset : 0;
    return request_.limit > 0 ? std::min(afterOffset, request_.limit) : afterOffset;
}

}  // namespace Quillbox
