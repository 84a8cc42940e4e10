// CopyPasteController: the core controller. Its setup opens the history's store, runs the store's
// upgrades and clean-ups, makes sure a user list exists, creates the clipboard object and the
// history controller (PasteboardContentsQueue) and wires them together; finish() undoes that at
// quit. As the history controller's observer it does what follows a capture: the copy sound, the
// selection, the history limit, the duplicate's new dates. It also owns the history limit and the
// deletion operations every deleting command goes through.
//
// The collaborators that other parts of the program provide (copy-and-star, per-clipping
// shortcuts, the rating prompt's counter) are reached through small interfaces whose bases do
// nothing; the history shows every clipping in the manual order until display lists exist.
//
// Lifetime: destroying the controller waits for the store's clean-up, so the store is closed once
// it is gone. Everything in Environment and the collaborators must outlive the controller.
// Threads: main thread only (the store's orphan clean-up runs on a background context of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/ContentsShortcutRegistry.h"
#include "app/capture/MacClipboard.h"
#include "app/capture/PasteboardContentsQueue.h"
#include "app/capture/PasteboardContentsQueueObserver.h"
#include "app/capture/RowSorter.h"
#include "app/capture/StarredCopySource.h"
#include "app/capture/UsageCounter.h"
#include "app/model/ClippingNameSources.h"
#include "app/model/CoreDataForMac.h"
#include "app/model/WebPageTitleLoader.h"
#include "platform/UserDefaultsBinding.h"

namespace Quillbox {

class AlertPresenter;
class NotificationCenter;
class Pasteboard;
class PasteboardContentsList;
class PasteboardContentsTransformer;
class RunLoop;
class SoundPlayer;
class UserDefaults;
class Workspace;

class CopyPasteController final : public PasteboardContentsQueueObserver {
  public:
    struct Environment {
        RunLoop& runLoop;
        UserDefaults& defaults;
        Workspace& workspace;
        NotificationCenter& notifications;
        AlertPresenter& alerts;
        SoundPlayer& sounds;
        // The desktop's clipboard.
        Pasteboard& pasteboard;
        // The store file (defaultStorePath() in the program).
        std::string storePath;
        // How the process ends when the store does not open.
        CoreDataForMac::ExitFunction exit = CoreDataForMac::exitProcess;
        // Loads the titles of copied links; none: links get no names.
        HttpClient* http = nullptr;
        // Whoever runs the program polls the clipboard's monitor at once on every change of the
        // pasteboard (the desktop does, told by the X server): the poll timer then runs only
        // when the application in front changed, and an idle program is not woken.
        bool pasteboardAnnouncesChanges = false;
        // Whether the store's clean-up reports what it found (on standard error); the command
        // line, whose output is its answer, keeps it quiet.
        bool reportsCleanUp = true;
    };

    static constexpr TimeInterval kPollInterval = 0.33;
    static constexpr std::int64_t kDefaultNumberUnstarredItemsToKeep = 1000;
    static constexpr char kFirstListName[] = "Favorites";
    static constexpr char kFirstListKeyEquivalent[] = "1";

    explicit CopyPasteController(Environment environment);
    ~CopyPasteController() override;

    void setStarredCopySource(StarredCopySource& source) { starredCopy_ = &source; }
    void setShortcutRegistry(ContentsShortcutRegistry* registry) { shortcuts_ = registry; }
    void setUsageCounter(UsageCounter& counter) { usage_ = &counter; }
    // The shown order's keeper (the panel's sort controller), or none: then the history is in
    // its fixed manual order and changed clippings are simply placed again.
    void setRowSorter(RowSorter* sorter) { rowSorter_ = sorter; }

    // Start-up. Answers false when the store did not open (after the fatal alert, and after the
    // exit function, when it returns).
    bool setup();
    void setupQueueWithMOC(ObjectContext& context);
    // Shutdown.
    void finish();

    CoreDataForMac* coreData() const { return coreData_.get(); }
    Tern::MacClipboard* clipboard() const { return clipboard_.get(); }
    PasteboardContentsQueue* queue() const { return queue_.get(); }
    // The history's contents transformer, owned by the history controller; null before
    // setupQueueWithMOC or when another kind of transformer replaced it.
    PasteboardContentsTransformer* contentsTransformer() const;
    // The user list that starring files into; none when the user deleted every list.
    const std::shared_ptr<PasteboardContentsList>& defaultList() const { return defaultList_; }
    void setDefaultList(std::shared_ptr<PasteboardContentsList> list) {
        defaultList_ = std::move(list);
    }
    ArrayController* appsController() const { return appsController_.get(); }
    bool autoSelectsNewOrDuplicatedClippings() const { return autoSelects_; }
    void setAutoSelectsNewOrDuplicatedClippings(bool autoSelects) { autoSelects_ = autoSelects; }
    // Run after every change of the history's arranged clippings (the display layer's hook).
    void setOnQueueChange(std::function<void()> block) { onQueueChange_ = std::move(block); }

    // The store's folder is made (mode 0700) when missing; no sample store is shipped, so the
    // answer is always false (nothing was copied).
    static bool mayCopySampleCoreDataToURL(const std::string& storePath);

    // History limits and deletion.
    std::int64_t numberUnstarredItemsToKeep() const;
    // Ignores a limit below 1; enforces a lower limit at once.
    void setNumberUnstarredItemsToKeep(std::int64_t limit);
    // Keeps the newest `maximum` clippings of `list` (none: the unstarred ones), deleting the
    // others in one batch.
    void keepAtMaximum(std::int64_t maximum, const std::shared_ptr<PasteboardContentsList>& list);
    void keepAtMaximum(std::int64_t maximum) { keepAtMaximum(maximum, nullptr); }
    // Releases the clipping's shortcut and deletes it; does not save.
    void deletePasteboardContents(const std::shared_ptr<PasteboardContents>& contents);
    // Deletes every clipping that `predicate` matches in one batch, releasing the shortcuts of
    // those that have one first, and saves; answers how many went. Unsaved changes are saved
    // first. Throws a Tern::Error, deleting nothing, when the store fails.
    std::size_t deleteContentsMatching(const Predicate& predicate);
    // Deletes the clippings at these indexes of the history's arranged clippings and saves.
    void deletePasteboardContentsAtIndexSet(const IndexSet& indexes);
    void mayDeleteMostRecentlyCreatedItemsInMOC(ObjectContext& context);
    // The clippings filed in `list` (none: the unstarred ones); none when the count failed.
    std::optional<std::size_t> countInList(const std::shared_ptr<PasteboardContentsList>& list);

    // Capture.
    std::shared_ptr<PasteboardContents> duplicateOf(const std::shared_ptr<PasteboardContents>& p);
    PropertyListValue::Dictionary appSpecificClippingDataTypes() const;
    static bool isTextBasedContents(PasteboardContents& contents);
    void mayPlayCopySound();
    void selectObjectsInOrOutsideQueue(const StoredObject::ObjectList& objects);

    // Filing. Files the clipping in `list` (none unstars it; it leaves its previous list) and
    // answers true; does not save.
    bool assignContents(const ContentsPtr& contents,
                        const std::shared_ptr<PasteboardContentsList>& list);
    // Files each clipping in `list` and saves. Clippings the history no longer shows leave it
    // (announced as a removal); when none left and the shown order reads the list's name, the
    // rows move to their sorted places. Counts 3 uses for the rating prompt when any was filed,
    // and answers whether any was.
    bool switchContents(const std::vector<ContentsPtr>& contents,
                        const std::shared_ptr<PasteboardContentsList>& list);
    // After a paste: each pasted clipping was last used now and once more; the store is saved
    // and, when the shown order reads either value, the shown rows move to their sorted places.
    void updateUseStatisticsOfPastedContents(const std::vector<ContentsPtr>& pasted);
    // Moves the shown rows of these clippings to their sorted places when the shown order reads
    // any of `keys`. Call queue()->willChangeSortValues() before changing the values, so that
    // the rows are found where they were.
    void moveOutOfOrderContents(const std::vector<ContentsPtr>& contents,
                                const std::vector<std::string>& keys);

    // PasteboardContentsQueueObserver.
    void actionBeforeAddingContentsFromPasteboard(const ContentsPtr& contents) override;
    void actionAfterAddingContentsFromPasteboard(const ContentsPtr& contents) override;
    void actionOnUpdatingContents(const ContentsPtr& contents) override;
    void actionOnDuplicatedContents(const ContentsPtr& contents) override;

  private:
    void ensureUserList(ObjectContext& context);
    void keepUnstarredAtMaximum(std::int64_t maximum);
    void saveMainContext();
    Date now() const;

    Environment env_;
    StarredCopySource defaultStarredCopy_;
    UsageCounter defaultUsage_;
    StarredCopySource* starredCopy_ = &defaultStarredCopy_;
    ContentsShortcutRegistry* shortcuts_ = nullptr;
    UsageCounter* usage_ = &defaultUsage_;
    RowSorter* rowSorter_ = nullptr;

    std::unique_ptr<CoreDataForMac> coreData_;
    std::shared_ptr<ObjectContext> cleanupContext_;
    std::shared_ptr<PasteboardContentsList> defaultList_;
    std::unique_ptr<Tern::MacClipboard> clipboard_;
    std::unique_ptr<PasteboardContentsQueue> queue_;
    std::unique_ptr<ArrayController> appsController_;
    std::function<void()> onQueueChange_;
    boost::signals2::scoped_connection queueChangeConnection_;
    UserDefaultsBinding<bool> recordingBinding_;
    UserDefaultsBinding<bool> autoTransformBinding_;
    bool autoSelects_ = false;
    bool observing_ = false;
    // Declared last, so that title loads still in flight are cancelled before the store goes.
    WebPageTitleLoader pageTitles_;
    ClippingNameSources nameSources_;
};

}  // namespace Quillbox
