// The clipping store's model, "Pasteboard": the five stored entities of the history (clippings,
// their items wrappers and items, source applications and user lists) with their attributes,
// relationships, delete rules and the indexes that keep the history's queries fast.
//
// Entity and attribute names are part of stored queries, settings and sync payloads: never rename
// them. Raise kPasteboardModelVersion with every change of the model; the store migrates older
// stores when it opens them and refuses newer ones. Version 2 added the search index over the
// folded texts and the sort orders' columns and indexes; version 3 limits the user lists' sort
// indexes to the clippings that are in a list; version 4 keeps a count of the unstarred clippings
// (counted once when a store is upgraded).
#pragma once

#include <cstdint>
#include <memory>

#include "store/Model.h"

namespace Quillbox {

inline constexpr char kPasteboardModelName[] = "Pasteboard";
inline constexpr std::int64_t kPasteboardModelVersion = 4;

namespace EntityName {
inline constexpr char kContents[] = "PasteboardContents";
inline constexpr char kItemsWrapper[] = "PasteboardContentsItemsWrapper";
inline constexpr char kItem[] = "PasteboardContentsItem";
inline constexpr char kApp[] = "PasteboardContentsApp";
inline constexpr char kList[] = "PasteboardContentsList";
}  // namespace EntityName

// Built once; shared by every store that opens with it.
std::shared_ptr<const Model> pasteboardModel();

}  // namespace Quillbox
