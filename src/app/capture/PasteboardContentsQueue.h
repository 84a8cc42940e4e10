// PasteboardContentsQueue: the history controller. An array controller over the stored clippings
// that also captures: on every change its clipboard reports it decides whether recording is on and
// whether the content comes from an excluded application or is secret, reads the content in stages
// (PasteboardContentsReader), attributes it to a source application, checks it against the history
// with the duplicate finder, and stores it, reports it as a duplicate, or discards it. Observers
// (PasteboardContentsQueueObserver) do what follows.
//
// It also keeps the current pasteboard objects (the clippings considered to be on the clipboard,
// written through the contents transformer) and the selection memory (the selected clippings,
// hidden ones included, restored after every change of the arranged clippings), and posts
// kBeforeChangingSelectionIndexes / kAfterChangingSelectionIndexes around selection changes.
//
// Rules that hold whatever the observers do:
// - nothing of content that is excluded or secret is stored or written back, and afterwards there
//   are no current pasteboard objects until the clipboard changes again;
// - a clipping once stored is only updated by later re-reads of its copy, never deleted by them;
// - every write to the clipboard is one write, and a failed write is reported (the answer, and a
//   warning), never taken as done.
//
// Lifetime: the context, run loop, workspace, notification centre and clipboard must outlive the
// queue; observers must remove themselves before they go. Threads: main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/capture/ClipboardContents.h"
#include "app/capture/ContentsTransformer.h"
#include "app/capture/PCQHelper.h"
#include "app/capture/PasteboardContentsReader.h"
#include "app/model/PasteboardContents.h"
#include "platform/PropertyListValue.h"
#include "platform/RunningApplication.h"
#include "store/ArrayController.h"

namespace Tern {
class MacClipboard;
}

namespace Quillbox {

class NotificationCenter;
class PasteboardContentsApp;
class PasteboardContentsQueueObserver;
class RunLoop;
class Workspace;

class PasteboardContentsQueue : public ArrayController {
  public:
    using ContentsPtr = std::shared_ptr<PasteboardContents>;
    using DuplicateFinder = std::function<ContentsPtr(const ContentsPtr& contents)>;
    using RejectionTest = std::function<bool(const ContentsPtr& contents)>;
    // A type's pair, or none when only the type is known.
    using TypesAndMaybeData =
        std::map<std::string, std::optional<PasteboardContentsItemTypeAndData>, std::less<>>;

    // One of the current pasteboard objects: a stored clipping, or a detached snapshot.
    struct PasteboardObject {
        ContentsPtr contents;
        std::shared_ptr<ClipboardContents> snapshot{};
        bool isStored() const { return snapshot == nullptr; }
    };
    using PasteboardObjects = std::vector<PasteboardObject>;

    static constexpr char kBeforeChangingSelectionIndexes[] = "BeforeChangingSelectionIndexes";
    static constexpr char kOldSelectionIndexes[] = "OldSelectionIndexes";
    static constexpr char kAfterChangingSelectionIndexes[] = "AfterChangingSelectionIndexes";
    static constexpr char kNewSelectionIndexes[] = "NewSelectionIndexes";

    PasteboardContentsQueue(std::shared_ptr<ObjectContext> context, RunLoop& runLoop,
                            Workspace& workspace, NotificationCenter& notifications);
    ~PasteboardContentsQueue() override;

    // Connects to the clipboard and the context, and fetches the history.
    void syncWithMOC(Tern::MacClipboard& clipboard, PasteboardTypeSet typesToAvoid);

    // Settings.
    bool recordsNewPasteboardContents() const { return records_; }
    void setRecordsNewPasteboardContents(bool records) { records_ = records; }
    void setDataTypesToApps(PropertyListValue::Dictionary table) { dataTypesToApps_ = table; }
    const PropertyListValue::Dictionary& dataTypesToApps() const { return dataTypesToApps_; }
    void setDuplicateOfContents(DuplicateFinder finder) { duplicateOfContents_ = finder; }
    void setRejectsContents(RejectionTest test) { rejectsContents_ = std::move(test); }
    const std::vector<RunningApplication>& sourceAppCandidates() const { return candidates_; }
    void setSourceAppCandidates(std::vector<RunningApplication> candidates) {
        candidates_ = std::move(candidates);
    }

    void addObserver(PasteboardContentsQueueObserver* observer);
    void removeObserver(PasteboardContentsQueueObserver* observer);

    // The capture.
    void reactToChangedPasteboard();
    void readAndAddContentsFromPasteboard();
    bool anyBlacklistedApps(const std::vector<RunningApplication>& applications);
    bool blacklisted(PasteboardContents& contents);
    bool pasteboardHasTypesOfBlacklistedApps();
    std::vector<RunningApplication> sourceAppsOfTypesAndMaybeData(const TypesAndMaybeData& types);
    std::optional<RunningApplication> pickSourceAppFromCandidates() const;
    // Inserted and not saved yet.
    static bool newContents(const PasteboardContents& contents) { return contents.isInserted(); }
    void addContentsFromPasteboard(const ContentsPtr& contents);
    // Stores several new clippings at once, each announced as addContentsFromPasteboard announces
    // it, in one save; the last becomes the current pasteboard object.
    void addContentsFromPasteboard(const std::vector<ContentsPtr>& batch);
    bool showsContents(PasteboardContents& contents);
    PasteboardContentsReader& reader() { return reader_; }
    Tern::MacClipboard* clipboard() const { return clipboard_; }

    // Current pasteboard objects. The getter snapshots the clipboard when there are none, unless
    // recording was off or the last content was excluded or secret and the clipboard has not
    // changed since.
    PasteboardObjects currentPasteboardObjects();
    // Without snapshotting.
    const PasteboardObjects& storedCurrentPasteboardObjects() const { return current_; }
    double currentPasteboardObjectsRefreshDate() const { return currentRefreshDate_; }
    // Stores the objects; with `rewrite`, writes them through the transformer. Answers false when
    // the write failed.
    bool setCurrentPasteboardObjects(PasteboardObjects objects, bool rewrite = true);
    bool setCurrentPasteboardObjects(const std::vector<ContentsPtr>& contents, bool rewrite = true);
    // No current objects until the clipboard changes again.
    void forgetCurrentPasteboardObjects();

    bool canAutoTransformContentsOnPasteboard() const { return canAutoTransform_; }
    void setCanAutoTransformContentsOnPasteboard(bool can);
    ContentsTransformer& contentsTransformer() { return *transformer_; }
    void setContentsTransformer(std::unique_ptr<ContentsTransformer> transformer);
    // Replaces the transformer while set (one paste); null ends that.
    void setTempContentsTransformer(ContentsTransformer* transformer) {
        tempTransformer_ = transformer;
    }

    // Selection memory.
    bool setSelectionIndexes(IndexSet indexes) override;
    const std::set<ContentsPtr>& selectionMemory() const { return selectionMemory_; }
    void addToSelectionMemory(const ContentsPtr& contents) { selectionMemory_.insert(contents); }
    void evolveSelectionMemoryDuring(const std::function<void()>& block);
    void freezeSelectionMemoryDuring(const std::function<void()>& block);

    // The clipping next to the selected one (else a remembered one) in creation order, older
    // when `backward`; without a reference the newest (backward) or the oldest clipping.
    ContentsPtr mostRecentlyCopiedInBackwardDirection(bool backward);

  private:
    template <class Call>
    void notifyObservers(Call call);
    void updateContents(const ContentsPtr& contents);
    void readerDidStop(const ContentsPtr& contents, bool cutShort);
    void discard(const ContentsPtr& contents, const ContentsPtr& duplicate, bool excluded);
    bool mayAutoTransform() const;
    void installTransformerChangeHandler();
    bool rewritePasteboard();
    void willDeletePasteboardContents(const PasteboardContents* contents);
    void updateSelectionMemory(const ObjectList& from, const ObjectList& to);
    void restoreSelectionFromMemory();
    double now() const;

    RunLoop& runLoop_;
    Workspace& workspace_;
    NotificationCenter& notifications_;
    Tern::MacClipboard* clipboard_ = nullptr;
    std::unique_ptr<PCQHelper> helper_;
    PasteboardContentsReader reader_;
    std::unique_ptr<ContentsTransformer> transformer_;
    ContentsTransformer* tempTransformer_ = nullptr;

    bool records_ = true;
    bool canAutoTransform_ = true;
    PropertyListValue::Dictionary dataTypesToApps_;
    std::vector<RunningApplication> candidates_;
    DuplicateFinder duplicateOfContents_;
    RejectionTest rejectsContents_;
    std::vector<PasteboardContentsQueueObserver*> observers_;

    PasteboardObjects current_;
    double currentRefreshDate_ = 0;
    // The clipboard's change count while there are no current objects (content not recorded).
    std::optional<std::int64_t> noObjectsAtChangeCount_;

    std::set<ContentsPtr> selectionMemory_;
    bool evolvesSelectionMemory_ = false;
    bool freezesSelectionMemory_ = false;

    boost::signals2::scoped_connection arrangedConnection_;
    boost::signals2::scoped_connection deletionConnection_;
};

}  // namespace Quillbox
