#include "store/ContextFetcher.h"

#include <algorithm>

#include "store/EntityTable.h"
#include "store/PredicateCompiler.h"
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
    if (order_.scope()) {
        order_.scope()->validate(entity_);
    }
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

std::string ContextFetcher::sqlBody(Part part, std::vector<Value>& parameters,
                                    std::string& orderBy) {
    PredicateCompiler compiler(*context_.coordinator_->identity());
    std::string sql = " FROM " + EntityTable::table(entity_) + " t0 WHERE " +
                      compiler.where(request_.predicate, entity_, "t0");
    if (part == Part::InScope) {
        sql += " AND " + compiler.where(*order_.scope(), entity_, "t0");
    }
    // The rest skips the scope's rows by row ID rather than by testing the scope, so that SQL can
    // answer from the order's index alone.
    if (part == Part::OutOfScope && !scopeRows_.empty()) {
        sql += " AND t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
               compiler.parameter(idArray(scopeRows_)) + "))";
    }
    if (!inMemory_.empty()) {
        sql += " AND t0.\"_id\" NOT IN (SELECT value FROM json_each(" +
               compiler.parameter(idArray(inMemory_)) + "))";
    }
    if (!order_.needsMemory() && part != Part::InScope) {
        bool ascending = true;
        for (std::size_t i = 0; i < order_.paths().size(); ++i) {
            const auto& descriptor = request_.sortDescriptors[i];
            ascending = descriptor.ascending;
            if (descriptor.scope) {
                // Equal for every row out of the scope.
                continue;
            }
            std::string key = descriptor.storedKey.empty()
                                  ? compiler.sortKey(order_.paths()[i], "t0")
                                  : "t0." + EntityTable::quote(descriptor.storedKey);
            orderBy += key + (ascending ? " ASC, " : " DESC, ");
        }
        orderBy = " ORDER BY " + orderBy + "t0.\"_id\"" + (ascending ? " ASC" : " DESC");
    }
    parameters = compiler.parameters();
    return sql;
}

ObjectContext::ObjectList ContextFetcher::readRows(const std::string& sql,
                                                   const std::vector<Value>& parameters) {
    const auto& store = context_.coordinator_->identity();
    std::vector<EntityTable::Row> rows;
    auto& statement = context_.connection_->statement(sql);
    StoreConnection::bindAll(statement, parameters);
    statement.execute([&](const Tern::SQLiteRow& row, bool&) {
        rows.push_back(EntityTable::readRow(row, entity_, store));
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
        auto place = std::upper_bound(next, sorted.end(), object, before);
        merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(place));
        merged.push_back(std::move(object));
        next = place;
    }
    merged.insert(merged.end(), std::make_move_iterator(next),
                  std::make_move_iterator(sorted.end()));
    sorted = std::move(merged);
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

std::string ContextFetcher::orderedQuery(std::vector<Value>& parameters) {
    std::string orderBy;
    std::string body = sqlBody(isScoped() ? Part::OutOfScope : Part::All, parameters, orderBy);
    std::string sql = "SELECT " + EntityTable::selectList(entity_, "t0") + body + orderBy;
    if (request_.limit > 0 && !order_.needsMemory()) {
        std::size_t limit = mergesInMemory() ? request_.offset + request_.limit : request_.limit;
        sql += " LIMIT " + std::to_string(limit);
    }
    if (request_.offset > 0 && !mergesInMemory()) {
        sql += (request_.limit > 0 ? "" : " LIMIT -1") + std::string(" OFFSET ") +
               std::to_string(request_.offset);
    }
    return sql;
}

ObjectContext::ObjectList ContextFetcher::fetch() {
    std::vector<Value> parameters;
    ObjectContext::ObjectList extra;
    if (isScoped()) {
        std::string ignored;
        std::string body = sqlBody(Part::InScope, parameters, ignored);
        extra = readRows("SELECT " + EntityTable::selectList(entity_, "t0") + body, parameters);
        for (const auto& object : extra) {
            scopeRows_.insert(object->objectID());
        }
    }
    std::string sql = orderedQuery(parameters);
    ObjectContext::ObjectList result = readRows(sql, parameters);
    if (!mergesInMemory()) {
        return result;
    }
    for (auto& object : inMemoryMatches()) {
        extra.push_back(std::move(object));
    }
    if (order_.needsMemory()) {
        result.insert(result.end(), extra.begin(), extra.end());
        std::stable_sort(result.begin(), result.end(),
                         [&](const auto& a, const auto& b) { return order_(*a, *b); });
    } else {
        mergeInto(result, std::move(extra));
    }
    std::size_t begin = std::min(request_.offset, result.size());
    std::size_t end =
        request_.limit > 0 ? std::min(result.size(), begin + request_.limit) : result.size();
    return ObjectContext::ObjectList(result.begin() + begin, result.begin() + end);
}

std::size_t ContextFetcher::count() {
    std::vector<Value> parameters;
    std::string orderBy;
    std::string sql = "SELECT COUNT(*)" + sqlBody(Part::All, parameters, orderBy);
    auto& statement = context_.connection_->statement(sql);
    StoreConnection::bindAll(statement, parameters);
    std::size_t total = 0;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) { total = row.int64(0); });
    if (!inMemory_.empty()) {
        total += inMemoryMatches().size();
    }
    std::size_t afterOffset = total > request_.offset ? total - request_.offset : 0;
    return request_.limit > 0 ? std::min(afterOffset, request_.limit) : afterOffset;
}

}  // namespace Quillbox
