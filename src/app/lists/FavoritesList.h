// FavoritesList: the display list of one user list's clippings, titled with the list's name and
// identified by the URI of the list's object ID, so that its sort settings follow the list.
// Holds the list; the list should be saved before the display list's ID is used, as a temporary
// ID's URI does not survive a restart.
#pragma once

#include "app/lists/DisplayList.h"
#include "app/model/PasteboardContentsList.h"
#include "store/Key.h"

namespace Quillbox {

class FavoritesList final : public DisplayList {
  public:
    FavoritesList(UserDefaults& defaults, std::shared_ptr<PasteboardContentsList> list)
        : DisplayList(defaults), list_(std::move(list)) {}

    std::string title() const override { return list_->name(); }
    std::string displayListID() const override { return list_->objectID().uriRepresentation(); }
    std::shared_ptr<PasteboardContentsList> list() const override { return list_; }
    // Made on each use: the list's ID changes from temporary to permanent when it is saved.
    std::optional<Predicate> fullListFetchPredicate() const override {
        return Key("list") == list_;
    }

  private:
    std::shared_ptr<PasteboardContentsList> list_;
};

}  // namespace Quillbox
