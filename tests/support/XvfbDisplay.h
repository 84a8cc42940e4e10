// XvfbDisplay: a private X server for one test program or test: Xvfb on the first free display
// number, which it reports through -displayfd, so that tests started side by side never share a
// display. Stopped by the destructor.
#pragma once

#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace Quillbox::Testing {

class XvfbDisplay {
  public:
    // Throws std::runtime_error when the server does not start.
    XvfbDisplay();

    // ":N".
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace Quillbox::Testing
