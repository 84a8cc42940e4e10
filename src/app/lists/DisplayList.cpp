/*
 * Keeps a display list's filters and its stored sort settings. changeFilters records the panel's
 * filter values and reports whether any changed, and fetchPredicate joins them with the subclass's
 * membership term. The sort accessors read and write the user defaults under keys that
 * idForProperty prefixes with the list's ID, falling back to the class constants when a key is
 * absent.
 */
#include "app/lists/DisplayList.h"

#include <algorithm>

#include "app/lists/SortController.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsPredicate.h"
#include "platform/UserDefaults.h"
#include "store/Key.h"

namespace Quillbox {
namespace {

// A value outside the enum's named cases falls out of the switch and gives false.
bool isPresentationType(std::uint32_t value) {
    switch (static_cast<PresentationType>(value)) {
        case PresentationType::Text:
        case PresentationType::Image:
        case PresentationType::File:
        case PresentationType::Link:
        case PresentationType::OtherTypes:
            return true;
    }
    return false;
}

}  // namespace

bool DisplayList::sameSearchStringAs(const std::optional<std::string>& searchString) const {
    // nullopt and "" count as the same search, while "a" and "A" differ, since non-empty texts
    // compare byte for byte.
    const bool empty = !searchString_ || searchString_->empty();
    const bool otherEmpty = !searchString || searchString->empty();
    if (empty || otherEmpty) {
        return empty && otherEmpty;
    }
    return *searchString_ == *searchString;
}

bool DisplayList::changeFilters(const std::shared_ptr<PasteboardContentsApp>& application,
                                std::uint32_t contentType,
                                const std::optional<std::string>& searchString) {
    // Every filter is compared and set, with no stop at the first change, so one call updates all
    // three.
    bool changed = false;
    // Applications compare by pointer, so the same application object counts as no change.
    if (application_ != application) {
        application_ = application;
        changed = true;
    }
    if (contentType_ != contentType) {
        contentType_ = contentType;
        changed = true;
    }
    if (!sameSearchStringAs(searchString)) {
        searchString_ = searchString;
        changed = true;
    }
    return changed;
}

Predicate DisplayList::fetchPredicate() const {
    std::vector<Predicate> terms;
    if (auto membership = fullListFetchPredicate()) {
        terms.push_back(std::move(*membership));
    }
    if (application_) {
        terms.push_back(Key("application") == application_);
    }
    // A type the content pop-up cannot offer (an old setting) filters nothing.
    if (contentType_ != 0 && isPresentationType(contentType_)) {
        terms.push_back(pasteboardContentsPredicate(static_cast<PresentationType>(contentType_)));
    }
    if (searchString_ && !searchString_->empty()) {
        terms.push_back(Key("name").containsFolded(*searchString_) ||
                        Key("itemsWrapper.string").containsFolded(*searchString_));
    }
    return Predicate::conjunction(std::move(terms));
}

std::string DisplayList::idForProperty(const std::string& property) const {
    // The ID "AllList" and "sortTag1" give the key "AllList.sortTag1".
    return displayListID() + "." + property;
}

int DisplayList::sortTag1() const {
    auto value = defaults_.objectForKey(idForProperty(kSortTag1));
    // Only an absent key gives the default; any stored value is converted with toInteger.
    return value.isNull() ? kDefaultSortTag1 : static_cast<int>(value.toInteger());
}

void DisplayList::setSortTag1(int tag) {
    defaults_.setInteger(tag, idForProperty(kSortTag1));
}

int DisplayList::sortTag2() const {
    auto value = defaults_.objectForKey(idForProperty(kSortTag2));
    return value.isNull() ? kDefaultSortTag2 : static_cast<int>(value.toInteger());
}

void DisplayList::setSortTag2(int tag) {
    defaults_.setInteger(tag, idForProperty(kSortTag2));
}

bool DisplayList::reverseSort() const {
    auto value = defaults_.objectForKey(idForProperty(kReverseSort));
    return value.isNull() ? kDefaultReverseSort : value.toBool();
}

void DisplayList::setReverseSort(bool reverse) {
    defaults_.setBool(reverse, idForProperty(kReverseSort));
}

bool DisplayList::sortsAnyOfContentsKeys(const std::vector<std::string>& keys) const {
    // The tags are read from the defaults on each call, so a setting just written is already seen.
    for (int tag : {sortTag1(), sortTag2()}) {
        for (const auto& used : SortController::contentsKeysUsedBySortTag(tag)) {
            if (std::find(keys.begin(), keys.end(), used) != keys.end()) {
                return true;
            }
        }
    }
    return false;
}

void DisplayList::removeFromUserDefaults() {
    // Removes the same three keys that the setters write, so a later list with the same ID starts
    // from the defaults.
    for (const char* property : {kSortTag1, kSortTag2, kReverseSort}) {
        defaults_.removeObjectForKey(idForProperty(property));
    }
}

}  // namespace Quillbox
