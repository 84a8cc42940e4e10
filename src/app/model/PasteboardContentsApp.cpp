/*
 * Stores and looks up the applications clippings came from. Every lookup goes through
 * firstApplication, which asks for at most one match and turns a failed fetch into no result. The
 * find-or-create functions look the bundle identifier up first and insert a record through
 * createWithName only when nothing matches. Getters accept an absent value or one of another kind
 * and return empty data then, and hasEntriesOtherThan probes the clippings entity instead of
 * loading the application's entries.
 */
#include "app/model/PasteboardContentsApp.h"

#include "app/model/IconScaling.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

using App = PasteboardContentsApp;

// A limit of one stops the fetch at the first match. A Tern::Error is swallowed and read as no
// match, so the find-or-create callers then insert a new record rather than fail.
std::shared_ptr<App> firstApplication(ObjectContext& context, Predicate predicate) {
    try {
        auto found = context.fetch<App>(
            {.entityName = EntityName::kApp, .predicate = predicate, .limit = 1});
        return found.empty() ? nullptr : found.front();
    } catch (const Tern::Error&) {
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<App> App::createWithName(const std::string& name, const std::string& bundleID,
                                         const ByteArray& icon, ObjectContext& context) {
    auto application = context.insert<App>(EntityName::kApp);
    application->setName(name);
    application->setBundleID(bundleID);
    application->setIcon(iconScaledToFit(icon));
    return application;
}

std::shared_ptr<App> App::findOrCreateApplication(const RunningApplication& application,
                                                  ObjectContext& context) {
    if (auto found = applicationWithBundleID(application.bundleIdentifier, context)) {
        return found;
    }
    return createWithName(application.localizedName, application.bundleIdentifier, application.icon,
                          context);
}

std::shared_ptr<App> App::findOrCreateApplicationAtURL(const std::string& desktopFilePath,
                                                       ObjectContext& context,
                                                       const ByteArray& icon,
                                                       const std::string& locale) {
    // The entry is read and its identifier derived before the lookup, so both happen even when the
    // application is already stored.
    const DesktopEntry entry = DesktopEntry::read(desktopFilePath, locale);
    const std::string bundleID = DesktopEntry::bundleIdentifier(desktopFilePath);
    if (auto found = applicationWithBundleID(bundleID, context)) {
        return found;
    }
    // Fallback example: an entry with empty Name and GenericName at /apps/text-editor.desktop is
    // named text-editor, because stem drops only the last extension.
    std::string name = entry.name();
    if (name.empty()) {
        name = entry.genericName();
    }
    if (name.empty()) {
        name = std::filesystem::path(desktopFilePath).stem().string();
    }
    return createWithName(name, bundleID, icon, context);
}

std::shared_ptr<App> App::applicationNamed(const std::string& name, ObjectContext& context) {
    return firstApplication(context, Key("name") == name);
}

std::shared_ptr<App> App::applicationWithBundleID(const std::string& bundleID,
                                                  ObjectContext& context) {
    // Returning before the fetch matters because setBundleID stores an empty identifier as nil, so
    // two applications without one are never matched to each other.
    if (bundleID.empty()) {
        return nullptr;
    }
    return firstApplication(context, Key("bundleID") == bundleID);
}

std::string App::name() {
    const Value& name = value("name");
    // A missing or non-string value reads as an empty name instead of throwing.
    return name.isString() ? name.asString() : std::string();
}

std::string App::bundleID() {
    const Value& bundleID = value("bundleID");
    return bundleID.isString() ? bundleID.asString() : std::string();
}

void App::setBundleID(const std::string& bundleID) {
    // Stored as nil when unknown, so that no query for an identifier can ever find it.
    setValue("bundleID", bundleID.empty() ? Value() : Value(bundleID));
}

ByteArray App::icon() {
    const Value& icon = value("icon");
    return icon.isBinary() ? icon.asBinary() : ByteArray();
}

std::vector<std::shared_ptr<PasteboardContents>> App::entries() {
    return objectsAs<PasteboardContents>("entries");
}

bool App::hasEntriesOtherThan(const PasteboardContents* excluded) {
    // An object with no context answers no without fetching.
    auto context = this->context();
    if (!context) {
        return false;
    }
    Predicate predicate = Key("application") == shared_from_this();
    if (excluded) {
        // Excluding by object ID keeps a clipping from counting itself, for example the one being
        // deleted.
        predicate = predicate && Key("self") != Value(excluded->objectID());
    }
    try {
        // A fetch stops at its limit where a count would walk every clipping of the application.
        return !context
                    ->fetch({.entityName = EntityName::kContents,
                             .predicate = std::move(predicate),
                             .limit = 1})
                    .empty();
    } catch (const Tern::Error&) {
        return true;
    }
}

}  // namespace Quillbox
