// ContextFetcher: runs one fetch request or count for a context. Objects that the context has
// changed, inserted or deleted, and objects whose related objects along the request's key paths
// have unsaved changes, are judged in memory; SQL judges and orders the rest, skipping those, and
// the two sorted parts are merged before the offset and limit apply. Without unsaved changes that
// matter, a fetch is one SQL query (with its LIMIT and OFFSET), or for a text search up to two
// (SearchPlan.h), and a count one SELECT COUNT.
#pragma once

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
    std::size_t count();

  private:
    using IDSet = std::unordered_set<ObjectID, ObjectIDHash>;
    using Chain = std::vector<const RelationshipDescription*>;

    void collectChains(const Predicate& predicate, const EntityDescription& entity,
                       const Chain& prefix);
    IDSet changedIDs(const EntityDescription& entity) const;
    IDSet ownersOf(const RelationshipDescription& relationship, const IDSet& destinations);
    void findObjectsToJudgeInMemory();
    struct Queries {
        std::vector<SearchPlan::Query> list;
        std::vector<Value> parameters;
        // The number of rows the queries' LIMIT asks for, or 0.
        std::size_t limitRows = 0;
    };
    Queries queries(bool counting);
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
