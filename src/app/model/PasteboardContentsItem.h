// PasteboardContentsItem: one stored pasteboard item of a clipping: its types with their raw data,
// in the order the pasteboard listed them, stored as one encoded value (TypesAndDataEncoding.h)
// that stays on disk until the item is read. The content rules themselves are ItemContents.h; this
// class feeds them the stored pairs.
//
// The decoded pairs are cached until the item turns into a fault, so that the several reads of one
// capture decode the data once. An item belongs to exactly one items wrapper.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/ItemContents.h"
#include "platform/PasteboardItem.h"
#include "store/ObjectContext.h"

namespace Tern {
class Text;
}

namespace Quillbox {

// Pasteboard types that are never stored (password managers' markers, private types).
using PasteboardTypeSet = std::set<std::string, std::less<>>;

// The types to avoid reading that the settings register by default. Creation uses them unless the
// caller passes its own set (the user's setting), so that no caller stores them by omission.
const PasteboardTypeSet& defaultTypesToAvoidReading();

class PasteboardContentsItem : public StoredObject {
  public:
    using StoredObject::StoredObject;
    using Pairs = std::vector<PasteboardContentsItemTypeAndData>;

    // Inserts an item holding the types and data of `item` (setTypesAndDataFromItem).
    static std::shared_ptr<PasteboardContentsItem> createWithItem(
        const PasteboardItem& item, ObjectContext& context,
        const PasteboardTypeSet& typesToAvoid = defaultTypesToAvoidReading());

    // The pairs, in pasteboard order. Stored data that does not decode reads as no pairs (with a
    // warning); it is left as it is on disk.
    const Pairs& typesAndData();
    void setTypesAndData(const Pairs& pairs);
    // One pair per type of `item`, in the item's order, except `typesToAvoid`. Reads the data of
    // every kept type; absent data is kept as empty data.
    void setTypesAndDataFromItem(const PasteboardItem& item, const PasteboardTypeSet& typesToAvoid =
                                                                 defaultTypesToAvoidReading());

    // The representations of `text` (TextPasteboardItem.h), as setTypesAndDataFromItem takes them.
    void setTypesAndDataFromObject(const Tern::Text& text);

    std::optional<ByteArray> bookmarkForFileURL();
    void setBookmarkForFileURL(const std::optional<ByteArray>& bookmark);

    // A new pasteboard item with every pair whose type is not in `excludedTypes`.
    PasteboardItem pasteboardItemWithoutTypes(const PasteboardTypeSet& excludedTypes);

    std::size_t readTypeCount() { return typesAndData().size(); }
    bool isTextBasedItem() { return Quillbox::isTextBasedItem(typesAndData()); }

  protected:
    void didTurnIntoFault() override { decoded_.reset(); }

  private:
    std::optional<Pairs> decoded_;
};

}  // namespace Quillbox
