/*
 * Resolves the command line's selection of clippings. The options pick one of the panel's display
 * lists and its filters, and the constructor derives the sort descriptors the panel would use.
 * Every query builds one fetch request from that predicate and order. Indexes are offsets into
 * that request, so positions in ids and the indexes that clipping accepts agree; bad options
 * surface as CommandError.
 */
#include "app/command/ClippingSelection.h"

#include <charconv>

#include "app/command/CommandError.h"
#include "app/lists/AllList.h"
#include "app/lists/ClippingSortDescriptors.h"
#include "app/lists/FavoritesList.h"
#include "app/lists/MyShortcutsList.h"
#include "app/lists/SortController.h"
#include "app/lists/UnstarredList.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "platform/UserDefaults.h"
#include "store/Key.h"
#include "store/ObjectContext.h"

namespace Quillbox {
namespace {

std::shared_ptr<PasteboardContentsList> listNamed(ObjectContext& context, const std::string& name) {
    // When several lists share a name, the oldest by creation date is taken.
    auto lists = context.fetch<PasteboardContentsList>(
        {.entityName = EntityName::kList,
         .predicate = Key("name") == name,
         .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}},
         .limit = 1});
    if (lists.empty()) {
        throw CommandError("No list named \"" + name + "\"");
    }
    return lists.front();
}

std::unique_ptr<DisplayList> makeDisplayList(ObjectContext& context, UserDefaults& defaults,
                                             const ClippingSelection::Options& options) {
    using Membership = ClippingSelection::Options::Membership;
    switch (options.membership) {
        case Membership::Unstarred:
            return std::make_unique<UnstarredList>(defaults);
        case Membership::Shortcuts:
            return std::make_unique<MyShortcutsList>(defaults);
        case Membership::List:
            return std::make_unique<FavoritesList>(defaults, listNamed(context, options.listName));
        case Membership::All:
            break;
    }
    // All, and any other value, gives the list of every clipping.
    return std::make_unique<AllList>(defaults);
}

}  // namespace

ClippingSelection::ClippingSelection(ObjectContext& context, UserDefaults& defaults,
                                     const Options& options)
    : context_(context), displayList_(makeDisplayList(context, defaults, options)) {
    std::shared_ptr<PasteboardContentsApp> application;
    if (options.application) {
        application = PasteboardContentsApp::applicationWithBundleID(*options.application, context);
        // An unknown bundle ID is an error. Without the option, a null application is passed to
        // changeFilters.
        if (!application) {
            throw CommandError("No application with the bundle ID \"" + *options.application +
                               "\"");
        }
    }
    // The display list keeps these filters, and request reads its fetchPredicate on each call
    // rather than a stored copy.
    displayList_->changeFilters(application, options.contentType, options.search);
    // The panel's order for this display list; shortcuts sort by their stored text form, which
    // needs no keyboard layout.
    sortDescriptors_ =
        ClippingSortDescriptors(defaults.boolForKey(SortController::kSortByNamesFirst),
                                [](const KeyCodeAndModifiers& shortcut) { return shortcut.text(); })
            .forSortTags(displayList_->sortTag1(), displayList_->sortTag2(),
                         displayList_->reverseSort());
}

ClippingSelection::~ClippingSelection() = default;

// Each call builds the request anew from the list's predicate and the stored order, so offset and
// limit page through the same sequence.
FetchRequest ClippingSelection::request(std::size_t offset, std::size_t limit) const {
    return {.entityName = EntityName::kContents,
            .predicate = displayList_->fetchPredicate(),
            .sortDescriptors = sortDescriptors_,
            .limit = limit,
            .offset = offset};
}

std::vector<ObjectID> ClippingSelection::ids(std::size_t offset, std::size_t limit) const {
    return context_.fetchIDs(request(offset, limit));
}

std::size_t ClippingSelection::count() const {
    return context_.count(request());
}

// Any text containing "://" is taken as a URI. A decimal index never contains it, so the two forms
// cannot be confused.
bool ClippingSelection::isURI(const std::string& reference) {
    return reference.find("://") != std::string::npos;
}

std::shared_ptr<PasteboardContents> ClippingSelection::clipping(
    const std::string& reference) const {
    if (isURI(reference)) {
        // The cast gives null when the URI names an object that is not a clipping, and isValid
        // then rejects a clipping that is not valid.
        auto contents =
            std::dynamic_pointer_cast<PasteboardContents>(context_.objectWithURI(reference));
        if (!contents || !contents->isValid()) {
            throw CommandError("No clipping " + reference);
        }
        return contents;
    }
    std::size_t index = 0;
    const char* end = reference.data() + reference.size();
    // from_chars accepts only unsigned decimal digits, so "-1", "+3", " 3" and values beyond
    // size_t fail. The parsed.ptr check below rejects trailing text such as "3x".
    const auto parsed = std::from_chars(reference.data(), end, index);
    if (reference.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
        throw CommandError("Not a clipping index or URI: " + reference);
    }
    // Index 3 fetches the one clipping at offset 3 in the selection's order, the fourth row,
    // counting from zero like positions in ids.
    auto found = context_.fetch<PasteboardContents>(request(index, 1));
    if (found.empty()) {
        throw CommandError("No clipping at index " + reference);
    }
    return found.front();
}

}  // namespace Quillbox
