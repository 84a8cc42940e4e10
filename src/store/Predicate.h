// Predicate: a condition on the objects of one entity, as a small immutable tree. The same tree
// runs as SQL (every constant a bound parameter, never pasted into the text) and in memory (for
// objects with unsaved changes); both give the same answers.
//
// Leaves compare the value at a key path with constants. A key path names an attribute, a to-one
// relationship, "self", or the @count of a to-many, optionally reached through to-one relationships
// ("itemsWrapper.crc64"). An optional mask ANDs the value bitwise first ("(kinds & 0x43) == 0x43").
//
// Nil: a broken chain of to-ones gives nil. "== nil" and "!= nil" test for it; "== c" is false for
// nil, "!= c" true; ordering comparisons and contains are false for nil; IN never matches nil.
// Build predicates with Key (store/Key.h) and combine them with &&, || and !.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Value.h"

namespace Quillbox {

class EntityDescription;
class StoredObject;
struct PredicateNode;

enum class ComparisonOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The left side of a comparison: a key path (split at its dots), an optional bitwise mask, or the
// number of objects of a to-many at the end of the path.
struct KeyExpression {
    std::vector<std::string> path{};
    std::optional<std::int64_t> mask{};
    bool count = false;

    std::string description() const;
};

class Predicate {
  public:
    enum class Kind { True, False, And, Or, Not, Comparison, In, Contains, Any };

    // Matches every object.
    Predicate();

    static Predicate always();
    static Predicate never();
    static Predicate comparison(KeyExpression key, ComparisonOperator op, Value constant);
    static Predicate in(KeyExpression key, std::vector<Value> values);
    // `folded`: case- and diacritic-insensitive (contains[cd]); the attribute must be searchable.
    static Predicate contains(KeyExpression key, std::string needle, bool folded);
    // Some object of the to-many at `key` (through optional to-ones) matches `predicate`, which is
    // a predicate on the to-many's destination entity.
    static Predicate any(KeyExpression key, Predicate predicate);
    static Predicate conjunction(std::vector<Predicate> predicates);
    static Predicate disjunction(std::vector<Predicate> predicates);
    static Predicate negation(Predicate predicate);

    friend Predicate operator&&(Predicate a, Predicate b);
    friend Predicate operator||(Predicate a, Predicate b);
    friend Predicate operator!(Predicate a);

    Kind kind() const;
    const PredicateNode& node() const { return *node_; }

    // Throws a Tern::Error naming the first key path that does not fit `entity`, or a constant of
    // the wrong type for its key.
    void validate(const EntityDescription& entity) const;

    // Evaluates in memory; the predicate must have been validated for the object's entity. Loads
    // faults and relationships as needed.
    bool evaluate(StoredObject& object) const;

    std::string description() const;

  private:
    explicit Predicate(std::shared_ptr<const PredicateNode> node) : node_(std::move(node)) {}

    std::shared_ptr<const PredicateNode> node_;
};

struct PredicateNode {
    Predicate::Kind kind = Predicate::Kind::True;
    std::vector<Predicate> children;
    KeyExpression key;
    ComparisonOperator op = ComparisonOperator::Equal;
    Value constant;
    std::vector<Value> values;
    std::string needle;
    bool folded = false;
};

}  // namespace Quillbox
