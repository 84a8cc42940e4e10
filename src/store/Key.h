// Key: builds predicates from a key path, so that predicates read like the queries they stand for:
//
//   Key("list") == list                          list == %@
//   Key("shortcut") != nullptr                   shortcut != nil
//   (Key("itemsWrapper.kinds") & 0x43) == 0x43   (itemsWrapper.kinds & 67) == 67
//   Key("entries").count() == 0                  entries.@count == 0
//   Key("name").containsFolded(text)             name contains[cd] %@
//   Key("application").in({a, b})                application IN %@
//   Key("entries").any(Key("name") == "x")       ANY entries.name == "x"
//
// Objects stand for their object IDs; a null object pointer is nil.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <vector>

#include "store/KeyPath.h"
#include "store/Predicate.h"
#include "store/StoredObject.h"

namespace Quillbox {

class Key {
  public:
    Key(const std::string& path) { expression_.path = KeyPath::split(path); }
    Key(const char* path) : Key(std::string(path)) {}

    Key operator&(std::int64_t mask) const {
        Key key = *this;
        key.expression_.mask = mask;
        return key;
    }
    Key count() const {
        Key key = *this;
        key.expression_.count = true;
        return key;
    }

    Predicate operator==(Value value) const { return compare(ComparisonOperator::Equal, value); }
    Predicate operator!=(Value value) const { return compare(ComparisonOperator::NotEqual, value); }
    Predicate operator<(Value value) const { return compare(ComparisonOperator::Less, value); }
    Predicate operator<=(Value value) const {
        return compare(ComparisonOperator::LessOrEqual, value);
    }
    Predicate operator>(Value value) const { return compare(ComparisonOperator::Greater, value); }
    Predicate operator>=(Value value) const {
        return compare(ComparisonOperator::GreaterOrEqual, value);
    }

    template <std::derived_from<StoredObject> T>
    Predicate operator==(const std::shared_ptr<T>& object) const {
        return *this == idOf(object.get());
    }
    template <std::derived_from<StoredObject> T>
    Predicate operator!=(const std::shared_ptr<T>& object) const {
        return *this != idOf(object.get());
    }

    Predicate in(std::vector<Value> values) const {
        return Predicate::in(expression_, std::move(values));
    }
    Predicate in(const std::vector<std::shared_ptr<StoredObject>>& objects) const {
        std::vector<Value> ids;
        for (const auto& object : objects) {
            ids.push_back(idOf(object.get()));
        }
        return in(std::move(ids));
    }

    // contains[cd]: case- and diacritic-insensitive substring; the attribute must be searchable.
    Predicate containsFolded(std::string text) const {
        return Predicate::contains(expression_, std::move(text), true);
    }
    // contains: exact substring.
    Predicate contains(std::string text) const {
        return Predicate::contains(expression_, std::move(text), false);
    }
    Predicate any(Predicate predicate) const {
        return Predicate::any(expression_, std::move(predicate));
    }

    const KeyExpression& expression() const { return expression_; }

  private:
    Predicate compare(ComparisonOperator op, const Value& value) const {
        return Predicate::comparison(expression_, op, value);
    }
    static Value idOf(const StoredObject* object) {
        return object ? Value(object->objectID()) : Value();
    }

    KeyExpression expression_;
};

}  // namespace Quillbox
