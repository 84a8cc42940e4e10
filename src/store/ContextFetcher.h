// ContextFetcher: runs one fetch request or count for a context. Objects that the context has
// changed, inserted or deleted, and objects whose related objects along the request's key paths
// have unsaved changes, are judged in memory; SQL judges and orders the rest, skipping those, and
// the two sorted parts are merged before the offset and limit apply. Without unsaved changes that
// matter, a fetch is one SQL query (with its LIMIT and OFFSET) and a count one SELECT COUNT. An
// order with scoped comparators adds one query for the objects in their scope, which are sorted in
// memory and merged likewise.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "store/FetchRequest.h"
#include "store/KeyPath.h"
#include "store/ObjectContext.h"
#include "store/SortOrder.h"

namespace Quillbox {

class ContextFetcher {
  public:
    ContextFetcher(ObjectContext& context, const FetchRequest& request);

    ObjectContext::ObjectList fetch();
    std::size_t count();

    // The SQL of the query that fetch() lets SQL order and limit, and its parameters: for looking
    // at its query plan.
    std::string orderedQuery(std::vector<Value>& parameters);

  private:
    bool isScoped() const { return order_.scope() && !order_.needsMemory(); }
    bool mergesInMemory() const { return order_.needsMemory() || !inMemory_.empty() || isScoped(); }

    using IDSet = std::unordered_set<ObjectID, ObjectIDHash>;
    using Chain = std::vector<const RelationshipDescription*>;

    void collectChains(const Predicate& predicate, const EntityDescription& entity,
                       const Chain& prefix);
    IDSet changedIDs(const EntityDescription& entity) const;
    IDSet ownersOf(const RelationshipDescription& relationship, const IDSet& destinations);
    void findObjectsToJudgeInMemory();
    // Which rows of the matches a query reads, given the order's scope (out of it: those not
    // read in it).
    enum class Part { All, InScope, OutOfScope };
    std::string sqlBody(Part part, std::vector<Value>& parameters, std::string& orderBy);
    ObjectContext::ObjectList readRows(const std::string& sql,
                                       const std::vector<Value>& parameters);
    ObjectContext::ObjectList inMemoryMatches();
    // Places the objects of `extra` into `sorted`, which is in order already.
    void mergeInto(ObjectContext::ObjectList& sorted, ObjectContext::ObjectList extra) const;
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
