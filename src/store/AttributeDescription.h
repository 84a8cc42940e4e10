// AttributeDescription: one stored attribute of an entity, as the model declares it.
//
// An optional attribute may be nil. A non-optional one always has a value: a new object starts with
// `defaultValue` (the type's zero when none is given: 0, NO, "", the 1970 date, empty data), which
// is how "absent means NO / 0" is expressed. A lazy binary attribute is kept apart from its row, so
// a fetch never reads it; it loads on first access and unloads when its object is refreshed. A
// searchable string attribute also keeps a case- and diacritic-folded copy that contains[cd]
// predicates search in SQL.
#pragma once

#include <cstddef>
#include <string>

#include "store/Value.h"

namespace Quillbox {

enum class AttributeType { String, Int64, Double, Date, Bool, Binary };

struct AttributeDescription {
    std::string name{};
    AttributeType type = AttributeType::String;
    bool optional = true;
    Value defaultValue{};
    bool lazy = false;
    bool searchable = false;

    // Set by the model when it is finished: the attribute's position among its entity's
    // properties (attributes first, then relationships).
    std::size_t index = 0;
};

// Whether `value` may be stored in an attribute of `type` (nil aside): text for strings, bytes
// for binary data, and any number (booleans, integers, doubles, dates) for the numeric types.
inline bool fitsType(const Value& value, AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return value.isString();
        case AttributeType::Binary:
            return value.isBinary();
        default:
            return value.isNumeric();
    }
}

}  // namespace Quillbox
