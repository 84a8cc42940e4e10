// ContextFetcher: runs one fetch request or count for a context. Objects that the context has
// changed, inserted or deleted, and objects whose related objects along the request's key paths
// have unsaved changes, are judged in memory; SQL judges and orders the rest, skipping those, and
// the two sorted parts are merged before the offset and limit apply. Without unsaved changes that
// matter, a fetch is one SQL query (with its LIMIT and OFFSET), or for a text search up to three
// (SearchPlan.h), and a count one SELECT COUNT.
//
// fetchIDs selects only the row IDs and places the few objects judged in memory among them by
// binary search, making (and loading) only the probed rows. An order with a comparator can't be
// left to SQL: then every matching object is made and sorted in memory.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/FetchRequest.h"
#include "store/KeyPath.h"
#include "store/ObjectContext.h"
#include "store/SearchPlan.h"
#include "store/SortOrder.h"

namespace Quillbox {

class ContextFetcher {
  public:
    ContextFetcher(ObjectContext& context, const FetchRequest& request);

    ObjectContext::ObjectList fetch();
    std::vector<ObjectID> fetchIDs();
    std::size_t count();
    // For a context without unsaved changes: a SELECT of the matching row IDs, in order, with the
    // request's offset and limit, whose parameters are added to `parameters`. Throws a Tern::Error
    // for an order that SQL cannot give (a comparator).
    std::string rowIDQuery(std::vector<Value>& parameters);

    // The query of fetchIDs without offset and limit, for running on another connection: it
    // selects the row IDs of the matching saved objects in order, leaving out those of
    // judgedInMemory(). Null when the order needs memory.
    std::optional<std::string> idQuery(std::vector<Value>& parameters);
    // For a search that only reading every row can answer (SearchPlan::needsWalk): a query of the
    // saved rows in order (less those of judgedInMemory()) giving each row's ID and whether it
    // matches, for ArrangedIDLoader::Rows::Judged. Null for any other search, and for orders that
    // need memory or have a scope.
    std::optional<std::string> walkQuery(std::vector<Value>& parameters);
    // The saved objects of the entity that the query leaves out for the caller to judge itself:
    // those whose state in the store may differ from the context's, and those a scoped order's
    // comparators place (idQuery reads them first).
    std::vector<ObjectID> judgedInMemory() const;

    // The queries a fetch tries in turn (see SearchPlan), with all their parameters.
    struct Queries {
        std::vector<SearchPlan::Query> list;
        std::vector<Value> parameters;
        // The number of rows the queries' LIMIT asks for, or 0.
        std::size_t limitRows = 0;
    };

    // The SQL of the query that fetch() lets SQL order and limit, and its parameters: for looking
    // at its query plan.
    std::string orderedQuery(std::vector<Value>& parameters);

  private:
    using IDSet = std::unordered_set<ObjectID, ObjectIDHash>;
    using Chain = std::vector<const RelationshipDescription*>;

    void collectChains(const Predicate& predicate, const EntityDescription& entity,
                       const Chain& prefix);
    IDSet changedIDs(const EntityDescription& entity) const;
    IDSet ownersOf(const RelationshipDescription& relationship, const IDSet& destinations);
    void findObjectsToJudgeInMemory();
    enum class Select { Rows, IDs, Count };
    // Which rows of the matches a query reads, given the order's scope (out of it: those not
    // read in it).
    enum class Part { All, InScope, OutOfScope };
    // With `paged` false, the request's offset and limit are left out.
    Queries queries(Select select, bool paged = true, Part part = Part::All);
    static std::string exactQuery(const Queries& queries, std::vector<Value>& parameters);
    bool isScoped() const { return order_.scope() && !order_.needsMemory(); }
    bool mergesInMemory() const { return order_.needsMemory() || !inMemory_.empty() || isScoped(); }
    Part orderedPart() const;
    ObjectContext::ObjectList readRows(const Queries& queries);
    // Reads the rows in a scoped order's scope (none for another order) and notes their IDs.
    ObjectContext::ObjectList readScope();
    // Places the objects of `extra` into `sorted`, which is in order already.
    void mergeInto(ObjectContext::ObjectList& sorted, ObjectContext::ObjectList extra) const;
    ObjectContext::ObjectList inMemoryMatches();
    static std::string idArray(const IDSet& ids);

    ObjectContext& context_;
    const FetchRequest& request_;
    const EntityDescription& entity_;
    SortOrder order_;
    std::vector<Chain> chains_;
    IDSet inMemory_;
    // The rows in the order's scope, once read.
    IDSet scopeRows_;
};

}  // namespace Quillbox
