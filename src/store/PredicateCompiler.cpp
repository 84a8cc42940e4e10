/*
 * Translates a predicate into SQLite WHERE text. Constants never enter the text: they are appended
 * to parameters_ and referenced by numbered placeholders. where handles compound nodes,
 * throughHops nests one subquery per to-one hop with a fresh alias from newAlias, and leaf writes
 * the final test. candidates and candidateTest narrow the rows through the full-text search index
 * for folded Contains leaves, and orderBy writes the sort clause. Placeholder numbers follow the
 * order of parameter calls, so the collected values belong to the SQL this same compiler produced.
 */
#include "store/PredicateCompiler.h"

#include "store/EntityDescription.h"
#include "store/EntityTable.h"
#include "store/SearchIndex.h"
#include "store/SortOrder.h"

namespace Quillbox {

namespace {

// What a leaf answers for an object whose key path is broken (its value is nil).
bool answerForNil(const PredicateNode& node) {
    // Matches the in-memory answers for a broken chain: == nil and != c are true, and ordering,
    // IN, Contains and Any are false.
    if (node.kind != Predicate::Kind::Comparison) {
        return false;
    }
    switch (node.op) {
        case ComparisonOperator::Equal:
            return node.constant.isNil();
        case ComparisonOperator::NotEqual:
            return !node.constant.isNil();
        default:
            return false;
    }
}

// NotEqual uses IS NOT, so a NULL column against a non-nil constant gives true, like nil != c in
// memory. An = against NULL gives NULL, which WHERE treats as false.
const char* sqlOperator(ComparisonOperator op) {
    switch (op) {
        case ComparisonOperator::Equal:
            return " = ";
        case ComparisonOperator::NotEqual:
            return " IS NOT ";
        case ComparisonOperator::Less:
            return " < ";
        case ComparisonOperator::LessOrEqual:
            return " <= ";
        case ComparisonOperator::Greater:
            return " > ";
        default:
            return " >= ";
    }
}

}  // namespace

// Placeholders are the 1-based positions in parameters_, so the third value added gets "?3".
std::string PredicateCompiler::parameter(Value value) {
    parameters_.push_back(std::move(value));
    std::string placeholder = "?";
    return placeholder += std::to_string(parameters_.size());
}

// Object ID constants are compared as row IDs. Only a permanent ID becomes its key, and only when
// its entity is the one expected at the path (the relationship's destination, or the path's entity
// for self) and its store UUID matches. Any other ID becomes -1.
Value PredicateCompiler::constant(const Value& value, const KeyPath& path) const {
    if (!value.isObjectID()) {
        return value;
    }
    const EntityDescription* entity =
        path.relationship ? path.relationship->destination : path.entity;
    const ObjectID& id = value.asObjectID();
    bool here =
        !id.isTemporary() && id.entity() == entity && id.store() && id.store()->uuid == store_.uuid;
    return here ? id.key() : std::int64_t(-1);
}

std::string PredicateCompiler::where(const Predicate& predicate, const EntityDescription& entity,
                                     const std::string& alias) {
    const PredicateNode& node = predicate.node();
    auto joined = [&](const char* separator) {
        std::string sql;
        for (const auto& child : node.children) {
            sql += (sql.empty() ? "(" : separator) + where(child, entity, alias);
        }
        return sql + ")";
    };
    switch (node.kind) {
        case Predicate::Kind::True:
            return "1";
        case Predicate::Kind::False:
            return "0";
        case Predicate::Kind::And:
            return joined(" AND ");
        case Predicate::Kind::Or:
            return joined(" OR ");
        // For example, b < 5 on a NULL column gives NULL; COALESCE makes it 0 and NOT gives 1,
        // matching !false in memory.
        case Predicate::Kind::Not:
            // Unknown (NULL) counts as false before it is negated, as in memory.
            return "(NOT COALESCE(" + where(node.children.front(), entity, alias) + ", 0))";
        // answerForNil is computed once here and decides at every hop whether a broken chain
        // passes.
        default: {
            KeyPath path = KeyPath::resolve(entity, node.key.path);
            return throughHops(node, path, 0, alias, answerForNil(node));
        }
    }
}

std::string PredicateCompiler::throughHops(const PredicateNode& node, const KeyPath& path,
                                           std::size_t hop, const std::string& alias,
                                           bool trueWhenBroken) {
    if (hop == path.hops.size()) {
        return leaf(node, path, alias);
    }
    const RelationshipDescription& relationship = *path.hops[hop];
    std::string key = alias + "." + EntityTable::column(relationship);
    std::string table = EntityTable::table(*relationship.destination);
    std::string inner = newAlias();
    // Inner tests are built first, each on a fresh alias. Hops a then b give, schematically,
    // alias.a IN (SELECT t1._id FROM A t1 WHERE t1.b IN (SELECT t2._id FROM B t2 WHERE test on
    // t2)).
    std::string test = throughHops(node, path, hop + 1, inner, trueWhenBroken);
    // A text search tests one related row per row: the set of all rows that match it may be most
    // of the table.
    std::string present = node.kind == Predicate::Kind::Contains
                              ? "EXISTS (SELECT 1 FROM " + table + " " + inner + " WHERE " + inner +
                                    ".\"_id\" = " + key + " AND " + test + ")"
                              : "(" + key + " IN (SELECT " + inner + ".\"_id\" FROM " + table +
                                    " " + inner + " WHERE " + test + "))";
    // When broken chains pass, a NULL foreign key also satisfies the test, and so does one that
    // points at no row. This matches endOfPath returning null in memory.
    if (!trueWhenBroken) {
        return present;
    }
    std::string probe = newAlias();
    return "(" + key + " IS NULL OR NOT EXISTS (SELECT 1 FROM " + table + " " + probe + " WHERE " +
           probe + ".\"_id\" = " + key + ") OR " + present + ")";
}

// self reads _id, and a to-one reads its foreign key column. @count counts the destination rows
// whose inverse column points back at this row. A mask is bound as a parameter.
std::string PredicateCompiler::valueExpression(const KeyExpression& key, const KeyPath& path,
                                               const std::string& alias) {
    std::string expression;
    if (path.isSelf()) {
        expression = alias + ".\"_id\"";
    } else if (path.attribute) {
        expression = alias + "." + EntityTable::column(*path.attribute);
    } else if (key.count) {
        const RelationshipDescription& toMany = *path.relationship;
        std::string member = newAlias();
        expression = "(SELECT COUNT(*) FROM " + EntityTable::table(*toMany.destination) + " " +
                     member + " WHERE " + member + "." + EntityTable::column(*toMany.inverse) +
                     " = " + alias + ".\"_id\")";
    } else {
        expression = alias + "." + EntityTable::column(*path.relationship);
    }
    if (key.mask) {
        expression = "(" + expression + " & " + parameter(*key.mask) + ")";
    }
    return expression;
}

std::string PredicateCompiler::leaf(const PredicateNode& node, const KeyPath& path,
                                    const std::string& alias) {
    switch (node.kind) {
        case Predicate::Kind::Comparison: {
            std::string left = valueExpression(node.key, path, alias);
            // A nil constant needs IS NULL or IS NOT NULL, because = NULL is never true in SQL.
            // Ordering against nil is the constant 0.
            if (node.constant.isNil()) {
                switch (node.op) {
                    case ComparisonOperator::Equal:
                        return "(" + left + " IS NULL)";
                    case ComparisonOperator::NotEqual:
                        return "(" + left + " IS NOT NULL)";
                    default:
                        return "0";
                }
            }
            return "(" + left + sqlOperator(node.op) + parameter(constant(node.constant, path)) +
                   ")";
        }
        case Predicate::Kind::In: {
            std::string list;
            for (const auto& value : node.values) {
                if (!value.isNil()) {
                    list += (list.empty() ? "" : ", ") + parameter(constant(value, path));
                }
            }
            // Nil values are dropped, so IN {} and IN {nil} both compile to 0, as in memory.
            if (list.empty()) {
                return "0";
            }
            std::string sql = "(";
            sql += valueExpression(node.key, path, alias);
            sql += " IN (";
            sql += list;
            return sql + "))";
        }
        case Predicate::Kind::Contains: {
            std::string text = node.folded ? foldedText(path, alias)
                                           : alias + "." + EntityTable::column(*path.attribute);
            // instr returns the 1-based position of the needle, or 0 when it is absent, so > 0
            // tests for a substring.
            return "(instr(" + text + ", " + parameter(node.needle) + ") > 0)";
        }
        case Predicate::Kind::Any: {
            // The child is compiled against the destination entity on the member alias. It must
            // hold for some row whose inverse column points at this row.
            const RelationshipDescription& toMany = *path.relationship;
            std::string member = newAlias();
            return "EXISTS (SELECT 1 FROM " + EntityTable::table(*toMany.destination) + " " +
                   member + " WHERE " + member + "." + EntityTable::column(*toMany.inverse) +
                   " = " + alias + ".\"_id\" AND " +
                   where(node.children.front(), *toMany.destination, member) + ")";
        }
        default:
            return "0";
    }
}

// unindexed_ maps an entity name to a row ID. Rows at or above it use the stored folded column,
// and rows below it are folded by quillbox_fold at query time. Entities absent from the map always
// use the stored column.
std::string PredicateCompiler::foldedText(const KeyPath& path, const std::string& alias) const {
    std::string stored = alias + "." + EntityTable::foldedColumn(*path.attribute);
    auto unindexed = unindexed_.find(path.entity->name());
    if (unindexed == unindexed_.end()) {
        return stored;
    }
    // Rows the index has not reached may have been folded by another Unicode version, or not at
    // all.
    return "(CASE WHEN " + alias + ".\"_id\" >= " + std::to_string(unindexed->second) + " THEN " +
           stored + " ELSE quillbox_fold(" + alias + "." + EntityTable::column(*path.attribute) +
           ") END)";
}

// Returns a SELECT of row IDs from the search index, or nullopt when the index cannot narrow the
// rows. Under And one narrowing child is enough, because a match satisfies every child. Under Or
// every child must narrow, and their sets are joined by UNION. Only folded Contains leaves narrow.
std::optional<std::string> PredicateCompiler::candidates(const Predicate& predicate,
                                                         const EntityDescription& entity) {
    const PredicateNode& node = predicate.node();
    switch (node.kind) {
        case Predicate::Kind::And:
            for (const auto& child : node.children) {
                if (auto found = candidates(child, entity)) {
                    return found;
                }
            }
            return std::nullopt;
        case Predicate::Kind::Or: {
            std::string all;
            for (const auto& child : node.children) {
                auto found = candidates(child, entity);
                if (!found) {
                    return std::nullopt;
                }
                all += (all.empty() ? "" : " UNION ") + *found;
            }
            return all.empty() ? std::nullopt : std::optional(all);
        }
        case Predicate::Kind::Contains:
            if (!node.folded) {
                return std::nullopt;
            }
            return leafCandidates(node, KeyPath::resolve(entity, node.key.path), 0);
        default:
            return std::nullopt;
    }
}

std::optional<std::string> PredicateCompiler::leafCandidates(const PredicateNode& node,
                                                             const KeyPath& path, std::size_t hop) {
    // Works back from the end of the path. The index yields rows of the entity holding the
    // attribute, and each hop selects the rows of its source entity whose foreign key is in that
    // set. A failure anywhere gives nullopt.
    if (hop < path.hops.size()) {
        auto inner = leafCandidates(node, path, hop + 1);
        if (!inner) {
            return std::nullopt;
        }
        const RelationshipDescription& relationship = *path.hops[hop];
        return "SELECT \"_id\" FROM " + EntityTable::table(*relationship.entity) + " WHERE " +
               EntityTable::column(relationship) + " IN (" + *inner + ")";
    }
    if (!indexCanFind(node, path)) {
        return std::nullopt;
    }
    std::string index = SearchIndex::table(*path.entity, *path.attribute);
    return "SELECT rowid FROM " + index + " WHERE " + index + " MATCH " +
           parameter(SearchIndex::phraseQuery(node.needle));
}

// The needle must be one the index can look up. The entity must also be absent from unindexed_.
bool PredicateCompiler::indexCanFind(const PredicateNode& node, const KeyPath& path) const {
    return SearchIndex::canFind(node.needle) && unindexed_.count(path.entity->name()) == 0;
}

// Gives a test on alias instead of a row set. Under And it takes the first narrowing child, and
// under Or it joins the children with OR.
std::optional<std::string> PredicateCompiler::candidateTest(const Predicate& predicate,
                                                            const EntityDescription& entity,
                                                            const std::string& alias) {
    const PredicateNode& node = predicate.node();
    switch (node.kind) {
        case Predicate::Kind::And:
            for (const auto& child : node.children) {
                if (auto found = candidateTest(child, entity, alias)) {
                    return found;
                }
            }
            return std::nullopt;
        case Predicate::Kind::Or: {
            std::string any;
            for (const auto& child : node.children) {
                auto found = candidateTest(child, entity, alias);
                if (!found) {
                    return std::nullopt;
                }
                any += (any.empty() ? "" : " OR ") + *found;
            }
            return any.empty() ? std::nullopt : std::optional("(" + any + ")");
        }
        case Predicate::Kind::Contains: {
            if (!node.folded) {
                return std::nullopt;
            }
            const KeyPath path = KeyPath::resolve(entity, node.key.path);
            // Without hops, alias._id is tested against the index rows. With hops, leafCandidates
            // from hop 1 yields IDs of the first hop's destination, which are tested against the
            // first foreign key column, one subquery level less.
            if (path.hops.empty()) {
                auto rows = leafCandidates(node, path, 0);
                if (!rows) {
                    return std::nullopt;
                }
                return "(" + alias + ".\"_id\" IN (" + *rows + "))";
            }
            // The first related row's candidates, looked up by the key that leads to it.
            auto related = leafCandidates(node, path, 1);
            if (!related) {
                return std::nullopt;
            }
            return "(" + alias + "." + EntityTable::column(*path.hops.front()) + " IN (" +
                   *related + "))";
        }
        default:
            return std::nullopt;
    }
}

// Builds one scalar subquery per to-one hop, putting each new FROM clause in front of suffix. Hops
// a then b give (SELECT (SELECT t2.x FROM B t2 WHERE t2._id = t1.b) FROM A t1 WHERE t1._id =
// alias.a), and a broken link yields NULL.
std::string PredicateCompiler::sortKey(const KeyPath& path, const std::string& alias) {
    std::string current = alias;
    std::string prefix;
    std::string suffix;
    for (const auto* hop : path.hops) {
        std::string next = newAlias();
        prefix += "(SELECT ";
        suffix = " FROM " + EntityTable::table(*hop->destination) + " " + next + " WHERE " + next +
                 ".\"_id\" = " + current + "." + EntityTable::column(*hop) + ")" + suffix;
        current = next;
    }
    KeyExpression plain;
    return prefix + valueExpression(plain, path, current) + suffix;
}

// Scoped descriptors are left out of SQL. A stored key is used as a quoted column; otherwise the
// path's value is computed. paths() and descriptors() are read at the same index.
std::string PredicateCompiler::orderBy(const SortOrder& order, const std::string& alias) {
    std::string keys;
    bool ascending = true;
    for (std::size_t i = 0; i < order.paths().size(); ++i) {
        const auto& descriptor = order.descriptors()[i];
        ascending = descriptor.ascending;
        if (descriptor.scope) {
            continue;
        }
        std::string key = descriptor.storedKey.empty()
                              ? sortKey(order.paths()[i], alias)
                              : alias + "." + EntityTable::quote(descriptor.storedKey);
        keys += key + (ascending ? " ASC, " : " DESC, ");
    }
    // The row ID breaks ties, in the direction of the last descriptor read, even a skipped scoped
    // one. An empty order gives ORDER BY alias._id ASC.
    return " ORDER BY " + keys + alias + ".\"_id\"" + (ascending ? " ASC" : " DESC");
}

}  // namespace Quillbox
