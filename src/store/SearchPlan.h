// SearchPlan: how a fetch or count whose predicate searches text (contains[cd]) runs in SQL. It
// tells the compiler which rows the search index has not reached yet, and turns the parts of a
// query into the queries to try, in order:
//   - with a limit, first a walk along the sort order over its first rows only, which finds the
//     first page at once when the text is common; when the search index can narrow the
//     predicate down, the walk skips the rows that are not among the index's candidates before
//     the predicate's test reads any text, and so goes much further along the order at the
//     same cost (a text on one row in a hundred still fills a page);
//   - then, when the search index can narrow the predicate down (PredicateCompiler::candidates),
//     the index's candidates, each confirmed by the predicate's own test, sorted;
//   - otherwise the plain query.
// Every query but the last is only an answer when it returns as many rows as the limit asks for;
// the last is always exact. A predicate without text search gives the plain query alone.
// Used on the thread of the connection's context.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Quillbox {

class EntityDescription;
class Predicate;
class PredicateCompiler;
class StoreConnection;

class SearchPlan {
  public:
    // How many rows in sort order the walk looks at before it gives way to the index.
    static constexpr std::size_t kWalkRows = 4000;
    // The same for a walk that first looks rows up among the search index's candidates.
    static constexpr std::size_t kCandidateWalkRows = 20'000;

    struct Query {
        std::string sql;
        // The query binds the compiler's first `parameters` parameters.
        std::size_t parameters = 0;
    };

    // Call before the predicate is compiled with `compiler`.
    SearchPlan(StoreConnection& connection, PredicateCompiler& compiler, const Predicate& predicate,
               const EntityDescription& entity);

    // Call after every condition of the query was compiled with the compiler: `conditions` is the
    // WHERE expression over the table named "t0", `orderBy` " ORDER BY ..." or empty, `limit` the
    // LIMIT clause (or empty) and `limitRows` the number of rows it asks for (0 for none).
    std::vector<Query> fetchQueries(const std::string& selectList, const std::string& conditions,
                                    const std::string& orderBy, const std::string& limit,
                                    std::size_t limitRows);
    Query countQuery(const std::string& conditions);
    // Whether finding the matches takes reading every row: the predicate searches text that the
    // search index cannot narrow down (too short, or not indexed yet). Call when fetchQueries
    // would be called.
    bool needsWalk() { return searchesText_ && candidateSource().empty(); }

  private:
    std::string candidateSource();

    PredicateCompiler& compiler_;
    const Predicate& predicate_;
    const EntityDescription& entity_;
    bool searchesText_ = false;
    std::optional<std::optional<std::string>> candidates_;
    std::size_t conditionParameters_ = 0;
    // The number of parameters once the candidates were compiled (the candidate test's come
    // after them, bound only by the walk that uses it).
    std::size_t candidateParameters_ = 0;
};

}  // namespace Quillbox
