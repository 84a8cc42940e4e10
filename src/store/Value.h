// Value: one attribute value of a stored object, or one constant of a predicate. It is nil, a
// boolean, a signed 64-bit integer, a double, a UTF-8 string, a date, binary data or an object ID
// (the value of a to-one relationship).
//
// Unsigned 64-bit numbers (checksums, kind bits) are kept as the signed value with the same bits,
// as SQLite stores them; Value(std::uint64_t) and asUnsigned() convert.
//
// Ordering (compare) is the order SQLite gives the stored forms, so that sorting and comparing in
// memory agree with SQL: nil first, then numbers (booleans, integers, doubles, dates and object
// IDs) by value, then strings bytewise, then binary data bytewise.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/ByteArray.h"
#include "store/Date.h"
#include "store/ObjectID.h"

namespace Quillbox {

class Value {
  public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Date,
                                 ByteArray, ObjectID>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : storage_(value) {}
    Value(int value) : storage_(std::int64_t(value)) {}
    Value(long value) : storage_(std::int64_t(value)) {}
    Value(long long value) : storage_(std::int64_t(value)) {}
    Value(unsigned long value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(unsigned long long value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) : storage_(value) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(const char* value) : storage_(std::string(value)) {}
    Value(Date value) : storage_(value) {}
    Value(ByteArray value) : storage_(std::move(value)) {}
    // A null ID is nil.
    Value(ObjectID value) {
        if (!value.isNull()) {
            storage_ = std::move(value);
        }
    }

    bool isNil() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isInt64() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isDouble() const { return std::holds_alternative<double>(storage_); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isDate() const { return std::holds_alternative<Date>(storage_); }
    bool isBinary() const { return std::holds_alternative<ByteArray>(storage_); }
    bool isObjectID() const { return std::holds_alternative<ObjectID>(storage_); }
    // Booleans, integers, doubles and dates.
    bool isNumeric() const { return isBool() || isInt64() || isDouble() || isDate(); }

    // Each accessor requires its type (asserted), except that the numeric ones convert between
    // the numeric types.
    bool asBool() const;
    std::int64_t asInt64() const;
    std::uint64_t asUnsigned() const { return static_cast<std::uint64_t>(asInt64()); }
    double asDouble() const;
    Date asDate() const;
    const std::string& asString() const;
    const ByteArray& asBinary() const;
    const ObjectID& asObjectID() const;

    const Storage& storage() const { return storage_; }

    // Negative, zero or positive as a orders before, with or after b (see above).
    static int compare(const Value& a, const Value& b);

    // Same type and same content; numbers of different types are equal when compare() says so.
    friend bool operator==(const Value& a, const Value& b) { return compare(a, b) == 0; }

    // A short description for error messages and test output ("nil", "42", "'text'").
    std::string description() const;

  private:
    Storage storage_;
};

}  // namespace Quillbox
