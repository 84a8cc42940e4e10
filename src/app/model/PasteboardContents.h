// PasteboardContents: one clipping of the history: its content (an items wrapper it owns), when it
// was recorded and last used, how often it was pasted, and optionally a name, a user list (being in
// one is being starred), the application it came from and a shortcut of its own.
//
// Deleting a clipping first posts kWillBeDeletedNotification on its context's notification centre,
// so that the history can let go of it; then it detaches its application (which goes too when it
// has no clippings left and is not excluded) and its wrapper and items are deleted with it. A
// clipping deleted by another context's save, or by a batch deletion, posts the notification too.
//
// Content reads that walk many clippings run inside preserveAnyFaultsOfItemsDuring(), so that
// browsing the history leaves no item data in memory.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ClippingNameSources.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "store/Date.h"

namespace Quillbox {

class PasteboardContentsApp;
class PasteboardContentsList;

class PasteboardContents : public StoredObject {
  public:
    using StoredObject::StoredObject;
    using List = std::vector<std::shared_ptr<PasteboardContents>>;

    static constexpr char kWillBeDeletedNotification[] =
        "PasteboardContentsWillBeDeletedNotification";

    // Creation.
    static std::shared_ptr<PasteboardContents> createInMOC(ObjectContext& context);
    // A clipping recorded at `now` (its creation and last-use date) holding `items`.
    static std::shared_ptr<PasteboardContents> createWithItems(
        const std::vector<PasteboardItem>& items, ObjectContext& context, Date now,
        const RichTextDecoder& decoder = {},
        const PasteboardTypeSet& typesToAvoid = defaultTypesToAvoidReading());

    // Queries. A failed fetch counts as no result.
    static std::shared_ptr<PasteboardContents> contentsInMOC(ObjectContext& context,
                                                             const std::string& shortcut);
    static std::shared_ptr<PasteboardContents> mostRecentlyCreatedInMOC(
        ObjectContext& context, const std::shared_ptr<PasteboardContents>& otherThan);
    static List mostRecentlyCreated(bool descending, ObjectContext& context, std::size_t count);
    // Up to `count` clippings next to `contents` in creation order, on its older or newer side,
    // ordered newest first. Clippings created at the same moment are stepped through in a stable
    // order (the fetch's tie-break), so stepping never skips or repeats one.
    static List mostRecentlyCreatedInMOC(ObjectContext& context, std::size_t count, bool older,
                                         const std::shared_ptr<PasteboardContents>& contents);
    // The newest other clipping with the same checksum.
    std::shared_ptr<PasteboardContents> mostRecentlyCreatedDuplicate();

    // Attributes.
    std::optional<std::string> name();
    void setName(const std::optional<std::string>& name);
    std::optional<Date> creationDate();
    void setCreationDate(const std::optional<Date>& date);
    std::optional<Date> lastUseDate();
    void setLastUseDate(const std::optional<Date>& date);
    std::uint64_t useCount() { return value("useCount").asUnsigned(); }
    void setUseCount(std::uint64_t count) { setValue("useCount", count); }
    std::optional<double> rowHeight();
    void setRowHeight(const std::optional<double>& height);
    std::optional<std::string> desc();
    void setDesc(const std::optional<std::string>& desc);
    std::optional<std::int64_t> rankInList();
    void setRankInList(const std::optional<std::int64_t>& rank);
    std::optional<std::string> shortcut();
    void setShortcut(const std::optional<std::string>& shortcut);

    std::shared_ptr<PasteboardContentsItemsWrapper> itemsWrapper();
    void setItemsWrapper(const std::shared_ptr<PasteboardContentsItemsWrapper>& wrapper);
    std::shared_ptr<PasteboardContentsList> list();
    void setList(const std::shared_ptr<PasteboardContentsList>& list);
    std::shared_ptr<PasteboardContentsApp> application();
    void setApplication(const std::shared_ptr<PasteboardContentsApp>& application);

    // The display layer's cache of rendered content; never stored, dropped when the clipping turns
    // into a fault or receives new items.
    const std::any& info() const { return info_; }
    void setInfo(std::any info) { info_ = std::move(info); }

    // Not deleted, and has content.
    bool isValid();
    // The stored checksum of the content, 0 without content.
    std::uint64_t crc64();

    // Takes over `other`'s wrapper (leaving `other` without one) and deletes its own.
    void receiveItemsFromContents(PasteboardContents& other);

    // Runs `block`; if the content was not loaded before, unloads it again afterwards.
    void preserveAnyFaultsOfItemsDuring(const std::function<void()>& block);

    // Comparisons, each leaving both clippings' content as loaded or unloaded as it was.
    // Equal checksums, or else the answer of `test` (none: not the same).
    bool hasSameContentsAs(PasteboardContents& other,
                           const std::function<bool(PasteboardContentsItemsWrapper&,
                                                    PasteboardContentsItemsWrapper&)>& test = {});
    bool isApproxSubsetOfContents(PasteboardContents& other);
    bool hasSameContentsOrPlainTextAs(PasteboardContents& other);

    // The first pair of each type across the items.
    DistinctTypesAndData distinctTypesAndData();
    // A readable dump of the content, for diagnostics.
    std::string detailedDump();

    // Name derivation, once after capture. Unless the clipping has a name, proposes one; when a
    // name comes and the clipping is still in its context, not deleted and still unnamed, sets it,
    // saves (a failed save keeps the name for the next one) and calls `block` with the clipping.
    // The proposal may come later, on the main run loop (a page title).
    using NameCompletion = std::function<void(const std::optional<std::string>& name)>;
    void mayDeriveNameAndDo(ClippingNameSources& sources,
                            std::function<void(const std::shared_ptr<PasteboardContents>&)> block);
    // A link whose text is its own address gets its page's title; video-editor data the display
    // names of what was copied; anything else no name. The completion runs exactly once.
    void proposeNameAndDo(ClippingNameSources& sources, NameCompletion completion);
    void proposeNameForWebLink(ClippingNameSources& sources, const std::string& address,
                               NameCompletion completion);
    // Synchronous: the completion runs before this returns.
    void proposeNameForFCPXDataAndDo(const UserDefaults& defaults, NameCompletion completion);

  protected:
    void prepareForDeletion() override;
    void willBeRemoved() override;
    void didTurnIntoFault() override { info_.reset(); }

  private:
    std::any info_;
};

}  // namespace Quillbox
