// EntityTable: how an entity is laid out in SQL. One table per entity, named after it, with
//   "_id"            INTEGER PRIMARY KEY AUTOINCREMENT (row IDs are never reused)
//   "<attribute>"    one column per attribute that is not lazy
//   "<attr>__folded" the folded copy of a searchable string attribute
//   "<to-one>"       the destination's row ID
//   "<to-one>__order" the position among the members of an ordered inverse to-many
// and one side table "<Entity>__<attribute>" ("_owner" INTEGER PRIMARY KEY, "value" BLOB) per lazy
// attribute, so that reading the entity's rows never reads lazy data. Names are model names, which
// the model restricts to letters, digits and single underscores, so quoting them is enough.
#pragma once

#include <string>
#include <vector>

#include "store/EntityDescription.h"
#include "store/ObjectID.h"
#include "store/Value.h"

namespace Tern {
class SQLiteRow;
}

namespace Quillbox {

class EntityTable {
  public:
    static std::string quote(const std::string& name) { return "\"" + name + "\""; }
    static std::string table(const EntityDescription& entity) { return quote(entity.name()); }
    static std::string column(const AttributeDescription& a) { return quote(a.name); }
    static std::string foldedColumn(const AttributeDescription& a) {
        return quote(a.name + "__folded");
    }
    static std::string column(const RelationshipDescription& toOne) { return quote(toOne.name); }
    static std::string orderColumn(const RelationshipDescription& toOne) {
        return quote(toOne.name + "__order");
    }
    static std::string lazyTable(const EntityDescription& entity, const AttributeDescription& a) {
        return quote(entity.name() + "__" + a.name);
    }
    static const char* sqlType(AttributeType type);

    // "<alias>."_id", <alias>.<column>, ..." for the row ID, each stored attribute and each to-one
    // key, in model order; readRow reads them back.
    static std::string selectList(const EntityDescription& entity, const std::string& alias);

    struct Row {
        std::int64_t rowID = 0;
        // Lazy attributes are nil here.
        std::vector<Value> attributes;
        std::vector<ObjectID> toOnes;
    };
    static Row readRow(const Tern::SQLiteRow& row, const EntityDescription& entity,
                       const std::shared_ptr<const StoreIdentity>& store);

    // Reads a column written for an attribute of the given type.
    static Value readValue(const Tern::SQLiteRow& row, int column, AttributeType type);
};

}  // namespace Quillbox
