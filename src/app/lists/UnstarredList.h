// UnstarredList: the display list of the clippings filed in no user list.
#pragma once

#include "app/lists/DisplayList.h"
#include "store/Key.h"

namespace Quillbox {

class UnstarredList final : public DisplayList {
  public:
    static constexpr char kTitle[] = "Unstarred";
    static constexpr char kID[] = "UnstarredList";

    using DisplayList::DisplayList;

    std::string title() const override { return kTitle; }
    std::string displayListID() const override { return kID; }
    std::optional<Predicate> fullListFetchPredicate() const override {
        static const Predicate unstarred = Key("list") == Value();
        return unstarred;
    }
};

}  // namespace Quillbox
