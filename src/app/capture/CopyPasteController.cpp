/*
 * Implements the core controller. setup opens the SQLite store, upgrades its data and starts the
 * background clean-up. It then runs any requested launch-time deletion and finds or makes a user
 * list, and only after that creates the polling clipboard and the history controller and binds
 * them to the user defaults. The history controller calls the observer methods below for each
 * capture: they play the sound, name, star and select the clipping, and trim the unstarred
 * history. Every batch deletion first saves the main context. Every change of a sort value goes
 * willChangeSortValues, change, save, then moveOutOfOrderContents.
 */
#include "app/capture/CopyPasteController.h"

#include <sys/stat.h>
#include <filesystem>

#include "app/capture/StarOrangeImage.h"
#include "app/capture/TypesToAvoidReading.h"
#include "app/lists/ClippingSortDescriptors.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardDBCleanup.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PresentationType.h"
#include "app/model/RichTextDecoding.h"
#include "app/model/StoreDataUpgrade.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Keys into the user defaults. The two Stop keys are followed through bindings; the others are
// read at the moment the code needs them, so a changed setting counts from its next read.
constexpr char kNumberUnstarredItemsToKeep[] = "NumberUnstarredItemsToKeep";
constexpr char kAutoDeleteUnstarredClippingsAtExit[] = "AutoDeleteUnstarredClippingsAtExit";
constexpr char kDeleteRecentlyCreatedAtLaunch[] = "DeleteRecentlyCreatedAtLaunch";
constexpr char kRejectDuplicates[] = "RejectDuplicates";
constexpr char kUpdateClippingDatesWhenDuplicateRejected[] =
    "UpdateClippingDatesWhenDuplicateRejected";
constexpr char kPlayCopySound[] = "PlayCopySound";
constexpr char kAppSpecificClippingDataTypes[] = "AppSpecificClippingDataTypes";
constexpr char kStopRecordingNewClippings[] = "StopRecordingNewClippings";
constexpr char kStopAutomaticTransformationOnClipboard[] = "StopAutomaticTransformationOnClipboard";

constexpr char kCopySoundName[] = "StaplePaper";
constexpr double kCopySoundVolume = 0.2;
// The rank the manual order gives clippings that were never moved by hand.
constexpr std::int64_t kDefaultRankInList = 0;
// The manual order.
constexpr int kManualSortTag = 5;
// A new clipping whose last-use date falls more than 0 and at most this many seconds after the
// current clipboard objects were refreshed may count as a duplicate of the front one (see
// duplicateOf).
constexpr double kDuplicateWindowSeconds = 1.0;

using Dictionary = PropertyListValue::Dictionary;
using Array = PropertyListValue::Array;

// Turns a list of literals into a property-list array of strings.
PropertyListValue names(std::initializer_list<const char*> list) {
    Array array;
    for (const char* name : list) {
        array.emplace_back(std::string(name));
    }
    return array;
}

// Built-in table from a pasteboard type to an app name, a list of names, or a dictionary from
// markers to names; entries from the user defaults replace these type by type
// (appSpecificClippingDataTypes).
Dictionary builtInAppSpecificTypes() {
    const Dictionary emptyMeansTextExpander{{"___empty___", std::string("TextExpander")}};
    return {
        {"com.teamviewer.TVClipboard", std::string("TeamViewer")},
        {"com.smileonmymac.textexpander.transient", emptyMeansTextExpander},
        {"org.nspasteboard.TransientType", emptyMeansTextExpander},
        {"com.agilebits.onepassword", names({"1Password", "pwSafe"})},
        {"com.typeit4me.clipping", Dictionary{{"___empty___", std::string("TypeIt4Me")}}},
        {"dyn.ah62d4rv4gu8za2pxsvw0e55bsmwca35fr3w1e2pyr73ca7d3sbwu",
         Dictionary{{"Typinator", std::string("Typinator")}, {"PopChar", std::string("PopChar")}}},
        {"com.quillbox.clipping", std::string("Quillbox")},
    };
}

// A name, or non-empty names, or none when the value holds neither.
std::optional<PropertyListValue> validNames(const PropertyListValue& value) {
    // A string is kept only when non-empty. An array keeps only its non-empty strings, so ["",
    // "A", 3] becomes ["A"] and ["", 3] becomes none. Any other kind of value gives none.
    if (const auto* name = value.getIf<std::string>()) {
        return name->empty() ? std::nullopt : std::optional(value);
    }
    const auto* array = value.getIf<Array>();
    if (!array) {
        return std::nullopt;
    }
    Array valid;
    for (const auto& element : *array) {
        if (const auto* name = element.getIf<std::string>(); name && !name->empty()) {
            valid.push_back(element);
        }
    }
    return valid.empty() ? std::nullopt : std::optional<PropertyListValue>(valid);
}

// A table value as the table may hold it: names, or markers to names; none when nothing is left.
std::optional<PropertyListValue> validTableValue(const PropertyListValue& value) {
    // Each marker must be non-empty and map to valid names. A marker mapping to a dictionary is
    // dropped, because validNames accepts no dictionaries.
    const auto* markers = value.getIf<Dictionary>();
    if (!markers) {
        return validNames(value);
    }
    Dictionary valid;
    for (const auto& [marker, names] : *markers) {
        if (auto kept = validNames(names); kept && !marker.empty()) {
            valid.emplace(marker, std::move(*kept));
        }
    }
    return valid.empty() ? std::nullopt : std::optional<PropertyListValue>(valid);
}

// With a null list this matches clippings filed in no list, the unstarred ones.
Predicate inList(const std::shared_ptr<PasteboardContentsList>& list) {
    return Key("list") == list;
}

}  // namespace

// env_ is declared first and so initialized first, which lets the title loader read it;
// nameSources_ is declared after pageTitles_, so the loader exists when the name sources take it.
CopyPasteController::CopyPasteController(Environment environment)
    : env_(std::move(environment)),
      pageTitles_(env_.defaults, env_.http),
      nameSources_{env_.defaults, pageTitles_, decodeRichText} {}

CopyPasteController::~CopyPasteController() {
    // finish clears observing_ after removing the observer, so a controller that was finished is
    // not removed twice.
    if (queue_ && observing_) {
        queue_->removeObserver(this);
    }
    // The store is closed when the controller is gone: the clean-up must not still hold it.
    if (cleanupContext_) {
        // An empty block run synchronously returns only after the blocks queued before it on the
        // clean-up context have run.
        cleanupContext_->performAndWait([] {});
    }
}

Date CopyPasteController::now() const {
    // Every date this controller stamps comes from the run loop's clock.
    return dateFromSecondsSince1970(env_.runLoop.clock().now());
}

bool CopyPasteController::mayCopySampleCoreDataToURL(const std::string& storePath) {
    const auto folder = std::filesystem::path(storePath).parent_path();
    std::error_code error;
    // A path without a parent folder, or a folder that already exists, is left alone.
    if (folder.empty() || std::filesystem::exists(folder, error)) {
        return false;
    }
    // The mode is set only when the folder was just made, and only on the last folder of the path;
    // existing folders keep their modes.
    if (std::filesystem::create_directories(folder, error)) {
        ::chmod(folder.c_str(), 0700);
    }
    return false;
}

bool CopyPasteController::setup() {
    // The folder must exist before the store file can be created in it.
    mayCopySampleCoreDataToURL(env_.storePath);
    coreData_ = CoreDataForMac::createAtURL(env_.storePath, CoreData::StoreType::SQLite,
                                            pasteboardModel(), env_.runLoop, env_.alerts, nullptr,
                                            env_.exit, &env_.notifications);
    if (!coreData_) {
        return false;
    }
    auto& context = *coreData_->managedObjectContext();
    // Runs before the clean-up, the launch-time deletion and the list lookup, so those all see
    // upgraded data.
    upgradeStoreDataInMOC(context, kDefaultRankInList);
    try {
        // The clean-up's context is kept so that the destructor can wait for it. If the clean-up
        // fails to start, setup only warns and carries on.
        cleanupContext_ = PasteboardDBCleanup::mayCleanUpDBWithCoordinator(
            coreData_->persistentStoreCoordinator(),
            [reports = env_.reportsCleanUp](const std::string& line) {
                // The flag is copied into the callback, so the callback does not reach back into
                // the controller.
                if (reports) {
                    printWarning("store clean-up:" + line);
                }
            });
    } catch (const Tern::Error& error) {
        printWarning("The store's clean-up did not start: " + error.message());
    }
    // Runs before the clipboard and the history controller exist, so nothing being deleted is on
    // show or being read.
    mayDeleteMostRecentlyCreatedItemsInMOC(context);
    ensureUserList(context);
    // The defaults are registered before dataTypesToAvoidReading reads them for the clipboard.
    registerTypesToAvoidReadingDefaults(env_.defaults);
    clipboard_ = std::make_unique<Tern::MacClipboard>(env_.pasteboard, kPollInterval, env_.runLoop,
                                                      dataTypesToAvoidReading(env_.defaults));
    clipboard_->monitor().setTicksOnDemand(env_.pasteboardAnnouncesChanges);
    // Must follow the clipboard's creation: syncWithMOC dereferences clipboard_.
    setupQueueWithMOC(context);
    appsController_ =
        std::make_unique<ArrayController>(coreData_->managedObjectContext(), EntityName::kApp);
    // Lists the apps that are not blacklisted, by name, refetched when the context changes.
    appsController_->setFetchPredicate(Key("blacklisted") == false);
    appsController_->setSortDescriptors({{.keyPath = "name", .ascending = true}});
    appsController_->setFollowsContextChanges(true);
    appsController_->fetch();
    return true;
}

void CopyPasteController::ensureUserList(ObjectContext& context) {
    // The oldest list by creation date becomes the default. Only when there is no list at all is
    // one made, bound to Command-1, and saved.
    auto oldest = context.fetch<PasteboardContentsList>(
        {.entityName = EntityName::kList,
         .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}},
         .limit = 1});
    if (!oldest.empty()) {
        defaultList_ = oldest.front();
        return;
    }
    defaultList_ =
        PasteboardContentsList::createWithName(kFirstListName, starOrangeImage(), context, now());
    defaultList_->setKeyEquivalent(std::string(kFirstListKeyEquivalent));
    defaultList_->setKeyEquivalentModifierMask(PasteboardContentsList::kCommandModifierFlag);
    saveMainContext();
}

void CopyPasteController::setupQueueWithMOC(ObjectContext& context) {
    // Every new history controller starts with auto-selection on.
    autoSelects_ = true;
    queue_ = std::make_unique<PasteboardContentsQueue>(context.shared_from_this(), env_.runLoop,
                                                       env_.workspace, env_.notifications);
    auto& runLoop = env_.runLoop;
    queue_->setLoadScheduler(
        [&runLoop](std::function<void()> block) { runLoop.post(std::move(block)); });
    queue_->setSortDescriptors(
        ClippingSortDescriptors(false, {}).forSortTag(kManualSortTag, false));
    // The app-specific table is read only here; later edits to the default take effect the next
    // time this setup runs.
    queue_->setDataTypesToApps(appSpecificClippingDataTypes());
    queueChangeConnection_ = queue_->arrangedObjectsDidChange().connect(
        [this](const ArrangedObjects&, const Change& change) {
            // Only whole-history changes reach the display hook; smaller changes go through
            // actionOnUpdatingContents. The scoped connection disconnects when the controller is
            // destroyed.
            if (change.kind() == Change::Kind::Everything && onQueueChange_) {
                onQueueChange_();
            }
        });
    queue_->addObserver(this);
    observing_ = true;
    // While a starred-copy list is current, a duplicate filed elsewhere is not returned, so the
    // capture is recorded anew. For example, with current list L, an unstarred duplicate (list
    // null) gives null, while one filed in L is returned.
    queue_->setDuplicateOfContents([this](const ContentsPtr& contents) -> ContentsPtr {
        auto duplicate = duplicateOf(contents);
        auto starredList = starredCopy_->currentStarredCopyList();
        if (duplicate && starredList && duplicate->list() != starredList) {
            return nullptr;
        }
        return duplicate;
    });
    // No capture is rejected outright.
    queue_->setRejectsContents([](const ContentsPtr&) { return false; });
    queue_->syncWithMOC(*clipboard_, dataTypesToAvoidReading(env_.defaults));
    recordingBinding_ = UserDefaultsBinding<bool>::negated(
        env_.defaults, kStopRecordingNewClippings,
        [this](bool records) { queue_->setRecordsNewPasteboardContents(records); });
    autoTransformBinding_ = UserDefaultsBinding<bool>::negated(
        env_.defaults, kStopAutomaticTransformationOnClipboard,
        [this](bool can) { queue_->setCanAutoTransformContentsOnPasteboard(can); });
    auto transformer =
        std::make_unique<PasteboardContentsTransformer>(dataTypesToAvoidReading(env_.defaults));
    // The reference stays valid after the move: moving the unique_ptr hands over ownership without
    // moving the transformer itself.
    auto& contentsTransformer = *transformer;
    queue_->setContentsTransformer(std::move(transformer));
    contentsTransformer.bindTransformValuesToUserDefaults(env_.defaults);
}

PasteboardContentsTransformer* CopyPasteController::contentsTransformer() const {
    // Null before setup, or when a transformer of another type was installed.
    return queue_ ? dynamic_cast<PasteboardContentsTransformer*>(&queue_->contentsTransformer())
                  : nullptr;
}

void CopyPasteController::finish() {
    // Before a successful setup there is nothing to undo.
    if (!queue_) {
        return;
    }
    if (env_.defaults.boolForKey(kAutoDeleteUnstarredClippingsAtExit)) {
        // Reading stops first, so no capture lands while, or after, every unstarred clipping is
        // deleted. Starred ones stay.
        queue_->reader().stopReading();
        keepAtMaximum(0);
    }
    // The clipboard is left with the clipping's own form; the settings stay as they are.
    queue_->contentsTransformer().turnOffTransformations();
    recordingBinding_.unbind();
    autoTransformBinding_.unbind();
    queue_->removeObserver(this);
    observing_ = false;
}

// A failed save only warns.
void CopyPasteController::saveMainContext() {
    try {
        coreData_->managedObjectContext()->save();
    } catch (const Tern::Error& error) {
        // The changes stay in the context for the next save.
        printWarning("Could not save the history: " + error.message());
    }
}

// History limits and deletion.

std::int64_t CopyPasteController::numberUnstarredItemsToKeep() const {
    // A stored value of zero or below gives kDefaultNumberUnstarredItemsToKeep, 1000.
    const auto limit = env_.defaults.integerForKey(kNumberUnstarredItemsToKeep);
    return limit > 0 ? limit : kDefaultNumberUnstarredItemsToKeep;
}

void CopyPasteController::setNumberUnstarredItemsToKeep(std::int64_t limit) {
    // A limit of zero or less (from an old setting or another machine) would delete every
    // unstarred clipping; it is no limit the user can choose.
    if (limit < 1) {
        return;
    }
    // Read before writing, so the comparison uses the old effective limit. Going from 1000 to 200
    // trims at once; going from 200 to 500 deletes nothing.
    const auto previous = numberUnstarredItemsToKeep();
    env_.defaults.setInteger(limit, kNumberUnstarredItemsToKeep);
    if (limit < previous) {
        keepAtMaximum(limit);
    }
}

std::optional<std::size_t> CopyPasteController::countInList(
    const std::shared_ptr<PasteboardContentsList>& list) {
    // A failed count gives none instead of throwing.
    try {
        return coreData_->managedObjectContext()->count(
            {.entityName = EntityName::kContents, .predicate = inList(list)});
    } catch (const Tern::Error&) {
        return std::nullopt;
    }
}

// A null list trims the unstarred clippings instead. With a list, a negative maximum becomes
// offset 0, so every clipping of the list goes. Example: 12 clippings and maximum 10 give offset
// 10 in newest-first order, so the 2 oldest are deleted.
void CopyPasteController::keepAtMaximum(std::int64_t maximum,
                                        const std::shared_ptr<PasteboardContentsList>& list) {
    auto& context = *coreData_->managedObjectContext();
    if (!list) {
        keepUnstarredAtMaximum(maximum);
        return;
    }
    // Everything past the newest `maximum`: found by walking the list's date index that far, so
    // the cost follows the limit, not the size of the list.
    const FetchRequest beyondLimit{
        .entityName = EntityName::kContents,
        .predicate = inList(list),
        .sortDescriptors = {{.keyPath = "creationDate", .ascending = false}},
        .offset = static_cast<std::size_t>(std::max<std::int64_t>(maximum, 0))};
    try {
        // One row past the limit is enough to know whether anything must go; when there is none,
        // nothing is saved or deleted.
        auto probe = beyondLimit;
        probe.limit = 1;
        if (context.fetchIDs(probe).empty()) {
            return;
        }
        // A batch deletion needs a context without unsaved changes.
        if (context.hasChanges()) {
            context.save();
        }
        context.deleteObjects(beyondLimit);
    } catch (const Tern::Error& error) {
        // Enforced again after the next capture.
        printWarning("Could not trim the history: " + error.message());
    }
}

// Example: 1005 stored unstarred clippings and a limit of 1000 give a surplus of 5, and the 5
// oldest by creation date are deleted. A negative maximum counts as 0, so every one goes.
void CopyPasteController::keepUnstarredAtMaximum(std::int64_t maximum) {
    auto& context = *coreData_->managedObjectContext();
    try {
        // The store's count is of saved clippings, and a batch deletion needs a context without
        // unsaved changes anyway.
        if (context.hasChanges()) {
            context.save();
        }
        const auto surplus = context.storedAbsentCount(EntityName::kContents, "list") -
                             std::max<std::int64_t>(maximum, 0);
        if (surplus <= 0) {
            return;
        }
        // The oldest of them, from the start of the unstarred clippings' date index: the cost
        // follows the surplus, neither the limit nor the history.
        context.deleteObjects({.entityName = EntityName::kContents,
                               .predicate = inList(nullptr),
                               .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}},
                               .limit = static_cast<std::size_t>(surplus)});
    } catch (const Tern::Error& error) {
        // Enforced again after the next capture.
        printWarning("Could not trim the history: " + error.message());
    }
}

void CopyPasteController::deletePasteboardContents(
    const std::shared_ptr<PasteboardContents>& contents) {
    // A shortcut is released only when a registry is set and the clipping has one.
    if (shortcuts_ && contents->shortcut()) {
        shortcuts_->releaseShortcutOf(*contents);
    }
    // A clipping already out of any context is left alone.
    if (auto context = contents->context()) {
        context->deleteObject(contents);
    }
}

std::size_t CopyPasteController::deleteContentsMatching(const Predicate& predicate) {
    auto& context = *coreData_->managedObjectContext();
    // A batch deletion needs a context without unsaved changes.
    if (context.hasChanges()) {
        context.save();
    }
    // Shortcuts are released before the batch deletion.
    if (shortcuts_) {
        // Few clippings have a shortcut, and the shortcut index finds them.
        for (const auto& contents :
             context.fetch<PasteboardContents>({.entityName = EntityName::kContents,
             .predicate = predicate && Key("shortcut") != Value()})) {
            shortcuts_->releaseShortcutOf(*contents);
        }
    }
    const auto deleted =
        context.deleteObjects({.entityName = EntityName::kContents, .predicate = predicate});
    // One use is counted per call, whatever the number deleted, even none.
    usage_->incrementUsageCountBy(1, false);
    return deleted;
}

void CopyPasteController::deletePasteboardContentsAtIndexSet(const IndexSet& indexes) {
    // All of them first: each deletion moves the indexes after it.
    std::vector<std::shared_ptr<PasteboardContents>> doomed;
    // Indexes past the end are skipped: {2, 5} in a four-row history deletes only row 2. One save
    // and one counted use cover all of them.
    for (auto index : indexes) {
        if (index < queue_->count()) {
            doomed.push_back(std::static_pointer_cast<PasteboardContents>(queue_->objectAt(index)));
        }
    }
    for (const auto& contents : doomed) {
        deletePasteboardContents(contents);
    }
    saveMainContext();
    usage_->incrementUsageCountBy(1, false);
}

void CopyPasteController::mayDeleteMostRecentlyCreatedItemsInMOC(ObjectContext& context) {
    const auto count = env_.defaults.integerForKey(kDeleteRecentlyCreatedAtLaunch);
    // Zero or below means no launch-time deletion was asked for.
    if (count < 1) {
        return;
    }
    // Removed first: a crash during the deletion must not delete more at the next launch.
    env_.defaults.removeObjectForKey(kDeleteRecentlyCreatedAtLaunch);
    for (const auto& contents :
         PasteboardContents::mostRecentlyCreated(true, context, static_cast<std::size_t>(count))) {
        // Deleted one by one so that each shortcut is released.
        deletePasteboardContents(contents);
    }
    try {
        context.save();
    } catch (const Tern::Error& error) {
        printWarning("Could not save the history: " + error.message());
    }
}

// Capture.

std::shared_ptr<PasteboardContents> CopyPasteController::duplicateOf(
    const std::shared_ptr<PasteboardContents>& p) {
    // With duplicates rejected, the newest stored duplicate wins outright.
    if (env_.defaults.boolForKey(kRejectDuplicates)) {
        if (auto duplicate = p->mostRecentlyCreatedDuplicate()) {
            return duplicate;
        }
    }
    std::shared_ptr<PasteboardContents> r;
    const auto& current = queue_->storedCurrentPasteboardObjects();
    // Only the front current-clipboard object counts here, and only when it is stored, valid and
    // not the new clipping itself.
    if (!current.empty() && current.front().isStored() && current.front().contents != p &&
        current.front().contents->isValid()) {
        r = current.front().contents;
        const auto created = p->lastUseDate();
        // No last-use date, or one at or before the refresh, gives elapsed 0 or less, which skips
        // the window test. A refresh at 100.0 and a clipping at 100.4 give 0.4: a duplicate when
        // the contents or plain text match. At 101.5, only the subset test can match.
        const double elapsed =
            created ? secondsSince1970(*created) - queue_->currentPasteboardObjectsRefreshDate()
                    : 0;
        if (elapsed > 0 && elapsed <= kDuplicateWindowSeconds &&
            p->hasSameContentsOrPlainTextAs(*r)) {
            return r;
        }
        if (p->isApproxSubsetOfContents(*r)) {
            return r;
        }
    }
    // The newest stored clipping other than the new one is tested only when it is not the front
    // object already tried above.
    auto newest = PasteboardContents::mostRecentlyCreatedInMOC(*p->context(), p);
    if (newest && newest != r && p->isApproxSubsetOfContents(*newest)) {
        return newest;
    }
    return nullptr;
}

PropertyListValue::Dictionary CopyPasteController::appSpecificClippingDataTypes() const {
    auto table = builtInAppSpecificTypes();
    // Only valid user entries with a non-empty type replace or add entries. An invalid value for a
    // built-in type, such as an empty name, leaves the built-in entry in place.
    if (auto own = env_.defaults.dictionaryForKey(kAppSpecificClippingDataTypes)) {
        for (const auto& [type, value] : *own) {
            if (auto valid = validTableValue(value); valid && !type.empty()) {
                table.insert_or_assign(type, std::move(*valid));
            }
        }
    }
    return table;
}

bool CopyPasteController::isTextBasedContents(PasteboardContents& contents) {
    auto wrapper = contents.itemsWrapper();
    // A clipping whose items cannot be read is not text-based.
    if (!wrapper) {
        return false;
    }
    const auto type = presentationTypeOfKinds(wrapper->kinds());
    return type == PresentationType::Text || type == PresentationType::Link;
}

void CopyPasteController::mayPlayCopySound() {
    if (env_.defaults.boolForKey(kPlayCopySound)) {
        env_.sounds.play(kCopySoundName, kCopySoundVolume);
    }
}

void CopyPasteController::selectObjectsInOrOutsideQueue(const StoredObject::ObjectList& objects) {
    queue_->setSelectedObjects(objects);
    for (const auto& object : objects) {
        // Each selected clipping is also remembered by the history's selection memory.
        queue_->addToSelectionMemory(std::static_pointer_cast<PasteboardContents>(object));
    }
}

bool CopyPasteController::assignContents(const ContentsPtr& contents,
                                         const std::shared_ptr<PasteboardContentsList>& list) {
    contents->setList(list);
    return true;
}

bool CopyPasteController::switchContents(const std::vector<ContentsPtr>& contents,
                                         const std::shared_ptr<PasteboardContentsList>& list) {
    std::vector<ContentsPtr> filed;
    StoredObject::ObjectList leaving;
    // Called before the lists change, so the rows are found where they were.
    queue_->willChangeSortValues(StoredObject::ObjectList(contents.begin(), contents.end()));
    for (const auto& clipping : contents) {
        if (!assignContents(clipping, list)) {
            break;
        }
        filed.push_back(clipping);
        if (!queue_->showsContents(*clipping)) {
            leaving.push_back(clipping);
        }
    }
    queue_->removeObjects(leaving);
    saveMainContext();
    // When any clipping left the history, the rows stay where they are.
    if (leaving.empty()) {
        moveOutOfOrderContents(filed, {"list.name"});
    }
    if (filed.empty()) {
        return false;
    }
    usage_->incrementUsageCountBy(3, false);
    return true;
}

void CopyPasteController::updateUseStatisticsOfPastedContents(
    const std::vector<ContentsPtr>& pasted) {
    // Every clipping pasted together gets the same date.
    const auto date = now();
    queue_->willChangeSortValues(StoredObject::ObjectList(pasted.begin(), pasted.end()));
    for (const auto& clipping : pasted) {
        clipping->setLastUseDate(date);
        clipping->setUseCount(clipping->useCount() + 1);
    }
    saveMainContext();
    moveOutOfOrderContents(pasted, {"useCount", "lastUseDate"});
}

void CopyPasteController::moveOutOfOrderContents(const std::vector<ContentsPtr>& contents,
                                                 const std::vector<std::string>& keys) {
    // Without a row sorter the whole history is rearranged, whatever the keys.
    if (!rowSorter_) {
        queue_->rearrangeObjects();
        return;
    }
    if (!rowSorter_->sortsAnyOfContentsKeys(keys)) {
        return;
    }
    StoredObject::ObjectList shown;
    for (const auto& clipping : contents) {
        // Deleted and hidden clippings are skipped; when none is left, the sorter is not called.
        if (!clipping->isDeleted() && queue_->showsContents(*clipping)) {
            shown.push_back(clipping);
        }
    }
    if (!shown.empty()) {
        rowSorter_->moveOutOfOrderObjects(shown);
    }
}

void CopyPasteController::actionBeforeAddingContentsFromPasteboard(const ContentsPtr& contents) {
    mayPlayCopySound();
    // When a name is derived, the change goes through actionOnUpdatingContents, so the display
    // refreshes if the clipping is shown.
    contents->mayDeriveNameAndDo(
        nameSources_, [this](const ContentsPtr& named) { actionOnUpdatingContents(named); });
    starredCopy_->markAsStarredCopyIfEnabled(contents);
}

void CopyPasteController::actionAfterAddingContentsFromPasteboard(const ContentsPtr& contents) {
    if (autoSelects_) {
        selectObjectsInOrOutsideQueue({contents});
    }
    // Only unstarred captures trim the history, to the current limit, one capture at a time.
    if (!contents->list()) {
        keepAtMaximum(numberUnstarredItemsToKeep());
    }
}

void CopyPasteController::actionOnUpdatingContents(const ContentsPtr& contents) {
    // Hidden clippings do not wake the display hook.
    if (onQueueChange_ && queue_->showsContents(*contents)) {
        onQueueChange_();
    }
}

void CopyPasteController::actionOnDuplicatedContents(const ContentsPtr& contents) {
    // The sound plays for every duplicate. The dates are renewed only when both settings are on,
    // in the order willChangeSortValues, change, save, move.
    mayPlayCopySound();
    if (env_.defaults.boolForKey(kRejectDuplicates) &&
        env_.defaults.boolForKey(kUpdateClippingDatesWhenDuplicateRejected)) {
        const auto date = now();
        queue_->willChangeSortValues({contents});
        contents->setLastUseDate(date);
        contents->setCreationDate(date);
        saveMainContext();
        moveOutOfOrderContents({contents}, {"lastUseDate", "creationDate"});
    }
    if (autoSelects_) {
        selectObjectsInOrOutsideQueue({contents});
    }
}

}  // namespace Quillbox
