#include "store/SearchPlan.h"

#include "store/EntityTable.h"
#include "store/Predicate.h"
#include "store/PredicateCompiler.h"
#include "store/SearchIndex.h"
#include "store/StoreConnection.h"

namespace Quillbox {

namespace {

bool searchesText(const Predicate& predicate) {
    const PredicateNode& node = predicate.node();
    if (node.kind == Predicate::Kind::Contains) {
        return node.folded;
    }
    for (const auto& child : node.children) {
        if (searchesText(child)) {
            return true;
        }
    }
    return false;
}

}  // namespace

SearchPlan::SearchPlan(StoreConnection& connection, PredicateCompiler& compiler,
                       const Predicate& predicate, const EntityDescription& entity)
    : compiler_(compiler), predicate_(predicate), entity_(entity) {
    searchesText_ = searchesText(predicate);
    if (searchesText_) {
        compiler_.setUnindexedRows(SearchIndex::pendingRows(connection.database()));
    }
}

// The FROM clause that drives the query from the index's candidates, or empty. Compiled once, after
// the conditions, so that its parameters come last.
std::string SearchPlan::candidateSource() {
    if (!searchesText_) {
        return {};
    }
    if (!candidates_) {
        conditionParameters_ = compiler_.parameters().size();
        candidates_ = compiler_.candidates(predicate_, entity_);
        candidateParameters_ = compiler_.parameters().size();
    }
    if (!*candidates_) {
        return {};
    }
    // CROSS JOIN keeps the candidates as the outer loop; MATERIALIZED reads the index once.
    return "WITH \"_candidates\"(\"id\") AS MATERIALIZED (" + **candidates_ + ") SELECT ";
}

std::vector<SearchPlan::Query> SearchPlan::fetchQueries(const std::string& selectList,
                                                        const std::string& conditions,
                                                        const std::string& orderBy,
                                                        const std::string& limit,
                                                        std::size_t limitRows) {
    std::string table = EntityTable::table(entity_);
    std::string candidates = candidateSource();
    std::size_t all = searchesText_ ? candidateParameters_ : compiler_.parameters().size();
    std::size_t own = searchesText_ ? conditionParameters_ : all;
    Query plain{
        "SELECT " + selectList + " FROM " + table + " t0 WHERE " + conditions + orderBy + limit,
        own};
    if (candidates.empty()) {
        return {plain};
    }
    std::vector<Query> queries;
    // No ORDER BY outside: the rows come out of the walk in its order, and the query stops at
    // the limit instead of testing every row of the walk to sort them.
    auto walk = [&](std::size_t rows, const std::string& test, std::size_t parameters) {
        queries.push_back(
            {"SELECT " + selectList + " FROM (SELECT t0.\"_id\" AS \"id\" FROM " + table + " t0" +
                 orderBy + " LIMIT " + std::to_string(rows) + ") \"_walk\" CROSS JOIN " + table +
                 " t0 ON t0.\"_id\" = \"_walk\".\"id\" WHERE " + test + conditions + limit,
             parameters});
    };
    if (limitRows > 0 && !orderBy.empty()) {
        // SQLite tests the uncorrelated lookup before the text tests, which are correlated
        // subqueries: a row off the candidates costs a lookup, not a read of its text.
        std::optional<std::string> test;
        if (limitRows * 100 <= kCandidateWalkRows) {
            test = compiler_.candidateTest(predicate_, entity_, "t0");
        }
        if (test) {
            walk(kCandidateWalkRows, *test + " AND ", compiler_.parameters().size());
        } else if (limitRows * 20 <= kWalkRows) {
            walk(kWalkRows, "", own);
        }
    }
    queries.push_back({candidates + selectList + " FROM \"_candidates\" CROSS JOIN " + table +
                           " t0 ON t0.\"_id\" = \"_candidates\".\"id\" WHERE " + conditions +
                           orderBy + limit,
                       all});
    return queries;
}

SearchPlan::Query SearchPlan::countQuery(const std::string& conditions) {
    std::string table = EntityTable::table(entity_);
    std::string candidates = candidateSource();
    if (candidates.empty()) {
        return {"SELECT COUNT(*) FROM " + table + " t0 WHERE " + conditions,
                compiler_.parameters().size()};
    }
    return {candidates + "COUNT(*) FROM \"_candidates\" CROSS JOIN " + table +
                " t0 ON t0.\"_id\" = \"_candidates\".\"id\" WHERE " + conditions,
            candidateParameters_};
}

}  // namespace Quillbox
