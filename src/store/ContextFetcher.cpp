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

ContextFetcher::ContextFetcher(ObjectContext& context, const FetchRequest& request)
    : context_(context),
      request_(request),
      entity_(context.entityNamed(request.entityName)),
      order_(entity_, request.sortDescriptors) {
    request.predicate.validate(entity_);
    if (context_.hasChanges()) {
        findObjectsToJudgeInMemory();
    }
}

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
    if (path.relationship && path.relationship->toMany) {
        chain.push_back(path.relationship);
    }
    if (!chain.empty()) {
        chains_.push_back(chain);
    }
    if (node.kind == Predicate::Kind::Any) {
        collectChains(node.children.front(), *path.relationship->destination, chain);
    }
}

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

void ContextFetcher::findObjectsToJudgeInMemory() {
    inMemory_ = changedIDs(entity_);
    collectChains(request_.predicate, entity_, {});
    for (const auto& path : order_.paths()) {
        if (!path.hops.empty()) {
            chains_.push_back(path.hops);
        }
    }
    for (const auto& chain : chains_) {
        for (std::size_t end = chain.size(); end > 0; --end) {
            const auto* last = chain[end - 1];
            IDSet ids = changedIDs(*last->destination);
            for (std::size_t step = end; step > 0 && !ids.empty(); --step) {
                ids = ownersOf(*chain[step - 1], ids);
            }
            inMemory_.insert(ids.begin(), ids.end());
        }
    }
}

ContextFetcher::Queries ContextFetcher::queries(bool counting) {
    PredicateCompiler compiler(*context_.coordinator_->identity());
    SearchPlan search(*context_.connection_, compiler, request_.predicate, entity_);
    std::string conditions = compiler.where(request_.predicate, entity_, "t0");
    if (!inMemory_.empty()) {
        conditions += " AND t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
                      compiler.parameter(idArray(inMemory_)) + "))";
    }
    Queries queries;
    if (counting) {
        queries.list = {search.countQuery(conditions)};
        queries.parameters = compiler.parameters();
        return queries;
    }
    std::string orderBy;
    if (!order_.needsMemory()) {
        bool ascending = true;
        for (std::size_t i = 0; i < order_.paths().size(); ++i) {
            ascending = request_.sortDescriptors[i].ascending;
            orderBy +=
                compiler.sortKey(order_.paths()[i], "t0") + (ascending ? " ASC, " : " DESC, ");
        }
        orderBy = " ORDER BY " + orderBy + "t0.\"_id\"" + (ascending ? " ASC" : " DESC");
    }
    // With objects to merge from memory, SQL gives the first offset + limit rows and the merge
    // applies the offset.
    std::string limit;
    if (request_.limit > 0 && !order_.needsMemory()) {
        queries.limitRows = mergesInMemory() ? request_.offset + request_.limit : request_.limit;
        limit = " LIMIT " + std::to_string(queries.limitRows);
    }
    if (request_.offset > 0 && !mergesInMemory()) {
        limit += (request_.limit > 0 ? "" : " LIMIT -1") + std::string(" OFFSET ") +
                 std::to_string(request_.offset);
    }
    queries.list = search.fetchQueries(EntityTable::selectList(entity_, "t0"), conditions, orderBy,
                                       limit, queries.limitRows);
    queries.parameters = compiler.parameters();
    return queries;
}

ObjectContext::ObjectList ContextFetcher::inMemoryMatches() {
    ObjectContext::ObjectList matches;
    for (const auto& id : inMemory_) {
        if (id.entity() != &entity_) {
            continue;
        }
        auto object = context_.objectWithID(id);
        if (!object || object->deleted_ || !object->load()) {
            continue;
        }
        if (request_.predicate.evaluate(*object)) {
            matches.push_back(object);
        }
    }
    return matches;
}

ObjectContext::ObjectList ContextFetcher::fetch() {
    Queries queries = this->queries(false);
    const auto& store = context_.coordinator_->identity();
    std::vector<EntityTable::Row> rows;
    for (std::size_t i = 0; i < queries.list.size(); ++i) {
        const auto& query = queries.list[i];
        rows.clear();
        auto& statement = context_.connection_->statement(query.sql);
        StoreConnection::bindAll(
            statement, {queries.parameters.begin(), queries.parameters.begin() + query.parameters});
        statement.execute([&](const Tern::SQLiteRow& row, bool&) {
            rows.push_back(EntityTable::readRow(row, entity_, store));
        });
        // Each query but the last answers only when it found all the rows the limit asks for.
        if (queries.limitRows > 0 && rows.size() == queries.limitRows) {
            break;
        }
    }

    ObjectContext::ObjectList result;
    result.reserve(rows.size());
    for (auto& row : rows) {
        auto object = context_.registerObject(ObjectID::permanent(store, entity_, row.rowID));
        context_.applyRow(*object, std::move(row.attributes), std::move(row.toOnes));
        result.push_back(std::move(object));
    }
    if (!mergesInMemory()) {
        return result;
    }
    for (auto& object : inMemoryMatches()) {
        result.push_back(std::move(object));
    }
    std::stable_sort(result.begin(), result.end(),
                     [&](const auto& a, const auto& b) { return order_(*a, *b); });
    std::size_t begin = std::min(request_.offset, result.size());
    std::size_t end =
        request_.limit > 0 ? std::min(result.size(), begin + request_.limit) : result.size();
    return ObjectContext::ObjectList(result.begin() + begin, result.begin() + end);
}

std::size_t ContextFetcher::count() {
    Queries queries = this->queries(true);
    auto& statement = context_.connection_->statement(queries.list.front().sql);
    StoreConnection::bindAll(statement, queries.parameters);
    std::size_t total = 0;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) { total = row.int64(0); });
    if (!inMemory_.empty()) {
        total += inMemoryMatches().size();
    }
    std::size_t afterOffset = total > request_.offset ? total - request_.offset : 0;
    return request_.limit > 0 ? std::min(afterOffset, request_.limit) : afterOffset;
}

}  // namespace Quillbox
