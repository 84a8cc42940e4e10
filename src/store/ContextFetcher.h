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
    // The saved objects of the entity whose state in the store may differ from the context's (the
    // query leaves them out; the caller judges them itself).
    std::vector<ObjectID> judgedInMemory() const;

    // The queries a fetch tries in turn (see SearchPlan), with all their parameters.
    struct Queries {
        std::vector<SearchPlan::Query> list;
        std::vector<Value> parameters;
        // The number of rows the queries' LIMIT asks for, or 0.
        std::size_t limitRows = 0;
    };

  private:
    using IDSet = std::unordered_set<ObjectID, ObjectIDHash>;
    using Chain = std::vector<const RelationshipDescription*>;

    void collectChains(const Predicate& predicate, const EntityDescription& entity,
                       const Chain& prefix);
    IDSet changedIDs(const EntityDescription& entity) const;
    IDSet ownersOf(const RelationshipDescription& relationship, const IDSet& destinations);
    void findObjectsToJudgeInMemory();
    enum class Select { Rows, IDs, Count };
    // With `paged` false, the request's offset and limit are left out.
    Queries queries(Select select, bool paged = true);
    static std::string exactQuery(const Queries& queries, std::vector<Value>& parameters);
    bool mergesInMemory() const { return order_.needsMemory() || !inMemory_.empty(); }
    ObjectContext::ObjectList inMemoryMatches();
    static std::string idArray(const IDSet& ids);

    ObjectContext& context_;
    const FetchRequest& request_;
    const EntityDescription& entity_;
    SortOrder order_;
    std::vector<Chain> chains_;
    IDSet inMemory_;
};

}  // namespace Quillbox
