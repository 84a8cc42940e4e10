/*
 * Converts a Value between its numeric forms and orders any two Values. The ordering ranks nil
 * first, then numbers and object IDs, then strings, then binaries, and compares contents only
 * within one rank, so a number sorts before a string whatever its value. Strings and binaries
 * compare as raw bytes.
 */
#include "store/Value.h"

#include <algorithm>
#include <cstring>

#include "tern/Assert.h"

namespace Quillbox {

namespace {

// SQLite's storage classes in their sort order.
int storageRank(const Value& value) {
    if (value.isNil()) {
        return 0;
    }
    if (value.isNumeric() || value.isObjectID()) {
        return 1;
    }
    return value.isString() ? 2 : 3;
}

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const Value& a, const Value& b) {
    // Integer-like values, object IDs by their key, compare exactly as 64-bit integers; only when
    // one side is not integer-like do both become doubles.
    bool aIsInteger = a.isInt64() || a.isBool() || a.isObjectID();
    bool bIsInteger = b.isInt64() || b.isBool() || b.isObjectID();
    auto integerOf = [](const Value& v) {
        return v.isObjectID() ? v.asObjectID().key() : v.asInt64();
    };
    if (aIsInteger && bIsInteger) {
        return threeWay(integerOf(a), integerOf(b));
    }
    double x = aIsInteger ? double(integerOf(a)) : a.asDouble();
    double y = bIsInteger ? double(integerOf(b)) : b.asDouble();
    return threeWay(x, y);
}

int compareBytes(const void* a, std::size_t aSize, const void* b, std::size_t bSize) {
    std::size_t common = std::min(aSize, bSize);
    // Compares the common prefix, then the length, so "ab" sorts before "abc"; with an empty side
    // memcmp is not called.
    int result = common ? std::memcmp(a, b, common) : 0;
    if (result != 0) {
        return result < 0 ? -1 : 1;
    }
    return threeWay(aSize, bSize);
}

}  // namespace

bool Value::asBool() const {
    // Goes through asInt64, so a Double 0.5 truncates to 0 and reads as false.
    return asInt64() != 0;
}

std::int64_t Value::asInt64() const {
    if (auto* b = std::get_if<bool>(&storage_)) {
        return *b ? 1 : 0;
    }
    if (auto* d = std::get_if<double>(&storage_)) {
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(*d);
    }
    if (auto* date = std::get_if<Date>(&storage_)) {
        return static_cast<std::int64_t>(secondsSince1970(*date));
    }
    TERN_ASSERT(isInt64(), "Store/Value");
    return std::get<std::int64_t>(storage_);
}

double Value::asDouble() const {
    if (auto* d = std::get_if<double>(&storage_)) {
        return *d;
    }
    if (auto* date = std::get_if<Date>(&storage_)) {
        return secondsSince1970(*date);
    }
    return static_cast<double>(asInt64());
}

Date Value::asDate() const {
    if (auto* date = std::get_if<Date>(&storage_)) {
        return *date;
    }
    // Any non-date is taken as seconds since 1970 through asDouble; a Bool true gives one second
    // after that epoch.
    return dateFromSecondsSince1970(asDouble());
}

const std::string& Value::asString() const {
    TERN_ASSERT(isString(), "Store/Value");
    return std::get<std::string>(storage_);
}

const ByteArray& Value::asBinary() const {
    TERN_ASSERT(isBinary(), "Store/Value");
    return std::get<ByteArray>(storage_);
}

const ObjectID& Value::asObjectID() const {
    TERN_ASSERT(isObjectID(), "Store/Value");
    return std::get<ObjectID>(storage_);
}

int Value::compare(const Value& a, const Value& b) {
    int rankA = storageRank(a);
    int rankB = storageRank(b);
    if (rankA != rankB) {
        return threeWay(rankA, rankB);
    }
    switch (rankA) {
        case 0:
            return 0;
        case 1:
            // Two object IDs compare as IDs; an ID against a number falls through to
            // compareNumbers, which uses the ID's key.
            if (a.isObjectID() && b.isObjectID()) {
                const ObjectID& x = a.asObjectID();
                const ObjectID& y = b.asObjectID();
                if (x == y) {
                    return 0;
                }
                // Unsaved objects order after saved ones, in their order of creation.
                if (x.isTemporary() != y.isTemporary()) {
                    return x.isTemporary() ? 1 : -1;
                }
                int byKey = threeWay(x.key(), y.key());
                // Saved IDs order by key, then by entity when keys are equal.
                return byKey != 0 ? byKey : threeWay(x.entity(), y.entity());
            }
            return compareNumbers(a, b);
        case 2: {
            const std::string& x = a.asString();
            const std::string& y = b.asString();
            // Byte order, not collation: "B" sorts before "a".
            return compareBytes(x.data(), x.size(), y.data(), y.size());
        }
        default: {
            const ByteArray& x = a.asBinary();
            const ByteArray& y = b.asBinary();
            return compareBytes(x.data(), x.size(), y.data(), y.size());
        }
    }
}

std::string Value::description() const {
    if (isNil()) {
        return "nil";
    }
    if (isBool()) {
        return asBool() ? "YES" : "NO";
    }
    if (isInt64()) {
        return std::to_string(asInt64());
    }
    if (isDouble()) {
        return std::to_string(asDouble());
    }
    if (isDate()) {
        return "date " + std::to_string(secondsSince1970(asDate()));
    }
    if (isString()) {
        return "'" + asString() + "'";
    }
    if (isBinary()) {
        return std::to_string(asBinary().size()) + " bytes";
    }
    // Anything not matched above is taken to be an object ID.
    return asObjectID().uriRepresentation();
}

}  // namespace Quillbox
