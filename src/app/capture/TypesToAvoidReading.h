// The pasteboard types that are never read nor stored, from the setting
// "TypesToIgnoreInNSPasteboardItem" (an array of type names). Its default names the office
// applications' links back to their documents. The set is read once per process, at its first use,
// so a change of the setting takes effect at the next launch.
#pragma once

#include "app/model/PasteboardContentsItem.h"

namespace Quillbox {

class UserDefaults;

inline constexpr char kTypesToIgnoreInNSPasteboardItemKey[] = "TypesToIgnoreInNSPasteboardItem";

// Registers the default of the setting.
void registerTypesToAvoidReadingDefaults(UserDefaults& defaults);

// The set, read from `defaults` on the first call of the process and the same from then on.
// Entries that are not strings are ignored.
const PasteboardTypeSet& dataTypesToAvoidReading(const UserDefaults& defaults);

}  // namespace Quillbox
