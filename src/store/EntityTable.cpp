/*
 * Maps attribute types to SQL column types and reads stored rows back into Values and ObjectIDs.
 * selectList and readRow must agree column by column: the row ID first, then each non-lazy
 * attribute, then each to-one key, all in model order.
 */
#include "store/EntityTable.h"

#include "tern/sqlite/SQLiteRow.h"

namespace Quillbox {

// Int64, Bool and any other type are stored as INTEGER, and a Date as REAL seconds.
const char* EntityTable::sqlType(AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return "TEXT";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
        case AttributeType::Binary:
            return "BLOB";
        default:
            return "INTEGER";
    }
}

std::string EntityTable::selectList(const EntityDescription& entity, const std::string& alias) {
    std::string list = alias + ".\"_id\"";
    for (const auto& attribute : entity.attributes()) {
        if (!attribute.lazy) {
            list += ", " + alias + "." + column(attribute);
        }
    }
    for (const auto* toOne : entity.toOneRelationships()) {
        list += ", " + alias + "." + column(*toOne);
    }
    return list;
}

Value EntityTable::readValue(const Tern::SQLiteRow& row, int column, AttributeType type) {
    // A NULL column reads as nil whatever the type. A Bool is true for any non-zero integer.
    if (row.isNull(column)) {
        return {};
    }
    switch (type) {
        case AttributeType::String:
            return std::string(*row.text(column));
        case AttributeType::Int64:
            return row.int64(column);
        case AttributeType::Double:
            return row.doubleValue(column);
        case AttributeType::Date:
            return dateFromSecondsSince1970(row.doubleValue(column));
        case AttributeType::Bool:
            return row.int64(column) != 0;
        case AttributeType::Binary: {
            auto bytes = row.blob(column);
            return ByteArray(bytes.begin(), bytes.end());
        }
    }
    // Reached only for a type value the switch does not list.
    return {};
}

// A lazy attribute takes no column and reads as nil. For attributes name, notes (lazy) and size,
// plus a to-one folder, the columns are 0 "_id", 1 name, 2 size and 3 folder.
EntityTable::Row EntityTable::readRow(const Tern::SQLiteRow& row, const EntityDescription& entity,
                                      const std::shared_ptr<const StoreIdentity>& store) {
    Row result;
    int column = 0;
    result.rowID = row.int64(column++);
    result.attributes.reserve(entity.attributes().size());
    for (const auto& attribute : entity.attributes()) {
        result.attributes.push_back(attribute.lazy ? Value()
                                                   : readValue(row, column++, attribute.type));
    }
    for (const auto* toOne : entity.toOneRelationships()) {
        result.toOnes.push_back(row.isNull(column) ? ObjectID()
                                                   : ObjectID::permanent(store, *toOne->destination,
                                                                         row.int64(column)));
        // Advances even for a NULL key, which becomes a null ObjectID, so later to-ones stay
        // aligned.
        ++column;
    }
    return result;
}

}  // namespace Quillbox
