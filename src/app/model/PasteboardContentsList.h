// PasteboardContentsList: a user list: a named, ordered collection of clippings; filing a clipping
// in one is starring it. Deleting a list deletes its clippings; unstarring a clipping only takes it
// out of its list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ByteArray.h"
#include "store/Date.h"
#include "store/ObjectContext.h"

namespace Quillbox {

class PasteboardContents;

class PasteboardContentsList : public StoredObject {
  public:
    using StoredObject::StoredObject;

    // The Command flag of keyEquivalentModifierMask.
    static constexpr std::int64_t kCommandModifierFlag = 0x100000;

    // A list created at `now` with the name and icon (PNG data, empty for none).
    static std::shared_ptr<PasteboardContentsList> createWithName(const std::string& name,
                                                                  const ByteArray& icon,
                                                                  ObjectContext& context, Date now);

    std::string name();
    void setName(const std::string& name) { setValue("name", name); }
    ByteArray icon();
    void setIcon(const ByteArray& icon) { setValue("icon", icon); }
    std::optional<Date> creationDate();
    void setCreationDate(Date date) { setValue("creationDate", date); }
    std::optional<std::string> keyEquivalent();
    void setKeyEquivalent(const std::optional<std::string>& key);
    std::int64_t keyEquivalentModifierMask() {
        return value("keyEquivalentModifierMask").asInt64();
    }
    void setKeyEquivalentModifierMask(std::int64_t mask) {
        setValue("keyEquivalentModifierMask", mask);
    }

    // The clippings filed in the list, in the list's order.
    std::vector<std::shared_ptr<PasteboardContents>> entries();
};

}  // namespace Quillbox
