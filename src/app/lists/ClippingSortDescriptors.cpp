/*
 * Maps each sort tag to sort descriptors and decides which secondary tag follows a choice of
 * primary tag. forSortTag builds descriptors whose comparators keep copies of the names-first flag
 * or of this object, and forSortTags chains a primary and a secondary tag.
 * secondaryTagAfterChoosing feeds sortTagPairs, which lists every pair that choosing can reach.
 * Shortcut texts are compared by parsing them as key codes and comparing their display text.
 */
#include "app/lists/ClippingSortDescriptors.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "app/lists/ClippingSortKey.h"
#include "app/lists/ClippingSortSchema.h"
#include "store/Key.h"
#include "store/StoredObject.h"

namespace Quillbox {

namespace {

// A shortcut that is absent or not a string reads as the empty string, which the shortcut
// comparators treat as no shortcut.
std::string shortcutOf(StoredObject& clipping) {
    const Value& value = clipping.value("shortcut");
    return value.isString() ? value.asString() : std::string();
}

// ICU lowercases by Unicode rules, so letters outside ASCII change too; the text passes through
// UTF-16 and comes back as UTF-8.
std::string lowercased(const std::string& text) {
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower()
        .toUTF8String(lower);
    return lower;
}

}  // namespace

ClippingSortDescriptors::ClippingSortDescriptors(bool sortByNamesFirst,
                                                 ShortcutDisplayText shortcutDisplayText)
    : sortByNamesFirst_(sortByNamesFirst), shortcutDisplayText_(std::move(shortcutDisplayText)) {}

int ClippingSortDescriptors::compareShortcuts(const std::string& a, const std::string& b) const {
    auto parsedA = KeyCodeAndModifiers::fromText(a);
    auto parsedB = KeyCodeAndModifiers::fromText(b);
    // When only one text parses, that one sorts first, so key-code shortcuts come before any other
    // text.
    if (parsedA.has_value() != parsedB.has_value()) {
        return parsedA ? -1 : 1;
    }
    if (!parsedA) {
        return a.compare(b);
    }
    auto display = [&](const KeyCodeAndModifiers& shortcut) {
        std::string text = shortcutDisplayText_(shortcut);
        // Only shortcuts without modifiers are lowercased, so bare keys compare regardless of
        // case; modified ones compare by their display text as given.
        return shortcut.modifiers() == 0 ? lowercased(text) : text;
    };
    return display(*parsedA).compare(display(*parsedB));
}

std::vector<SortDescriptor> ClippingSortDescriptors::forSortTag(int tag, bool reverse) const {
    // "Ascending when reversed": the orders whose natural direction is newest or most first.
    bool ascendingR = reverse;
    // With reverse false, creation date sorts descending (newest first) and the manual rank sorts
    // ascending.
    bool ascendingNotR = !reverse;
    switch (tag) {
        case 1:
            return {{.keyPath = "creationDate", .ascending = ascendingR}};
        case 2: {
            // Only clippings with a shortcut differ; there are few, so a fetch sorts them in
            // memory and leaves the rest to the next order. Having a shortcut sorts ascending when
            // reversed, like the other "most first" orders: not reversed, the clippings without
            // one come first, which is what users of this order have always seen.
            Predicate withShortcut = Key("shortcut") > Value(std::string());
            return {{.keyPath = "shortcut",
                     .ascending = ascendingR,
                     .comparator =
                         [](StoredObject& a, StoredObject& b) {
                             // Gives -1 when only a has a shortcut, 1 when only b has one, and 0
                             // otherwise; the descriptor's direction decides which group leads.
                             return int(shortcutOf(a).empty()) - int(shortcutOf(b).empty());
                         },
                     .scope = withShortcut},
                    {.keyPath = "shortcut",
                     .ascending = ascendingNotR,
                     .comparator =
                         [self = *this](StoredObject& a, StoredObject& b) {
                             // The lambda captures a copy of this object, with its flag and
                             // display-text function, so it does not depend on this object staying
                             // alive.
                             return self.compareShortcuts(shortcutOf(a), shortcutOf(b));
                         },
                     .scope = withShortcut}};
        }
        case 3:
            return {{.keyPath = "lastUseDate", .ascending = ascendingR}};
        case 4:
            return {{.keyPath = "useCount", .ascending = ascendingR}};
        case 5:
            // The manual order uses the lowest rank first, and ties go to the newest clipping.
            return {{.keyPath = "rankInList", .ascending = ascendingNotR},
                    {.keyPath = "creationDate", .ascending = ascendingR}};
        case 6:
            // Sorts by the stored column that holds the user list's name, not through the
            // relationship.
            return {{.keyPath = "list.name",
                     .ascending = ascendingR,
                     .storedKey = ClippingSortSchema::kListNameColumn}};
        case 7: {
            // The flag is copied into a local variable so that the lambda captures it by value
            // rather than capturing this.
            bool namesFirst = sortByNamesFirst_;
            auto key = [namesFirst](StoredObject& clipping) {
                // Without an items wrapper the text is a null Value, so the key comes from the
                // name alone or is the empty blob.
                auto wrapper = clipping.object("itemsWrapper");
                return ClippingSortKey::of(clipping.value("name"),
                                           wrapper ? wrapper->value("string") : Value(),
                                           namesFirst);
            };
            // On the clipping itself; the key path names what changes its key beyond its name.
            return {{.keyPath = "itemsWrapper.string",
                     .ascending = ascendingNotR,
                     .comparator =
                         [key](StoredObject& a, StoredObject& b) {
                             return ClippingSortKey::compare(key(a), key(b));
                         },
                     .storedKey = ClippingSortSchema::sortKeyColumn(namesFirst)}};
        }
        default:
            return {};
    }
}

std::vector<SortDescriptor> ClippingSortDescriptors::forSortTags(int primary, int secondary,
                                                                 bool reverse) const {
    auto descriptors = forSortTag(primary, reverse);
    // An equal secondary is skipped so the same descriptors are not repeated; an unknown primary
    // gives none even when the secondary is valid.
    if (!descriptors.empty() && secondary != primary) {
        for (auto& descriptor : forSortTag(secondary, reverse)) {
            descriptors.push_back(std::move(descriptor));
        }
    }
    return descriptors;
}

int ClippingSortDescriptors::secondaryTagAfterChoosing(int chosen, int previous, int secondary) {
    if (chosen == previous) {
        return secondary;
    }
    switch (chosen) {
        case 2:
        case 4:
        case 6:
        case 7:
            // Previous 5, choosing 4, gives secondary 1. Previous 3, choosing 7, gives 3. Choosing
            // 1, 3 or 5 gives 0.
            return previous == 2 || previous == 5 || previous == 6 ? 1 : previous;
        default:
            return 0;
    }
}

std::vector<std::pair<int, int>> ClippingSortDescriptors::sortTagPairs() {
    std::vector<std::pair<int, int>> pairs;
    // Choosing the same tag again is skipped, since it keeps the secondary as it is; the find
    // drops duplicates. For example, choosing 4 after 1, 2, 5 or 6 always yields (4,1), so it is
    // listed once.
    for (int chosen = kFirstSortTag; chosen <= kLastSortTag; ++chosen) {
        for (int previous = kFirstSortTag; previous <= kLastSortTag; ++previous) {
            if (previous == chosen) {
                continue;
            }
            std::pair<int, int> pair{chosen, secondaryTagAfterChoosing(chosen, previous, 0)};
            if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
                pairs.push_back(pair);
            }
        }
    }
    return pairs;
}

}  // namespace Quillbox
