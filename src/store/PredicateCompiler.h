// PredicateCompiler: turns predicates and sort keys into SQL over a table alias, collecting the
// constants as numbered parameters ("?1", "?2", ...) in the order of `parameters()`. The SQL gives
// the same answers as Predicate::evaluate: comparisons through to-one key paths become IN
// subqueries (so indexes on the keys apply), nil follows the rules in Predicate.h, and every
// negated part is made NULL-free first.
//
// contains[cd] compares with the stored folded copy, except for rows that the search index has not
// reached yet (setUnindexedRows), whose text is folded in SQL; candidates() asks the search index.
//
// An object ID constant becomes its row ID when it is a saved object of this store and of the right
// entity, and -1 (which matches no row) otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/KeyPath.h"
#include "store/Predicate.h"
#include "store/StoreIdentity.h"

namespace Quillbox {

class SortOrder;

class PredicateCompiler {
  public:
    explicit PredicateCompiler(const StoreIdentity& store) : store_(store) {}

    // A boolean SQL expression over the rows of `entity` named `alias`. The predicate must have
    // been validated for the entity.
    std::string where(const Predicate& predicate, const EntityDescription& entity,
                      const std::string& alias);
    // A SELECT of the row IDs of `entity` among which every object matching the predicate is, when
    // the search index can narrow the predicate down (a contains[cd] of three or more characters,
    // alone or combined with others by AND, or by OR with other such terms), else nothing. The
    // candidates still need the predicate's test.
    std::optional<std::string> candidates(const Predicate& predicate,
                                          const EntityDescription& entity);
    // The same narrowing as a boolean SQL expression over the rows of `entity` named `alias`: it
    // holds for the rows among candidates() and no others. Each search index's matches are looked
    // up as they are (a related row's matches through the row's key), not turned into row IDs of
    // `entity` first, so that a walk along an order can skip most rows at little cost before the
    // predicate's own test reads their texts. Nothing when candidates() gives nothing.
    std::optional<std::string> candidateTest(const Predicate& predicate,
                                             const EntityDescription& entity,
                                             const std::string& alias);
    // Per entity name, the row ID below which its search index is incomplete
    // (SearchIndex::pendingRows).
    void setUnindexedRows(std::map<std::string, std::int64_t> rows) {
        unindexed_ = std::move(rows);
    }

    // The SQL value of a sort key (an attribute, to-one or self, through to-ones).
    std::string sortKey(const KeyPath& path, const std::string& alias);
    // " ORDER BY ..." for an order SQL can give (no unscoped comparator), over the table named
    // `alias`: stored keys where descriptors have them, scoped descriptors left out (every row out
    // of their scope ties there), and the row ID last, in the direction of the last descriptor.
    std::string orderBy(const SortOrder& order, const std::string& alias);

    // Adds a parameter and returns its placeholder.
    std::string parameter(Value value);
    const std::vector<Value>& parameters() const { return parameters_; }

    // A table alias not used before by this compiler ("t1", "t2", ...; callers use "t0").
    std::string newAlias() {
        std::string alias = "t";
        return alias += std::to_string(++aliases_);
    }

  private:
    std::string leaf(const PredicateNode& node, const KeyPath& path, const std::string& alias);
    std::string valueExpression(const KeyExpression& key, const KeyPath& path,
                                const std::string& alias);
    std::string throughHops(const PredicateNode& node, const KeyPath& path, std::size_t hop,
                            const std::string& alias, bool trueWhenBroken);
    Value constant(const Value& value, const KeyPath& path) const;
    std::string foldedText(const KeyPath& path, const std::string& alias) const;
    std::optional<std::string> leafCandidates(const PredicateNode& node, const KeyPath& path,
                                              std::size_t hop);
    // Whether the search index can answer a contains[cd] on `path`'s attribute.
    bool indexCanFind(const PredicateNode& node, const KeyPath& path) const;

    const StoreIdentity& store_;
    std::vector<Value> parameters_;
    int aliases_ = 0;
    std::map<std::string, std::int64_t> unindexed_;
};

}  // namespace Quillbox
