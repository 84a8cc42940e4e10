// PasteboardTransfer: moving content between a pasteboard and the store: one extraction of the
// pasteboard into a new clipping, writing clippings back, copies of pasteboard items with a subset
// of their types, and the test for content that password managers mark as secret.
//
// Secret content carries the type kPasswordManagerHintType with the data "secret". Recognising it
// reads the data of that type alone, so that nothing else of it is ever requested.
//
// Threads: main thread, like the pasteboard and the context.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "store/Date.h"

namespace Quillbox {

class ContentsTransformer;
class Pasteboard;

inline constexpr char kPasswordManagerHintType[] = "x-kde-passwordManagerHint";

// Whether any of the items marks its content as secret.
bool isSecretContent(const std::vector<PasteboardItem>& items);

// A new clipping in `context` recorded at `now`, one item per pasteboard item and one pair per
// type in order, without `typesToAvoid`, whose data is never requested. None when the pasteboard
// has no items.
std::shared_ptr<PasteboardContents> extractContents(const std::vector<PasteboardItem>& items,
                                                    ObjectContext& context, Date now,
                                                    const PasteboardTypeSet& typesToAvoid);

// The items to write for `contents`, in order, each clipping's through `transformer` (or as
// stored without one). Item data that was not loaded before is unloaded again.
std::vector<PasteboardItem> pasteboardItemsOfContents(const PasteboardContents::List& contents,
                                                      ContentsTransformer* transformer);

// A new item with those of the item's types that `accept` accepts, each with its data (empty data
// when the item has none).
PasteboardItem duplicateWithSelectedTypes(const PasteboardItem& item,
                                          const std::function<bool(std::string_view)>& accept);
// The same with the types that are not in `types`.
PasteboardItem duplicateWithoutTypes(const PasteboardItem& item, const PasteboardTypeSet& types);

}  // namespace Quillbox
