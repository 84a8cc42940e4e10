// PasteboardContentsApp: an application clippings were copied from, found by its bundle identifier
// (on Linux its desktop-file ID or window class). The user can exclude (blacklist) an application,
// so that nothing copied from it is recorded; an application that is not excluded exists only as
// long as it has clippings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopEntry.h"
#include "platform/RunningApplication.h"
#include "store/ObjectContext.h"

namespace Quillbox {

class PasteboardContents;

class PasteboardContentsApp : public StoredObject {
  public:
    using StoredObject::StoredObject;

    // `icon` is PNG data (empty for none); it is stored scaled to fit within 20 × 20 pixels
    // (iconScaledToFit), and data that is no PNG is stored as no icon.
    static std::shared_ptr<PasteboardContentsApp> createWithName(const std::string& name,
                                                                 const std::string& bundleID,
                                                                 const ByteArray& icon,
                                                                 ObjectContext& context);
    // The stored application with the running application's bundle identifier, else a new one
    // made from it. An application without an identifier cannot be told apart from others by it,
    // so it always gets a new record rather than another application's.
    static std::shared_ptr<PasteboardContentsApp> findOrCreateApplication(
        const RunningApplication& application, ObjectContext& context);
    // The same for an application the user picked by its desktop entry file: the stored
    // application with the entry's bundle identifier (DesktopEntry::bundleIdentifier), else a new
    // one named by the entry's Name, else its GenericName (both matched to `locale`), else the
    // file name without its extension. Throws Tern::Error when the file is not a readable desktop
    // entry. The icon is the caller's to give: the entry only names one in the icon theme, and
    // finding that image belongs to the desktop layer, not here.
    static std::shared_ptr<PasteboardContentsApp> findOrCreateApplicationAtURL(
        const std::string& desktopFilePath, ObjectContext& context, const ByteArray& icon = {},
        const std::string& locale = DesktopEntry::messagesLocale());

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

    // Loads every clipping of the application: never on a path that runs per copy or deletion.
    std::vector<std::shared_ptr<PasteboardContents>> entries();
    // Whether a clipping other than `excluded` comes from the application, unsaved changes
    // included: one indexed probe, without loading `entries`. A failed fetch answers yes, so that
    // an application is never deleted on a guess.
    bool hasEntriesOtherThan(const PasteboardContents* excluded);
};

}  // namespace Quillbox
