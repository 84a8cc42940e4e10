// WebArch: a web archive as browsers put it on the clipboard ("com.apple.webarchive"): a property
// list whose top-level dictionary holds the page's main resource under "WebMainResource". Only
// the main resource's address is read (as the clipping's source). Data that is no property list,
// or whose top level is no dictionary, leaves `dict` absent. Not to be shared across threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "app/model/PropertyList.h"
#include "app/model/WebRes.h"

namespace Quillbox {

class WebArch {
  public:
    explicit WebArch(std::span<const std::uint8_t> data);

    // The top-level dictionary, absent when the data held none.
    PropertyList::Node dict() const;
    // The "WebMainResource" entry when it is a dictionary.
    std::optional<WebRes> mainResource() const;

  private:
    std::optional<PropertyList> list_;
};

}  // namespace Quillbox
