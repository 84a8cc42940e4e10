// The one-time and every-launch upgrades of stored data, run on the main context right after the
// store opens and before anything reads the history:
//   1. clippings without a last-use date get their creation date;
//   2. clippings without a rank get the manual order's default rank;
//   3. applications that are neither excluded nor the source of a clipping are deleted;
//   4. once per store (guarded by a marker wrapper): clippings with an icon but no file URL get
//      their kinds recomputed;
//   5. once per store (guarded by a marker wrapper): link clippings get their string recomputed,
//      so that page names are searchable;
// and then the context is saved when anything changed.
//
// Cost: an ordinary launch is a few index probes (steps 1 and 2 look up the indexes on the two
// attributes, step 3 one probe per application, steps 4 and 5 one marker each), whatever the size
// of the history. Work that does find rows goes a batch at a time, each batch saved, so a first
// upgrade of a large history never holds it in memory. A failed save is reported; its changes stay
// in the context for its next save, the step stops there, and a marker is only set once its step
// went through, so the next launch finishes the job.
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
