// AllList: the display list of every clipping, titled with the product's name.
#pragma once

#include "app/lists/DisplayList.h"

namespace Quillbox {

class AllList final : public DisplayList {
  public:
    static constexpr char kTitle[] = "Quillbox";
    static constexpr char kID[] = "AllList";

    using DisplayList::DisplayList;

    std::string title() const override { return kTitle; }
    std::string displayListID() const override { return kID; }
};

}  // namespace Quillbox
