// PasteboardContentsItemsWrapper: a clipping's content: its items in pasteboard order, with the
// values derived from them and stored so that the history can be searched and compared without
// loading item data: the checksum `crc64`, the kind bits `kinds` and the searchable `string`.
// Whenever the items change, kinds are read first, then the string, then the checksum.
//
// A wrapper without items is a marker: a flag of the store (a one-time task has run), found by its
// fixed checksum; it belongs to no clipping and is never synchronised.
//
// The content reads go to the items in order and answer with the first non-empty answer. Rich
// text is read through the given RichTextDecoder; without one an item's text is its plain string.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ItemsWrapperContents.h"
#include "app/model/PasteboardContentsItem.h"

namespace Quillbox {

class PasteboardContents;
class PasteboardContentsTransformer;

// The marker checksums of the store's one-time tasks.
namespace MarkerCRC64 {
inline constexpr std::uint64_t kOrphanedItemsRemoved = 0x99ab81d3cd70e3f0;
inline constexpr std::uint64_t kLinkStringsRefreshed = 0xb340103f2bdd9a3c;
inline constexpr std::uint64_t kPreexistingDataRegisteredForSync = 0xd3d8b6aef71811e6;
// The kinds of icons without a file URL have been recomputed with the current rules.
inline constexpr std::uint64_t kIconKindsRecomputed = 0x6c1e5a0f3b97d248;
}  // namespace MarkerCRC64

class PasteboardContentsItemsWrapper : public StoredObject {
  public:
    using StoredObject::StoredObject;
    using ItemList = std::vector<std::shared_ptr<PasteboardContentsItem>>;

    // Inserts a wrapper with one stored item per pasteboard item, then derives kinds, string and
    // checksum.
    static std::shared_ptr<PasteboardContentsItemsWrapper> createWithItems(
        const std::vector<PasteboardItem>& items, ObjectContext& context,
        const RichTextDecoder& decoder = {},
        const PasteboardTypeSet& typesToAvoid = defaultTypesToAvoidReading());
    // Inserts a wrapper with exactly these values and no items (markers, and sync).
    static std::shared_ptr<PasteboardContentsItemsWrapper> createWithCRC64(
        std::uint64_t crc64, std::uint64_t kinds, const std::optional<std::string>& string,
        ObjectContext& context);
    // The marker wrapper with this checksum, if the store has one.
    static std::shared_ptr<PasteboardContentsItemsWrapper> markerWithCRC64(std::uint64_t crc64,
                                                                           ObjectContext& context);

    ItemList items() { return objectsAs<PasteboardContentsItem>("items"); }
    // Makes `items` the wrapper's items, in this order. Items it held before and holds no longer
    // are deleted: an item without a wrapper is unreachable data.
    void setItems(const ItemList& items);

    std::uint64_t crc64() { return value("crc64").asUnsigned(); }
    void setCRC64(std::uint64_t crc64) { setValue("crc64", crc64); }
    std::uint64_t kinds() { return value("kinds").asUnsigned(); }
    void setKinds(std::uint64_t kinds) { setValue("kinds", kinds); }
    std::optional<std::string> string();
    void setString(const std::optional<std::string>& string);

    // The clipping that holds this wrapper, found by query.
    std::shared_ptr<PasteboardContents> contents();

    // Content reads.
    std::optional<std::string> readString();
    std::optional<std::string> readFileURL();
    // The main page's address of the first item whose first web archive has one.
    std::optional<std::string> readWebURL();
    std::optional<ByteArray> readBookmarkForFileURL();
    std::optional<Tern::AttributedString> readAttributedString(const RichTextDecoder& decoder);
    // The attributed string when it has characters, else the plain string.
    std::optional<Tern::AttributedString> readText(const RichTextDecoder& decoder);
    std::optional<Tern::AttributedString> readLink(const RichTextDecoder& decoder);
    // The pair an image is made from: the first real image, quasi-image (PDF, PICT) or icon.
    std::optional<PasteboardContentsItemTypeAndData> readImage() {
        return firstFilteredImage(false);
    }
    std::optional<PasteboardContentsItemTypeAndData> readQuasiImage() {
        return firstFilteredImage(true);
    }
    std::optional<PasteboardContentsItemTypeAndData> readIcns();

    std::size_t readDataLength();
    // Adds the first pair of each type, across the items, that `distinct` does not have yet.
    void readDistinctTypesAndData(DistinctTypesAndData& distinct);
    std::shared_ptr<PasteboardContentsItem> firstTextBasedItem();

    // Derived values.
    void readKindsAndRefresh(const RichTextDecoder& decoder = {});
    std::uint64_t computeCRC64();
    // The plain text of the content, preceded by the link's own text (a page name) when that
    // differs; none when there is neither.
    void refreshString(const RichTextDecoder& decoder = {});

    // Comparisons.
    bool readIfSameContentsAs(PasteboardContentsItemsWrapper& other);
    bool readIfApproxSubsetOf(PasteboardContentsItemsWrapper& other);
    bool readIfApproxSupersetOfItem(PasteboardContentsItem& item);

    // One new pasteboard item per stored item, with all of its pairs.
    std::vector<PasteboardItem> pasteboardItems();
    // The items to write: each item through `transformer`, or without one with all its pairs.
    std::vector<PasteboardItem> pasteboardItemsByTransformer(
        const PasteboardContentsTransformer* transformer);

    // Gives the first text-based item the representations of `text` (TextPasteboardItem.h), then
    // derives kinds, string and checksum again and saves the context; a failed save leaves the
    // change in the context for the next one. Without a text-based item, nothing changes.
    void replaceTextWithText(const Tern::Text& text);

    // Appends a readable dump: the wrapper's checksum and kinds, then each item and pair.
    void readDetailsIntoString(std::string& details);

    // Turns the loaded items, then the wrapper, back into faults, dropping their data.
    void turnItemsIntoFaults();

  private:
    // The stored pairs of every item, as the content rules take them. Valid until an item changes
    // or turns into a fault.
    std::vector<PasteboardContentsItemPairs> itemPairs();
    std::optional<PasteboardContentsItemTypeAndData> firstFilteredImage(bool quasiImage);
};

}  // namespace Quillbox
