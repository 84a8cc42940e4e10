// ContextSaver: writes a context's changes in one immediate transaction: new rows (with row IDs
// taken after the table's AUTOINCREMENT sequence, so that keys between new objects are known before
// anything is written), changed columns of updated rows, the order of ordered to-many members, and
// deletions. It changes nothing in memory: the context applies the new IDs after commit() returned.
// On any failure the transaction is rolled back and a Tern::Error is thrown.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "store/ObjectContext.h"

namespace Quillbox {

class ContextSaver {
  public:
    using RowIDs = std::unordered_map<ObjectID, std::int64_t, ObjectIDHash>;

    explicit ContextSaver(ObjectContext& context);

    // Checks the objects, then writes and commits. Returns the row IDs of the inserted objects.
    RowIDs write();

  private:
    void validate() const;
    void assignRowIDs();
    void insertRow(StoredObject& object);
    void updateRow(StoredObject& object);
    void writeLazy(StoredObject& object, const AttributeDescription& attribute);
    void writeOrders();
    void deleteRow(StoredObject& object);
    Value keyOf(const ObjectID& id) const;

    ObjectContext& context_;
    ObjectContext::ObjectList inserted_;
    ObjectContext::ObjectList updated_;
    ObjectContext::ObjectList deleted_;
    RowIDs rowIDs_;
};

}  // namespace Quillbox
