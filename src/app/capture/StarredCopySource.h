// StarredCopySource: what the core controller asks of copy-and-star: the user list that copies are
// being starred into right now, if any, and marking a new clipping for it. This base answers that
// nothing is being starred, which is the behaviour while copy-and-star is not set up.
#pragma once

#include <memory>

namespace Quillbox {

class PasteboardContents;
class PasteboardContentsList;

class StarredCopySource {
  public:
    virtual ~StarredCopySource() = default;

    virtual std::shared_ptr<PasteboardContentsList> currentStarredCopyList() { return nullptr; }
    virtual void markAsStarredCopyIfEnabled(const std::shared_ptr<PasteboardContents>&) {}
};

}  // namespace Quillbox
