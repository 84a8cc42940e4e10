// MyShortcutsList: the display list of the clippings that have a keyboard shortcut of their own.
#pragma once

#include "app/lists/DisplayList.h"
#include "store/Key.h"

namespace Quillbox {

class MyShortcutsList final : public DisplayList {
  public:
    static constexpr char kTitle[] = "My Shortcuts";
    static constexpr char kID[] = "MyShortcutsList";

    using DisplayList::DisplayList;

    std::string title() const override { return kTitle; }
    std::string displayListID() const override { return kID; }
    std::optional<Predicate> fullListFetchPredicate() const override {
        static const Predicate withShortcut = Key("shortcut") != Value();
        return withShortcut;
    }
};

}  // namespace Quillbox
