/*
 * Registers the default list of pasteboard types to skip, and builds the set of type names from
 * that setting once per process.
 */
#include "app/capture/TypesToAvoidReading.h"

#include "app/model/PasteboardTypes.h"
#include "platform/UserDefaults.h"

namespace Quillbox {

void registerTypesToAvoidReadingDefaults(UserDefaults& defaults) {
    PropertyListValue::Array types;
    for (auto type : PasteboardType::kTypesToAvoidReadingByDefault) {
        types.emplace_back(std::string(type));
    }
    defaults.registerDefaults({{kTypesToIgnoreInNSPasteboardItemKey, std::move(types)}});
}

const PasteboardTypeSet& dataTypesToAvoidReading(const UserDefaults& defaults) {
    // This is initialised on the first call only, so a later call with other defaults still gets
    // the first call's set.
    static const PasteboardTypeSet types = [&] {
        PasteboardTypeSet set;
        for (const auto& value : defaults.arrayForKey(kTypesToIgnoreInNSPasteboardItemKey)
                                     .value_or(PropertyListValue::Array{})) {
            if (const auto* type = value.getIf<std::string>()) {
                set.insert(*type);
            }
        }
        return set;
    }();
    return types;
}

}  // namespace Quillbox
