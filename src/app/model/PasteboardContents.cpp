/*
 * The stored clipping: attribute accessors that store nil for none, history queries that count a
 * failed fetch as no result, and content comparisons that try the checksum before any test of the
 * items. Tests run while the wrappers' items are held in a `FaultScope`. Name derivation asks,
 * with a completion, for a name from a web page's title or from Final Cut Pro data, then sets and
 * saves it on the clipping.
 */
#include "app/model/PasteboardContents.h"

#include "app/model/ContentKinds.h"
#include "app/model/FCPXClippingUnarchiver.h"
#include "app/model/LinkRecognition.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "app/model/PresentationType.h"
#include "app/model/WebPageTitleLoader.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/FaultScope.h"
#include "store/Key.h"
#include "tern/Error.h"
#include "tern/text/UnicodeConversion.h"

namespace Quillbox {
namespace {

using Contents = PasteboardContents;

// Queries count a failed fetch as no result: a broken store must not take the history down.
Contents::List fetchContents(ObjectContext& context, FetchRequest request) {
    // The entity is always set here, so callers give only a predicate, sort order and limit.
    request.entityName = EntityName::kContents;
    try {
        return context.fetch<Contents>(request);
    } catch (const Tern::Error&) {
        return {};
    }
}

SortDescriptor byCreationDate(bool ascending) {
    return {.keyPath = "creationDate", .ascending = ascending};
}

// Compares pointers; answers null when the list is empty or holds only `other`.
std::shared_ptr<Contents> firstOtherThan(const Contents::List& list, const Contents* other) {
    for (const auto& contents : list) {
        if (contents.get() != other) {
            return contents;
        }
    }
    return nullptr;
}

// A nil value is none; any other value is read through the given getter, and `remove_cvref_t`
// makes a getter that returns a const reference give a copy.
template <class T>
std::optional<std::remove_cvref_t<T>> optionalValue(const Value& value, T (Value::*read)() const) {
    if (value.isNil()) {
        return std::nullopt;
    }
    return (value.*read)();
}

}  // namespace

std::shared_ptr<Contents> Contents::createInMOC(ObjectContext& context) {
    return context.insert<Contents>(EntityName::kContents);
}

std::shared_ptr<Contents> Contents::createWithItems(const std::vector<PasteboardItem>& items,
                                                    ObjectContext& context, Date now,
                                                    const RichTextDecoder& decoder,
                                                    const PasteboardTypeSet& typesToAvoid) {
    // Creation and last use get the same `now`, and the wrapper is made in the same context.
    auto contents = createInMOC(context);
    contents->setCreationDate(now);
    contents->setLastUseDate(now);
    contents->setItemsWrapper(
        PasteboardContentsItemsWrapper::createWithItems(items, context, decoder, typesToAvoid));
    return contents;
}

std::shared_ptr<Contents> Contents::contentsInMOC(ObjectContext& context,
                                                  const std::string& shortcut) {
    // When several clippings share the shortcut, whichever the fetch returns first is the answer.
    auto found = fetchContents(context, {.predicate = Key("shortcut") == shortcut, .limit = 1});
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<Contents> Contents::mostRecentlyCreatedInMOC(
    ObjectContext& context, const std::shared_ptr<Contents>& otherThan) {
    // Two are fetched so that one is still left after skipping `otherThan`; with a null
    // `otherThan` the newest wins.
    return firstOtherThan(
        fetchContents(context, {.sortDescriptors = {byCreationDate(false)}, .limit = 2}),
        otherThan.get());
}

Contents::List Contents::mostRecentlyCreated(bool descending, ObjectContext& context,
                                             std::size_t count) {
    // A count of zero answers empty without fetching.
    if (count == 0) {
        return {};
    }
    // `descending` means newest first, so the sort is ascending exactly when it is false.
    return fetchContents(context,
                         {.sortDescriptors = {byCreationDate(!descending)}, .limit = count});
}

Contents::List Contents::mostRecentlyCreatedInMOC(ObjectContext& context, std::size_t count,
                                                  bool older,
                                                  const std::shared_ptr<Contents>& contents) {
    // Without a clipping or its creation date there is nothing to measure from.
    auto date = contents ? contents->creationDate() : std::nullopt;
    if (count == 0 || !date) {
        return {};
    }
    // Equal dates come newest first by the fetch's tie-break (descending row order), which is the
    // order of the whole history, so the clipping's neighbours among them are its neighbours.
    auto sameDate = fetchContents(context, {.predicate = Key("creationDate") == *date,
                                            .sortDescriptors = {byCreationDate(false)}});
    // Found by pointer equality; a clipping missing from the fetch contributes no same-date
    // neighbours.
    auto position = std::find(sameDate.begin(), sameDate.end(), contents);
    List result;
    if (position != sameDate.end()) {
        if (older) {
            // For a newest-first list [A, B, C, D] with the clipping at B and a count of 5, older
            // takes min(2, 5) = 2 (C, D) and newer takes min(1, 5) = 1 (A).
            auto last = std::min<std::size_t>(sameDate.end() - position - 1, count);
            result.assign(position + 1, position + 1 + last);
        } else {
            auto first = std::min<std::size_t>(position - sameDate.begin(), count);
            result.assign(position - first, position);
        }
    }
    // The rest come from strictly older or newer dates. Older ones are fetched newest first and
    // appended. Newer ones are fetched oldest first, so the nearest come within the limit, then
    // reversed and put in front: a fetch of [E, F] becomes F, E, A.
    if (result.size() < count) {
        auto rest = fetchContents(context, {.predicate = older ? Key("creationDate") < *date
                                                               : Key("creationDate") > *date,
                                            .sortDescriptors = {byCreationDate(!older)},
                                            .limit = count - result.size()});
        if (older) {
            result.insert(result.end(), rest.begin(), rest.end());
        } else {
            result.insert(result.begin(), rest.rbegin(), rest.rend());
        }
    }
    return result;
}

// Matches on the checksum alone; two clippings are fetched so that this one can be skipped.
std::shared_ptr<Contents> Contents::mostRecentlyCreatedDuplicate() {
    auto context = this->context();
    if (!context || !itemsWrapper()) {
        return nullptr;
    }
    return firstOtherThan(
        fetchContents(*context, {.predicate = Key("itemsWrapper.crc64") == crc64(),
                                 .sortDescriptors = {byCreationDate(false)},
                                 .limit = 2}),
        this);
}

std::optional<std::string> Contents::name() {
    return optionalValue(value("name"), &Value::asString);
}

// Each setter stores nil for none, which the getters read back as none.
void Contents::setName(const std::optional<std::string>& name) {
    setValue("name", name ? Value(*name) : Value());
}

std::optional<Date> Contents::creationDate() {
    return optionalValue(value("creationDate"), &Value::asDate);
}

void Contents::setCreationDate(const std::optional<Date>& date) {
    setValue("creationDate", date ? Value(*date) : Value());
}

std::optional<Date> Contents::lastUseDate() {
    return optionalValue(value("lastUseDate"), &Value::asDate);
}

void Contents::setLastUseDate(const std::optional<Date>& date) {
    setValue("lastUseDate", date ? Value(*date) : Value());
}

std::optional<double> Contents::rowHeight() {
    return optionalValue(value("rowHeight"), &Value::asDouble);
}

void Contents::setRowHeight(const std::optional<double>& height) {
    setValue("rowHeight", height ? Value(*height) : Value());
}

std::optional<std::string> Contents::desc() {
    return optionalValue(value("desc"), &Value::asString);
}

void Contents::setDesc(const std::optional<std::string>& desc) {
    setValue("desc", desc ? Value(*desc) : Value());
}

std::optional<std::int64_t> Contents::rankInList() {
    return optionalValue(value("rankInList"), &Value::asInt64);
}

void Contents::setRankInList(const std::optional<std::int64_t>& rank) {
    setValue("rankInList", rank ? Value(*rank) : Value());
}

std::optional<std::string> Contents::shortcut() {
    return optionalValue(value("shortcut"), &Value::asString);
}

void Contents::setShortcut(const std::optional<std::string>& shortcut) {
    setValue("shortcut", shortcut ? Value(*shortcut) : Value());
}

std::shared_ptr<PasteboardContentsItemsWrapper> Contents::itemsWrapper() {
    return std::static_pointer_cast<PasteboardContentsItemsWrapper>(object("itemsWrapper"));
}

void Contents::setItemsWrapper(const std::shared_ptr<PasteboardContentsItemsWrapper>& wrapper) {
    setObject("itemsWrapper", wrapper);
}

std::shared_ptr<PasteboardContentsList> Contents::list() {
    return std::static_pointer_cast<PasteboardContentsList>(object("list"));
}

void Contents::setList(const std::shared_ptr<PasteboardContentsList>& list) {
    setObject("list", list);
}

std::shared_ptr<PasteboardContentsApp> Contents::application() {
    return std::static_pointer_cast<PasteboardContentsApp>(object("application"));
}

void Contents::setApplication(const std::shared_ptr<PasteboardContentsApp>& application) {
    setObject("application", application);
}

// A clipping is usable only while it is not deleted and still has its items wrapper.
bool Contents::isValid() {
    return !isDeleted() && itemsWrapper() != nullptr;
}

std::uint64_t Contents::crc64() {
    auto wrapper = itemsWrapper();
    // A clipping without a wrapper has checksum 0, so two such clippings have equal checksums.
    return wrapper ? wrapper->crc64() : 0;
}

void Contents::receiveItemsFromContents(Contents& other) {
    // The other clipping gives up the wrapper before this one's old wrapper is deleted. The old
    // one is not deleted when it is the one received.
    auto received = other.itemsWrapper();
    other.setItemsWrapper(nullptr);
    if (auto own = itemsWrapper(); own && own != received) {
        if (auto context = this->context()) {
            context->deleteObject(own);
        }
    }
    setItemsWrapper(received);
    // `info_` is dropped, since it belongs to the items just replaced.
    info_.reset();
}

// The block runs inside a `FaultScope` on the wrapper's "items" key, or plainly when there is no
// wrapper; it runs exactly once either way.
void Contents::preserveAnyFaultsOfItemsDuring(const std::function<void()>& block) {
    auto wrapper = itemsWrapper();
    if (!wrapper) {
        block();
        return;
    }
    FaultScope scope(wrapper, {"items"});
    block();
}

bool Contents::hasSameContentsAs(Contents& other,
                                 const std::function<bool(PasteboardContentsItemsWrapper&,
                                                          PasteboardContentsItemsWrapper&)>& test) {
    // Equal checksums decide the answer without reading any items, so the test runs only when they
    // differ.
    if (crc64() == other.crc64()) {
        return true;
    }
    auto wrapper = itemsWrapper();
    auto otherWrapper = other.itemsWrapper();
    if (!test || !wrapper || !otherWrapper) {
        return false;
    }
    bool same = false;
    // Nested scopes keep both wrappers' items for the whole test.
    preserveAnyFaultsOfItemsDuring([&] {
        other.preserveAnyFaultsOfItemsDuring([&] { same = test(*wrapper, *otherWrapper); });
    });
    return same;
}

bool Contents::isApproxSubsetOfContents(Contents& other) {
    // Equal checksums also count as a subset.
    return hasSameContentsAs(other, [](auto& wrapper, auto& otherWrapper) {
        return wrapper.readIfApproxSubsetOf(otherWrapper);
    });
}

bool Contents::hasSameContentsOrPlainTextAs(Contents& other) {
    // Without text there is nothing but the checksum to go by: two different images copied in a
    // row are two clippings.
    return hasSameContentsAs(other, [](auto& wrapper, auto& otherWrapper) {
        // A clipping without a string never matches on this test, even when the other has none
        // either.
        auto string = wrapper.string();
        return string && string == otherWrapper.string();
    });
}

// Empty when there is no wrapper.
DistinctTypesAndData Contents::distinctTypesAndData() {
    DistinctTypesAndData distinct;
    if (auto wrapper = itemsWrapper()) {
        preserveAnyFaultsOfItemsDuring([&] { wrapper->readDistinctTypesAndData(distinct); });
    }
    return distinct;
}

std::string Contents::detailedDump() {
    std::string details;
    if (auto wrapper = itemsWrapper()) {
        preserveAnyFaultsOfItemsDuring([&] { wrapper->readDetailsIntoString(details); });
    }
    return details;
}

void Contents::willBeRemoved() {
    auto context = this->context();
    // Posted with this clipping as its object, and only when the context has a notification
    // center.
    if (context && context->notificationCenter()) {
        context->notificationCenter()->post(kWillBeDeletedNotification, this);
    }
}

void Contents::prepareForDeletion() {
    // The notification goes out before any relationship is cleared.
    willBeRemoved();
    auto context = this->context();
    auto application = this->application();
    setApplication(nullptr);
    // The application is deleted only when it is live, not blacklisted and has no other clippings,
    // so an application entry remains while others still use it.
    if (application && !application->isDeleted() && !application->blacklisted() &&
        !application->hasEntriesOtherThan(this) && context) {
        context->deleteObject(application);
    }
}

// Name derivation.

void Contents::mayDeriveNameAndDo(
    ClippingNameSources& sources,
    std::function<void(const std::shared_ptr<PasteboardContents>&)> block) {
    // An existing name is never replaced, and then `block` is not called.
    if (name()) {
        return;
    }
    // The completion holds a shared pointer to the clipping, so the clipping stays alive until the
    // proposal arrives.
    auto self = std::static_pointer_cast<Contents>(shared_from_this());
    proposeNameAndDo(sources, [self, block = std::move(block)](const auto& proposed) {
        // Checked again when the proposal arrives: an empty proposal, a clipping without a context
        // or already deleted, or a name set in the meantime leaves things as they are and skips
        // `block`.
        if (!proposed || proposed->empty() || !self->context() || self->isDeleted() ||
            self->name()) {
            return;
        }
        self->setName(*proposed);
        // A failed save is ignored, and `block` is still called.
        try {
            self->context()->save();
        } catch (const Tern::Error&) {
            // The name stays set and goes with the next save.
        }
        if (block) {
            block(self);
        }
    });
}

void Contents::proposeNameAndDo(ClippingNameSources& sources, NameCompletion completion) {
    auto wrapper = itemsWrapper();
    if (!wrapper) {
        // Every path either calls `completion` once or hands it on to a proposer.
        return completion(std::nullopt);
    }
    const auto kinds = wrapper->kinds();
    // A link qualifies only when its visible text equals its target, that is, a bare address; a
    // link named by a URL name gets no proposal.
    if (presentationTypeOfKinds(kinds) == PresentationType::Link) {
        std::optional<std::string> target;
        preserveAnyFaultsOfItemsDuring([&] {
            const auto link = wrapper->readLink(sources.decoder);
            const auto linkTarget = link ? Quillbox::linkTarget(*link) : std::nullopt;
            if (linkTarget && Tern::utf8FromUTF16(link->string()) == *linkTarget) {
                target = linkTarget;
            }
        });
        if (!target) {
            return completion(std::nullopt);
        }
        return proposeNameForWebLink(sources, *target, std::move(completion));
    }
    // Final Cut Pro data is looked at only when the clipping does not present as a link.
    if (kinds & ContentKind::kFinalCutProData) {
        return proposeNameForFCPXDataAndDo(sources.defaults, std::move(completion));
    }
    completion(std::nullopt);
}

void Contents::proposeNameForWebLink(ClippingNameSources& sources, const std::string& address,
                                     NameCompletion completion) {
    sources.pageTitles.proposeNameForWebLink(address, std::move(completion));
}

void Contents::proposeNameForFCPXDataAndDo(const UserDefaults& defaults,
                                           NameCompletion completion) {
    // The user default turns off these names entirely.
    if (defaults.boolForKey("DisableLoadingDisplayNamesFromFCPXData")) {
        return completion(std::nullopt);
    }
    std::optional<FCPXClippingUnarchiver> unarchiver;
    preserveAnyFaultsOfItemsDuring([&] {
        // The first pair of the Final Cut Pro type across all items is unarchived; if there is
        // none, no names come back.
        const auto distinct = distinctTypesAndData();
        if (const auto pair = distinct.find(PasteboardType::kFinalCutProData);
            pair != distinct.end()) {
            unarchiver = FCPXClippingUnarchiver::createWithData(pair->second.data());
        }
    });
    const auto names = unarchiver ? unarchiver->displayNames() : std::vector<std::string>();
    if (names.empty()) {
        return completion(std::nullopt);
    }
    // Names ["A", "B", "C"] are joined as "A + B + C".
    std::string joined = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) {
        joined += " + ";
        joined += names[i];
    }
    completion(joined);
}

}  // namespace Quillbox
