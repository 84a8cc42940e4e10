// DisplayList: one view of the history that the panel can show: its membership (every clipping,
// the unstarred ones, those with a shortcut, or one user list's), narrowed by the panel's three
// filters (source application, presentation type, search text), and its own sort settings.
//
// The sort settings are not held here but read from and written to the user defaults on every
// access, under "<displayListID>.<property>", so that they follow the list across launches and
// machines' settings files; absent keys read as the manual order, not reversed.
//
// Subclasses: AllList, UnstarredList, MyShortcutsList, FavoritesList. Display lists are made and
// owned by DisplayListController, one per kind and per user list. The defaults must outlive them.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Predicate.h"

namespace Quillbox {

class PasteboardContentsApp;
class PasteboardContentsList;
class UserDefaults;

class DisplayList {
  public:
    static constexpr int kDefaultSortTag1 = 5;
    static constexpr int kDefaultSortTag2 = 0;
    static constexpr bool kDefaultReverseSort = false;
    static constexpr char kSortTag1[] = "sortTag1";
    static constexpr char kSortTag2[] = "sortTag2";
    static constexpr char kReverseSort[] = "reverseSort";

    explicit DisplayList(UserDefaults& defaults) : defaults_(defaults) {}
    virtual ~DisplayList() = default;
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // What the kinds tell apart.
    virtual std::string title() const = 0;
    virtual std::shared_ptr<PasteboardContentsList> list() const { return nullptr; }
    // The membership term; none (always) for the whole history.
    virtual std::optional<Predicate> fullListFetchPredicate() const { return std::nullopt; }
    virtual std::string displayListID() const = 0;

    // The filters.
    const std::shared_ptr<PasteboardContentsApp>& application() const { return application_; }
    // A presentation type (PresentationType), 0 for any.
    std::uint32_t contentType() const { return contentType_; }
    const std::optional<std::string>& searchString() const { return searchString_; }
    // Sets each filter that differs; answers whether any did. An empty search text is the same
    // as none.
    bool changeFilters(const std::shared_ptr<PasteboardContentsApp>& application,
                       std::uint32_t contentType, const std::optional<std::string>& searchString);
    bool sameSearchStringAs(const std::optional<std::string>& searchString) const;

    // Membership, then application, then presentation type, then the search text (in the name or
    // in the text, ignoring case and diacritics, as one substring); an empty conjunction matches
    // every clipping.
    Predicate fetchPredicate() const;

    // The sort settings (see above).
    int sortTag1() const;
    void setSortTag1(int tag);
    int sortTag2() const;
    void setSortTag2(int tag);
    bool reverseSort() const;
    void setReverseSort(bool reverse);
    std::string idForProperty(const std::string& property) const;
    bool hasSortTag(int tag) const { return tag == sortTag1() || tag == sortTag2(); }
    // Whether the primary or secondary order reads any of these clipping key paths.
    bool sortsAnyOfContentsKeys(const std::vector<std::string>& keys) const;
    // Where a new clipping likely lands: the front unless the list is reversed.
    bool newEntriesLikelyNearFront() const { return !reverseSort(); }
    // Forgets the sort settings (the list is going away).
    void removeFromUserDefaults();

  private:
    UserDefaults& defaults_;
    std::shared_ptr<PasteboardContentsApp> application_;
    std::uint32_t contentType_ = 0;
    std::optional<std::string> searchString_;
};

}  // namespace Quillbox
