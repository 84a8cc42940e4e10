// WebRes: one resource of a web archive (see WebArch): a dictionary whose "WebResourceURL" is the
// resource's address. The address is read when the resource is made, so a WebRes is plain data
// that may outlive its archive.
#pragma once

#include <optional>
#include <string>

#include "app/model/PropertyList.h"

namespace Quillbox {

class WebRes {
  public:
    explicit WebRes(PropertyList::Node dict);

    // The "WebResourceURL" string when it is a URI reference; none when absent or no URL.
    const std::optional<std::string>& url() const { return url_; }

  private:
    std::optional<std::string> url_;
};

}  // namespace Quillbox
