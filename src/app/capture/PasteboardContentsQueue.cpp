/*
 * Runs the capture pipeline of the history. A clipboard change (step A) is screened for excluded
 * applications and secret content. The reader's reads then arrive at updateContents (step B) and
 * readerDidStop (step E), and accepted clippings are stored and announced by
 * addContentsFromPasteboard (step D). Alongside this, the queue tracks what counts as being on the
 * clipboard (current_), rewriting the clipboard through the transformer when auto-transform is
 * allowed, and keeps a selection memory that is reapplied whenever the arranged objects change.
 * syncWithMOC sets clipboard_ and the helper, so it must run before clipboard changes are handled.
 */
#include "app/capture/PasteboardContentsQueue.h"

#include <algorithm>

#include "app/capture/MacClipboard.h"
#include "app/capture/PasteboardContentsQueueObserver.h"
#include "app/capture/PasteboardTransfer.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardModel.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/Warning.h"
#include "platform/Workspace.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Marker key that matches data of zero length. Other markers match by substring, and an empty
// marker matches nothing.
constexpr char kEmptyMarker[] = "___empty___";

// Selection indexes as a property-list array of 64-bit integers, in the set's order, for
// notification payloads.
PropertyListValue indexSetValue(const IndexSet& indexes) {
    PropertyListValue::Array array;
    for (auto index : indexes) {
        array.emplace_back(static_cast<std::int64_t>(index));
    }
    return array;
}

// The application names a table value gives: a name, or names, ignoring anything that is not a
// non-empty string (an empty name would match every application).
void addNames(const PropertyListValue& value, std::vector<std::string>& names) {
    if (const auto* name = value.getIf<std::string>()) {
        if (!name->empty()) {
            names.push_back(*name);
        }
    } else if (const auto* array = value.getIf<PropertyListValue::Array>()) {
        for (const auto& element : *array) {
            if (const auto* name = element.getIf<std::string>(); name && !name->empty()) {
                names.push_back(*name);
            }
        }
    }
}

// The names of the table value for a type present with `pair` (none: only the type is known).
std::vector<std::string> namesOfTableValue(
    const PropertyListValue& value, const std::optional<PasteboardContentsItemTypeAndData>& pair) {
    std::vector<std::string> names;
    // A dictionary maps markers to names and needs the data to choose between them. Any other
    // value names applications whatever the data.
    const auto* markers = value.getIf<PropertyListValue::Dictionary>();
    if (!markers) {
        addNames(value, names);
        return names;
    }
    // With no data no marker can be tested, so a type-only lookup of a marker table finds no
    // names.
    if (!pair) {
        return names;
    }
    const auto data = stringViewOf(pair->data());
    // Markers are tried in the dictionary's iteration order, and the first matching marker that
    // yields a non-empty name wins. Example: with "foo" mapped to "" and then "o" mapped to "App",
    // data "foo" matches both, skips the empty name, and answers App.
    for (const auto& [marker, markerNames] : *markers) {
        const bool matches = marker == kEmptyMarker
                                 ? data.empty()
                                 : !marker.empty() && data.find(marker) != std::string_view::npos;
        if (matches) {
            addNames(markerNames, names);
            if (!names.empty()) {
                break;
            }
        }
    }
    return names;
}

void saveIgnoringErrors(ObjectContext& context) {
    // An unchanged context is not saved.
    if (!context.hasChanges()) {
        return;
    }
    try {
        context.save();
    } catch (const Tern::Error& error) {
        // The changes stay in the context for the next save.
        printWarning("Could not save the history: " + error.message());
    }
}

}  // namespace

PasteboardContentsQueue::PasteboardContentsQueue(std::shared_ptr<ObjectContext> context,
                                                 RunLoop& runLoop, Workspace& workspace,
                                                 NotificationCenter& notifications)
    : ArrayController(std::move(context), EntityName::kContents),
      runLoop_(runLoop),
      workspace_(workspace),
      notifications_(notifications),
      reader_(runLoop),
      transformer_(std::make_unique<PasteboardContentsTransformer>()) {
    // Keeps the arranged objects current with clippings inserted or deleted in the context.
    setFollowsContextChanges(true);
}

PasteboardContentsQueue::~PasteboardContentsQueue() {
    // The helper goes first, so its signal connections are cut before the rest of the queue is
    // torn down.
    helper_.reset();
}

void PasteboardContentsQueue::syncWithMOC(Tern::MacClipboard& clipboard,
                                          PasteboardTypeSet typesToAvoid) {
    // Set before the helper connects, since a change signal reaches reactToChangedPasteboard,
    // which dereferences clipboard_.
    clipboard_ = &clipboard;
    helper_ = std::make_unique<PCQHelper>(*this, clipboard, workspace_);
    // Every rearrangement, such as the fetch below, reselects the remembered clippings.
    arrangedConnection_ = arrangedObjectsDidChange().connect(
        [this](const ArrangedObjects&, const Change&) { restoreSelectionFromMemory(); });
    fetch();
    reader_.setupWithPasteboard(clipboard.pasteboard(), *context(), std::move(typesToAvoid));
    installTransformerChangeHandler();
    deletionConnection_ = notifications_.addObserver(
        PasteboardContents::kWillBeDeletedNotification, nullptr,
        [this](const Notification& notification) {
            willDeletePasteboardContents(
                static_cast<const PasteboardContents*>(notification.object));
        });
}

void PasteboardContentsQueue::addObserver(PasteboardContentsQueueObserver* observer) {
    // Adding an observer twice keeps one entry, so it is told once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void PasteboardContentsQueue::removeObserver(PasteboardContentsQueueObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class Call>
void PasteboardContentsQueue::notifyObservers(Call call) {
    // Copied: an observer may remove itself or others while being told.
    const auto observers = observers_;
    for (auto* observer : observers) {
        // An observer removed by an earlier call in this round is skipped, so it is never told
        // after its removal.
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            call(*observer);
        }
    }
}

double PasteboardContentsQueue::now() const {
    return runLoop_.clock().now();
}

// Step A: a change of the clipboard.
void PasteboardContentsQueue::reactToChangedPasteboard() {
    // When records_ is false nothing is read. The change count is remembered, so
    // currentPasteboardObjects does not snapshot this content.
    if (!records_) {
        forgetCurrentPasteboardObjects();
        return;
    }
    // Any one of three screens excludes the copy: an excluded candidate from the last poll,
    // pasteboard types that the type table ties to an excluded running application, or secret
    // content.
    if (anyBlacklistedApps(candidates_) || pasteboardHasTypesOfBlacklistedApps() ||
        isSecretContent(clipboard_->pasteboard().items())) {
        // A sequence still reading the previous copy must not go on to read this content.
        reader_.stopReading();
        forgetCurrentPasteboardObjects();
        notifyObservers([](auto& observer) { observer.actionOnBlacklistedContents(nullptr); });
        return;
    }
    readAndAddContentsFromPasteboard();
}

void PasteboardContentsQueue::readAndAddContentsFromPasteboard() {
    // The callbacks are: each read with new or grown content, the end of reading with whether it
    // was cut short, and a third that forgets the current objects and announces excluded content.
    reader_.readCurrentContents(
        [this](const ContentsPtr& contents) { updateContents(contents); },
        [this](const ContentsPtr& contents, bool cutShort) { readerDidStop(contents, cutShort); },
        [this] {
            forgetCurrentPasteboardObjects();
            notifyObservers([](auto& observer) { observer.actionOnBlacklistedContents(nullptr); });
        });
}

// Step B: new or grown content.
void PasteboardContentsQueue::updateContents(const ContentsPtr& contents) {
    if (!newContents(*contents)) {
        // Stored and announced on an earlier read of this copy: later reads only refresh it.
        notifyObservers([&](auto& observer) { observer.actionOnUpdatingContents(contents); });
        return;
    }
    // The types now carry data, so marker entries of the table can be tested, which the type-only
    // check of step A could not do.
    TypesAndMaybeData types;
    for (auto& [type, pair] : contents->distinctTypesAndData()) {
        types.emplace(type, pair);
    }
    // A non-empty match replaces the candidates taken from the poll; an empty one keeps them.
    if (auto applications = sourceAppsOfTypesAndMaybeData(types); !applications.empty()) {
        candidates_ = std::move(applications);
    }
    // An application already on the clipping decides; otherwise the candidates decide.
    if (blacklisted(*contents)) {
        notifyObservers([&](auto& observer) { observer.actionOnBlacklistedContents(contents); });
        discard(contents, nullptr, true);
        return;
    }
    // The callable is copied before the call, so it stays alive even if it reassigns
    // duplicateOfContents_ while running.
    if (const DuplicateFinder finder = duplicateOfContents_) {
        if (auto duplicate = finder(contents)) {
            notifyObservers(
                [&](auto& observer) { observer.actionOnDuplicatedContents(duplicate); });
            discard(contents, duplicate, false);
            return;
        }
    }
    if (const RejectionTest rejects = rejectsContents_; rejects && rejects(contents)) {
        notifyObservers(
            [&](auto& observer) { observer.actionOnExternallyRejectedContents(contents); });
        discard(contents, nullptr, false);
        return;
    }
    addContentsFromPasteboard(contents);
}

void PasteboardContentsQueue::discard(const ContentsPtr& contents, const ContentsPtr& duplicate,
                                      bool excluded) {
    // Excluded content is neither kept as current nor rewritten. For other discards, the clipboard
    // may first be rewritten with the transformed new clipping. Then the current objects point at
    // the duplicate, or at nothing, without a second write.
    if (excluded) {
        forgetCurrentPasteboardObjects();
    } else {
        if (mayAutoTransform()) {
            setCurrentPasteboardObjects(std::vector<ContentsPtr>{contents}, true);
        }
        setCurrentPasteboardObjects(
            duplicate ? std::vector<ContentsPtr>{duplicate} : std::vector<ContentsPtr>{}, false);
    }
    // A clipping that is already deleted is not deleted again.
    if (!contents->isDeleted()) {
        context()->deleteObject(contents);
    }
    // Stops further reads of this copy, so no later updateContents sees it.
    reader_.stopReading();
}

// Step D.
void PasteboardContentsQueue::addContentsFromPasteboard(const ContentsPtr& contents) {
    addContentsFromPasteboard(std::vector<ContentsPtr>{contents});
}

void PasteboardContentsQueue::addContentsFromPasteboard(const std::vector<ContentsPtr>& batch) {
    if (batch.empty()) {
        return;
    }
    for (const auto& contents : batch) {
        // Every clipping of the batch gets the same pick from the candidates, found or created in
        // the store.
        if (auto candidate = pickSourceAppFromCandidates()) {
            auto application =
                PasteboardContentsApp::findOrCreateApplication(*candidate, *context());
            contents->setApplication(application);
            notifyObservers(
                [&](auto& observer) { observer.actionBeforeAddingApplication(application); });
        }
        notifyObservers(
            [&](auto& observer) { observer.actionBeforeAddingContentsFromPasteboard(contents); });
    }
    // Only the last clipping of the batch counts as current, and the clipboard is not rewritten.
    setCurrentPasteboardObjects(std::vector<ContentsPtr>{batch.back()}, false);
    // One save covers the whole batch, between the before-adding and after-adding observer calls.
    saveIgnoringErrors(*context());
    for (const auto& contents : batch) {
        // The history limit applied after an earlier one may have taken a later one already.
        if (contents->isDeleted() || !contents->context()) {
            continue;
        }
        notifyObservers(
            [&](auto& observer) { observer.actionAfterAddingContentsFromPasteboard(contents); });
    }
}

// Step E.
void PasteboardContentsQueue::readerDidStop(const ContentsPtr& contents, bool cutShort) {
    const bool alive = contents && !contents->isDeleted() && contents->context();
    // Auto-transform rewrites the clipboard only after a complete read, never with a clipping that
    // was cut short.
    if (!cutShort && alive && mayAutoTransform()) {
        setCurrentPasteboardObjects(std::vector<ContentsPtr>{contents}, true);
    }
    saveIgnoringErrors(*context());
    if (alive && contents->context()) {
        if (auto wrapper = contents->itemsWrapper()) {
            wrapper->turnItemsIntoFaults();
        }
    }
}

bool PasteboardContentsQueue::anyBlacklistedApps(
    const std::vector<RunningApplication>& applications) {
    for (const auto& application : applications) {
        // Matching is by bundle identifier. An application never stored counts as not excluded.
        auto stored = PasteboardContentsApp::applicationWithBundleID(application.bundleIdentifier,
                                                                     *context());
        if (stored && stored->blacklisted()) {
            return true;
        }
    }
    return false;
}

bool PasteboardContentsQueue::blacklisted(PasteboardContents& contents) {
    if (auto application = contents.application()) {
        return application->blacklisted();
    }
    return anyBlacklistedApps(candidates_);
}

bool PasteboardContentsQueue::pasteboardHasTypesOfBlacklistedApps() {
    const auto types = clipboard_->pasteboard().types();
    if (types.empty()) {
        return false;
    }
    TypesAndMaybeData typesOnly;
    for (const auto& type : types) {
        // Without data, table entries that need markers match nothing here.
        typesOnly.emplace(type, std::nullopt);
    }
    return anyBlacklistedApps(sourceAppsOfTypesAndMaybeData(typesOnly));
}

std::vector<RunningApplication> PasteboardContentsQueue::sourceAppsOfTypesAndMaybeData(
    const TypesAndMaybeData& types) {
    std::vector<std::string> names;
    // Table entries are tried in the table's order. The first type present that yields names
    // decides, and later types are not consulted.
    for (const auto& [type, value] : dataTypesToApps_) {
        const auto present = types.find(type);
        if (present == types.end()) {
            continue;
        }
        names = namesOfTableValue(value, present->second);
        if (!names.empty()) {
            break;
        }
    }
    std::vector<RunningApplication> applications;
    if (names.empty()) {
        return applications;
    }
    // Names match as substrings of the localized name, so one name can pick several running
    // applications. Example: "Editor" matches both "Editor" and "Text Editor".
    for (auto& application : workspace_.runningApplications()) {
        const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return application.localizedName.find(name) != std::string::npos;
        });
        if (named) {
            applications.push_back(std::move(application));
        }
    }
    return applications;
}

std::optional<RunningApplication> PasteboardContentsQueue::pickSourceAppFromCandidates() const {
    if (candidates_.empty()) {
        return std::nullopt;
    }
    // The candidate whose bundle identifier equals the frontmost application's is preferred;
    // otherwise the first candidate is used.
    if (auto frontmost = workspace_.frontmostApplication()) {
        for (const auto& candidate : candidates_) {
            if (candidate.bundleIdentifier == frontmost->bundleIdentifier) {
                return candidate;
            }
        }
    }
    return candidates_.front();
}

bool PasteboardContentsQueue::showsContents(PasteboardContents& contents) {
    try {
        // A predicate that throws on this clipping counts as not shown.
        return fetchPredicate().evaluate(contents);
    } catch (const Tern::Error&) {
        return false;
    }
}

// Current pasteboard objects.

PasteboardContentsQueue::PasteboardObjects PasteboardContentsQueue::currentPasteboardObjects() {
    // Held objects are returned as they are. The pasteboard is consulted only when none are held
    // and a clipboard is set.
    if (!current_.empty() || !clipboard_) {
        return current_;
    }
    auto& pasteboard = clipboard_->pasteboard();
    // Content that was forgotten at this change count stays forgotten until the pasteboard changes
    // again.
    if (noObjectsAtChangeCount_ == pasteboard.changeCount()) {
        return {};
    }
    auto items = pasteboard.items();
    if (isSecretContent(items)) {
        return {};
    }
    // A snapshot of the live items, dated now, becomes current without a write. If no snapshot can
    // be made, current_ stays empty.
    if (auto snapshot = ClipboardContents::createWithPasteboardItems(
            items, *context()->coordinator(), dateFromSecondsSince1970(now()))) {
        setCurrentPasteboardObjects({{snapshot->contents(), snapshot}}, false);
    }
    return current_;
}

bool PasteboardContentsQueue::setCurrentPasteboardObjects(PasteboardObjects objects, bool rewrite) {
    current_ = std::move(objects);
    currentRefreshDate_ = now();
    // New current objects end the forgetting, so a later empty state reads the pasteboard again.
    noObjectsAtChangeCount_.reset();
    // Without rewrite, or before a clipboard is set, only the record changes and the call answers
    // true.
    if (!rewrite || !clipboard_) {
        return true;
    }
    PasteboardContents::List contents;
    for (const auto& object : current_) {
        contents.push_back(object.contents);
    }
    // A temporary transformer, when set, takes precedence over the installed one.
    auto* transformer = tempTransformer_ ? tempTransformer_ : transformer_.get();
    const bool written =
        clipboard_->writePasteboardItems(pasteboardItemsOfContents(contents, transformer));
    if (!written) {
        printWarning("Could not write to the clipboard");
    }
    return written;
}

bool PasteboardContentsQueue::setCurrentPasteboardObjects(const std::vector<ContentsPtr>& contents,
                                                          bool rewrite) {
    PasteboardObjects objects;
    for (const auto& clipping : contents) {
        objects.push_back({clipping});
    }
    return setCurrentPasteboardObjects(std::move(objects), rewrite);
}

void PasteboardContentsQueue::forgetCurrentPasteboardObjects() {
    current_.clear();
    currentRefreshDate_ = now();
    // Remembering the change count lets currentPasteboardObjects ignore this content until the
    // pasteboard changes. Without a clipboard, nothing is remembered.
    noObjectsAtChangeCount_ =
        clipboard_ ? std::optional(clipboard_->pasteboard().changeCount()) : std::nullopt;
}

bool PasteboardContentsQueue::mayAutoTransform() const {
    // All four conditions must hold. A change detected by the monitor blocks the rewrite, so the
    // clipboard is not written over content that has yet to be handled.
    return transformer_->hasTransformations() && canAutoTransform_ && clipboard_ &&
           !clipboard_->monitor().detectsNewChange();
}

bool PasteboardContentsQueue::rewritePasteboard() {
    auto objects = currentPasteboardObjects();
    // With nothing considered on the clipboard, there is nothing to rewrite it with.
    return objects.empty() || setCurrentPasteboardObjects(std::move(objects), true);
}

void PasteboardContentsQueue::setCanAutoTransformContentsOnPasteboard(bool can) {
    // Setting the same value again does nothing; turning it on rewrites the clipboard at once.
    if (can == canAutoTransform_) {
        return;
    }
    canAutoTransform_ = can;
    if (can) {
        rewritePasteboard();
    }
}

void PasteboardContentsQueue::setContentsTransformer(
    std::unique_ptr<ContentsTransformer> transformer) {
    transformer_ = std::move(transformer);
    // Before syncWithMOC there is no clipboard, and syncWithMOC installs the handler itself.
    if (clipboard_) {
        installTransformerChangeHandler();
    }
}

void PasteboardContentsQueue::installTransformerChangeHandler() {
    // Not only while something is on: switching the last transformation off must bring the
    // clipping's own form back to the clipboard.
    transformer_->setChangeHandler([this] {
        // No rewrite happens while a read is in progress, since readerDidStop applies the
        // transformation when reading ends.
        if (!reader_.readingInProgress() && canAutoTransform_ && clipboard_ &&
            !clipboard_->monitor().detectsNewChange()) {
            rewritePasteboard();
        }
    });
}

void PasteboardContentsQueue::willDeletePasteboardContents(const PasteboardContents* contents) {
    // A stored clipping about to be deleted is replaced by a snapshot of itself, so the clipboard
    // stays described. A failed snapshot leaves an empty object, which is dropped below.
    for (auto& object : current_) {
        if (object.isStored() && object.contents.get() == contents) {
            auto snapshot = ClipboardContents::createWithPasteboardContents(
                *object.contents, *context()->coordinator());
            object =
                snapshot ? PasteboardObject{snapshot->contents(), snapshot} : PasteboardObject{};
        }
    }
    std::erase_if(current_, [](const PasteboardObject& object) { return !object.contents; });
    std::erase_if(selectionMemory_,
                  [&](const ContentsPtr& remembered) { return remembered.get() == contents; });
}

// Selection memory.

bool PasteboardContentsQueue::setSelectionIndexes(IndexSet indexes) {
    // The old indexes and objects are taken before the change, for both the notification and the
    // memory update.
    const IndexSet oldIndexes = selectionIndexes();
    const auto oldSelection = selectedObjects();
    notifications_.post(kBeforeChangingSelectionIndexes, this,
                        {{kOldSelectionIndexes, indexSetValue(oldIndexes)}});
    // Memory is updated only when the selection really changed, but both notifications are posted
    // either way.
    const bool changed = ArrayController::setSelectionIndexes(std::move(indexes));
    if (changed) {
        updateSelectionMemory(oldSelection, selectedObjects());
    }
    notifications_.post(kAfterChangingSelectionIndexes, this,
                        {{kNewSelectionIndexes, indexSetValue(selectionIndexes())}});
    return changed;
}

void PasteboardContentsQueue::updateSelectionMemory(const ObjectList& from, const ObjectList& to) {
    // While frozen, selection changes leave the memory untouched, as during a restore.
    if (freezesSelectionMemory_) {
        return;
    }
    auto asContents = [](const ObjectList& objects) {
        std::set<ContentsPtr> set;
        for (const auto& object : objects) {
            set.insert(std::static_pointer_cast<PasteboardContents>(object));
        }
        return set;
    };
    const auto oldSet = asContents(from);
    const auto newSet = asContents(to);
    // Without evolving, memory becomes the new selection. With evolving, only additions and
    // removals are applied, so remembered clippings outside both selections survive. Example:
    // memory {a,b} with the selection moving from {a} to {c} gives {b,c}.
    if (!evolvesSelectionMemory_) {
        selectionMemory_ = newSet;
        return;
    }
    for (const auto& object : oldSet) {
        if (!newSet.count(object)) {
            selectionMemory_.erase(object);
        }
    }
    for (const auto& object : newSet) {
        if (!oldSet.count(object)) {
            selectionMemory_.insert(object);
        }
    }
}

void PasteboardContentsQueue::evolveSelectionMemoryDuring(const std::function<void()>& block) {
    // The previous flag is put back afterwards, so nested calls keep the outer setting.
    const bool before = std::exchange(evolvesSelectionMemory_, true);
    block();
    evolvesSelectionMemory_ = before;
}

void PasteboardContentsQueue::freezeSelectionMemoryDuring(const std::function<void()>& block) {
    const bool before = std::exchange(freezesSelectionMemory_, true);
    block();
    freezesSelectionMemory_ = before;
}

void PasteboardContentsQueue::restoreSelectionFromMemory() {
    ObjectList remembered(selectionMemory_.begin(), selectionMemory_.end());
    // Frozen so that selecting the remembered clippings does not rewrite the memory.
    freezeSelectionMemoryDuring([&] { setSelectedObjects(remembered); });
}

PasteboardContentsQueue::ContentsPtr PasteboardContentsQueue::mostRecentlyCopiedInBackwardDirection(
    bool backward) {
    // The reference is the first selected clipping, or else the memory's first element in set
    // order, which is pointer order.
    ContentsPtr reference;
    auto selected = selectedObjects();
    if (!selected.empty()) {
        reference = std::static_pointer_cast<PasteboardContents>(selected.front());
    } else if (!selectionMemory_.empty()) {
        reference = *selectionMemory_.begin();
    }
    if (!reference) {
        // With no reference, the most recently created clipping in the store is looked up, with a
        // limit of one.
        auto found = PasteboardContents::mostRecentlyCreated(backward, *context(), 1);
        return found.empty() ? nullptr : found.front();
    }
    auto found = PasteboardContents::mostRecentlyCreatedInMOC(*context(), 1, backward, reference);
    if (found.empty()) {
        return nullptr;
    }
    return backward ? found.front() : found.back();
}

}  // namespace Quillbox
