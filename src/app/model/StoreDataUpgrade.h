// The one-time and every-launch upgrades of stored data, run on the main context right after the
// store opens and before anything reads the history:
//   1. clippings without a last-use date get their creation date;
//   2. clippings without a rank get the manual order's default rank;
//   3. applications that are neither excluded nor the source of a clipping are deleted;
//   4. clippings with an icon but no file URL get their kinds recomputed;
//   5. once per store (guarded by a marker wrapper): link clippings get their string recomputed,
//      so that page names are searchable;
// and then the context is saved when anything changed. A failed save is reported and left to the
// next save of the context.
#pragma once

#include <cstdint>

#include "app/model/RichTextDecoder.h"

namespace Quillbox {

class ObjectContext;

void upgradeStoreDataInMOC(ObjectContext& context, std::int64_t defaultRankInList,
                           const RichTextDecoder& decoder = {});

// Step 5 alone.
void refreshStringsOfLinkEmbeddedContentsIfNeeded(ObjectContext& context,
                                                  const RichTextDecoder& decoder = {});

}  // namespace Quillbox
