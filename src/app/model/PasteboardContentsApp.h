// PasteboardContentsApp: an application clippings were copied from, found by its bundle identifier
// (on Linux its desktop-file ID or window class). The user can exclude (blacklist) an application,
// so that nothing copied from it is recorded; an application that is not excluded exists only as
// long as it has clippings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunningApplication.h"
#include "store/ObjectContext.h"

namespace Quillbox {

class PasteboardContents;

class PasteboardContentsApp : public StoredObject {
  public:
    using StoredObject::StoredObject;

    // `icon` is PNG data (empty for none).
    static std::shared_ptr<PasteboardContentsApp> createWithName(const std::string& name,
                                                                 const std::string& bundleID,
                                                                 const ByteArray& icon,
                                                                 ObjectContext& context);
    // The stored application with the running application's bundle identifier, else a new one
    // made from it. An application without an identifier cannot be told apart from others by it,
    // so it always gets a new record rather than another application's.
    static std::shared_ptr<PasteboardContentsApp> findOrCreateApplication(
        const RunningApplication& application, ObjectContext& context);

    // Queries; none when there is no match or the fetch fails. An empty bundle identifier matches
    // nothing.
    static std::shared_ptr<PasteboardContentsApp> applicationNamed(const std::string& name,
                                                                   ObjectContext& context);
    static std::shared_ptr<PasteboardContentsApp> applicationWithBundleID(
        const std::string& bundleID, ObjectContext& context);

    std::string name();
    void setName(const std::string& name) { setValue("name", name); }
    std::string bundleID();
    void setBundleID(const std::string& bundleID);
    ByteArray icon();
    void setIcon(const ByteArray& icon) { setValue("icon", icon); }
    bool blacklisted() { return value("blacklisted").asBool(); }
    void setBlacklisted(bool blacklisted) { setValue("blacklisted", blacklisted); }

    std::vector<std::shared_ptr<PasteboardContents>> entries();
};

}  // namespace Quillbox
