/*
 * Implements the predicate tree. The factories build immutable nodes shared through const
 * pointers. validate checks every leaf's key path and constants against an entity and throws on
 * the first mismatch. evaluate walks the tree over one object: each leaf resolves its path again,
 * follows the to-one hops with endOfPath, reads the final value with leftValue and applies
 * compareWith's nil rules. description renders the tree as text. evaluate dereferences the
 * attribute and relationship pointers that validate has confirmed, so validation comes first.
 */
#include "store/Predicate.h"

#include "store/EntityDescription.h"
#include "store/KeyPath.h"
#include "store/StoredObject.h"
#include "store/TextFolding.h"
#include "tern/Assert.h"
#include "tern/Error.h"

namespace Quillbox {

namespace {

Predicate::Kind kindOf(const PredicateNode& node) {
    return node.kind;
}

// Never returns. It builds the message from the key's description, the entity name and the problem
// phrase, then throws it as a Tern::Error.
[[noreturn]] void invalid(const EntityDescription& entity, const KeyExpression& key,
                          const std::string& problem) {
    throw Tern::Error("The predicate on '" + key.description() + "' of the entity '" +
                      entity.name() + "' " + problem);
}

// A nil constant fits any key. Counts and masked values take numbers. self and a relationship take
// an object ID; checkKey has already limited the relationship to to-one when there is no count.
// String and binary attributes take their own type, and every other attribute type takes a number.
void checkConstant(const EntityDescription& entity, const KeyExpression& key, const KeyPath& path,
                   const Value& constant) {
    if (constant.isNil()) {
        return;
    }
    if (key.count || key.mask) {
        if (!constant.isNumeric()) {
            invalid(entity, key, "compares a number with " + constant.description());
        }
        return;
    }
    if (path.isSelf() || path.relationship) {
        if (!constant.isObjectID()) {
            invalid(entity, key, "compares an object with " + constant.description());
        }
        return;
    }
    bool fits = false;
    switch (path.attribute->type) {
        case AttributeType::String:
            fits = constant.isString();
            break;
        case AttributeType::Binary:
            fits = constant.isBinary();
            break;
        default:
            fits = constant.isNumeric();
    }
    if (!fits) {
        invalid(entity, key, "compares it with " + constant.description());
    }
}

// Rejects three mismatches: a lazily loaded attribute, a @count that does not end in a to-many (or
// a to-many without @count), and a mask on anything but an Int64 or Bool attribute.
KeyPath checkKey(const EntityDescription& entity, const KeyExpression& key) {
    KeyPath path = KeyPath::resolve(entity, key.path);
    if (path.attribute && path.attribute->lazy) {
        invalid(entity, key, "uses a lazily loaded attribute");
    }
    bool toMany = path.relationship && path.relationship->toMany;
    if (key.count != toMany) {
        invalid(entity, key,
                key.count ? "counts what is not a to-many relationship"
                          : "compares a to-many relationship");
    }
    if (key.mask && !(path.attribute && (path.attribute->type == AttributeType::Int64 ||
                                         path.attribute->type == AttributeType::Bool))) {
        invalid(entity, key, "masks what is not an integer attribute");
    }
    return path;
}

// The value the expression has on the object at the end of its path; nil for a broken path.
Value leftValue(const KeyExpression& key, const KeyPath& path, StoredObject* object) {
    // A null object means endOfPath found the to-one chain broken, so the value is nil. A mask is
    // applied after reading, so kinds 0x47 with mask 0x43 gives 0x43, and a nil value stays nil.
    if (!object) {
        return {};
    }
    Value value;
    if (path.isSelf()) {
        value = object->objectID();
    } else if (path.attribute) {
        value = object->value(*path.attribute);
    } else if (key.count) {
        value = std::int64_t(object->objects(*path.relationship).size());
    } else {
        value = object->relatedID(*path.relationship);
    }
    if (key.mask && !value.isNil()) {
        value = value.asInt64() & *key.mask;
    }
    return value;
}

// Equal holds when both sides are nil, or when both are non-nil and equal. NotEqual is its exact
// negation, so nil != 5 is true. Ordering is false when either side is nil; otherwise the sign of
// Value::compare decides, and the default branch stands for GreaterOrEqual.
bool compareWith(const Value& left, ComparisonOperator op, const Value& constant) {
    switch (op) {
        case ComparisonOperator::Equal:
            return left.isNil() ? constant.isNil() : !constant.isNil() && left == constant;
        case ComparisonOperator::NotEqual:
            return !compareWith(left, ComparisonOperator::Equal, constant);
        default:
            break;
    }
    if (left.isNil() || constant.isNil()) {
        return false;
    }
    int order = Value::compare(left, constant);
    switch (op) {
        case ComparisonOperator::Less:
            return order < 0;
        case ComparisonOperator::LessOrEqual:
            return order <= 0;
        case ComparisonOperator::Greater:
            return order > 0;
        default:
            return order >= 0;
    }
}

// Walks the to-one hops of a path; null when the chain is broken.
std::shared_ptr<StoredObject> endOfPath(StoredObject& object, const KeyPath& path) {
    // shared_from_this needs the object to be owned by a shared_ptr already. Each hop replaces
    // current with the related object, so hops a then b end at object.a.b. A destination that
    // fails to load ends the walk like a missing one.
    std::shared_ptr<StoredObject> current = object.shared_from_this();
    for (const auto* hop : path.hops) {
        current = current->object(*hop);
        // A deleted destination counts as none, as it will once the deletion is saved.
        if (!current || current->isDeleted() || !current->load()) {
            return nullptr;
        }
    }
    return current;
}

const char* operatorText(ComparisonOperator op) {
    switch (op) {
        case ComparisonOperator::Equal:
            return "==";
        case ComparisonOperator::NotEqual:
            return "!=";
        case ComparisonOperator::Less:
            return "<";
        case ComparisonOperator::LessOrEqual:
            return "<=";
        case ComparisonOperator::Greater:
            return ">";
        default:
            return ">=";
    }
}

// Each factory fills only the fields its kind reads before wrapping the node as const.
std::shared_ptr<PredicateNode> makeNode(Predicate::Kind kind) {
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    return node;
}

}  // namespace

// For example, path ["items"] with count gives "items.@count", and ["kinds"] with mask 67 gives
// "(kinds & 67)". The mask wraps after @count is appended.
std::string KeyExpression::description() const {
    std::string text = KeyPath::join(path);
    if (count) {
        text += ".@count";
    }
    if (mask) {
        text = "(" + text + " & " + std::to_string(*mask) + ")";
    }
    return text;
}

Predicate::Predicate() : node_(makeNode(Kind::True)) {}

Predicate Predicate::always() {
    return Predicate();
}

Predicate Predicate::never() {
    return Predicate(makeNode(Kind::False));
}

Predicate Predicate::comparison(KeyExpression key, ComparisonOperator op, Value constant) {
    auto node = makeNode(Kind::Comparison);
    node->key = std::move(key);
    node->op = op;
    node->constant = std::move(constant);
    return Predicate(node);
}

Predicate Predicate::in(KeyExpression key, std::vector<Value> values) {
    auto node = makeNode(Kind::In);
    node->key = std::move(key);
    node->values = std::move(values);
    return Predicate(node);
}

Predicate Predicate::contains(KeyExpression key, std::string needle, bool folded) {
    auto node = makeNode(Kind::Contains);
    node->key = std::move(key);
    // The needle is folded once here, and evaluate folds each stored string the same way, so both
    // sides are compared in folded form.
    node->needle = folded ? foldForSearch(needle) : std::move(needle);
    node->folded = folded;
    return Predicate(node);
}

Predicate Predicate::any(KeyExpression key, Predicate predicate) {
    auto node = makeNode(Kind::Any);
    node->key = std::move(key);
    node->children.push_back(std::move(predicate));
    return Predicate(node);
}

// No predicates give a True node, and a single predicate is returned unchanged. So every And node
// made here has at least two children; disjunction does the same for Or with never().
Predicate Predicate::conjunction(std::vector<Predicate> predicates) {
    if (predicates.empty()) {
        return always();
    }
    if (predicates.size() == 1) {
        return predicates.front();
    }
    auto node = makeNode(Kind::And);
    node->children = std::move(predicates);
    return Predicate(node);
}

Predicate Predicate::disjunction(std::vector<Predicate> predicates) {
    if (predicates.empty()) {
        return never();
    }
    if (predicates.size() == 1) {
        return predicates.front();
    }
    auto node = makeNode(Kind::Or);
    node->children = std::move(predicates);
    return Predicate(node);
}

Predicate Predicate::negation(Predicate predicate) {
    auto node = makeNode(Kind::Not);
    node->children.push_back(std::move(predicate));
    return Predicate(node);
}

// Nothing is flattened: (a && b) && c gives an And whose first child is the And of a and b.
Predicate operator&&(Predicate a, Predicate b) {
    return Predicate::conjunction({std::move(a), std::move(b)});
}

Predicate operator||(Predicate a, Predicate b) {
    return Predicate::disjunction({std::move(a), std::move(b)});
}

Predicate operator!(Predicate a) {
    return Predicate::negation(std::move(a));
}

Predicate::Kind Predicate::kind() const {
    return kindOf(*node_);
}

// And, Or and Not recurse with the same entity, and leaves check their path and every constant.
// Any skips checkKey because a bare to-many is what it needs. It then validates its child against
// the relationship's destination.
void Predicate::validate(const EntityDescription& entity) const {
    const PredicateNode& n = *node_;
    switch (n.kind) {
        case Kind::True:
        case Kind::False:
            return;
        case Kind::And:
        case Kind::Or:
        case Kind::Not:
            for (const auto& child : n.children) {
                child.validate(entity);
            }
            return;
        case Kind::Comparison: {
            KeyPath path = checkKey(entity, n.key);
            checkConstant(entity, n.key, path, n.constant);
            return;
        }
        case Kind::In: {
            KeyPath path = checkKey(entity, n.key);
            for (const auto& value : n.values) {
                checkConstant(entity, n.key, path, value);
            }
            return;
        }
        case Kind::Contains: {
            KeyPath path = checkKey(entity, n.key);
            // Contains needs an unmasked string attribute. A folded search also needs the
            // attribute to be searchable.
            if (!path.attribute || path.attribute->type != AttributeType::String || n.key.mask) {
                invalid(entity, n.key, "searches in what is not a string attribute");
            }
            if (n.folded && !path.attribute->searchable) {
                invalid(entity, n.key, "searches an attribute that is not searchable");
            }
            return;
        }
        case Kind::Any: {
            KeyPath path = KeyPath::resolve(entity, n.key.path);
            if (!path.relationship || !path.relationship->toMany || n.key.count || n.key.mask) {
                invalid(entity, n.key, "uses ANY on what is not a to-many relationship");
            }
            n.children.front().validate(*path.relationship->destination);
            return;
        }
    }
}

// And and Or stop at the first child that decides the answer, so later children may never load
// their faults. Leaves resolve the key path against the object's own entity on every call.
bool Predicate::evaluate(StoredObject& object) const {
    const PredicateNode& n = *node_;
    switch (n.kind) {
        case Kind::True:
            return true;
        case Kind::False:
            return false;
        case Kind::And:
            for (const auto& child : n.children) {
                if (!child.evaluate(object)) {
                    return false;
                }
            }
            return true;
        case Kind::Or:
            for (const auto& child : n.children) {
                if (child.evaluate(object)) {
                    return true;
                }
            }
            return false;
        case Kind::Not:
            return !n.children.front().evaluate(object);
        default:
            break;
    }
    KeyPath path = KeyPath::resolve(object.entity(), n.key.path);
    auto end = endOfPath(object, path);
    // A broken chain leaves no to-many to search, so ANY is false. Otherwise the child runs on
    // each member until one matches, and an empty to-many gives false.
    if (n.kind == Kind::Any) {
        if (!end) {
            return false;
        }
        for (const auto& member : end->objects(*path.relationship)) {
            if (n.children.front().evaluate(*member)) {
                return true;
            }
        }
        return false;
    }
    // A null end turns into a nil left value, so the nil rules of compareWith decide the leaf.
    Value left = leftValue(n.key, path, end.get());
    switch (n.kind) {
        case Kind::Comparison:
            return compareWith(left, n.op, n.constant);
        case Kind::In:
            for (const auto& value : n.values) {
                // Nil entries are skipped, and a nil left equals no non-nil constant. So IN never
                // matches nil, and an empty list matches nothing.
                if (!value.isNil() && compareWith(left, ComparisonOperator::Equal, value)) {
                    return true;
                }
            }
            return false;
        case Kind::Contains:
            if (left.isNil()) {
                return false;
            }
            // This is a plain byte substring search, so an empty needle is found in every non-nil
            // string.
            return (n.folded ? foldForSearch(left.asString()) : left.asString()).find(n.needle) !=
                   std::string::npos;
        default:
            TERN_ASSERT(false && "Unknown predicate kind", "Store/Predicate");
            return false;
    }
}

// And and Or put their children in parentheses with the separator between them, as in "(a == 1 OR
// b < 2)". Not only prefixes its child.
std::string Predicate::description() const {
    const PredicateNode& n = *node_;
    auto joined = [&](const char* separator) {
        std::string text;
        for (const auto& child : n.children) {
            text += (text.empty() ? "(" : separator) + child.description();
        }
        return text + ")";
    };
    switch (n.kind) {
        case Kind::True:
            return "TRUEPREDICATE";
        case Kind::False:
            return "FALSEPREDICATE";
        case Kind::And:
            return joined(" AND ");
        case Kind::Or:
            return joined(" OR ");
        case Kind::Not:
            return "NOT " + n.children.front().description();
        case Kind::Comparison:
            return n.key.description() + " " + operatorText(n.op) + " " + n.constant.description();
        case Kind::In: {
            std::string text;
            for (const auto& value : n.values) {
                text += (text.empty() ? "" : ", ") + value.description();
            }
            return n.key.description() + " IN {" + text + "}";
        }
        // The needle shown is the stored one, which is already folded when [cd] is present.
        case Kind::Contains:
            return n.key.description() + (n.folded ? " CONTAINS[cd] '" : " CONTAINS '") + n.needle +
                   "'";
        case Kind::Any:
            return "ANY " + n.key.description() + " (" + n.children.front().description() + ")";
    }
    return {};
}

}  // namespace Quillbox
