// MemoryPasteboard: a pasteboard held in memory. It is the pasteboard of tests and headless runs,
// and the program's private pasteboards (withUniqueName) that serve to turn objects into items.
//
// For tests it counts the data that readers pull from it, per type (a reader that needs only the
// types must pull none), and lets a test act as an application that adds representations to its
// content in stages, without a new change. Writes can be made to fail, as a clipboard whose
// selection owner is taken away mid-write does.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Pasteboard.h"

namespace Quillbox {

class MemoryPasteboard final : public Pasteboard {
  public:
    explicit MemoryPasteboard(std::string name);
    // A pasteboard with a name no other pasteboard made by this function in the process has.
    static std::unique_ptr<MemoryPasteboard> withUniqueName();

    const std::string& name() const override { return name_; }
    std::int64_t changeCount() const override { return changeCount_; }
    std::vector<PasteboardItem> items() const override;
    std::vector<std::string> types() const override;
    void clearContents() override;
    bool writeItems(std::vector<PasteboardItem> items) override;

    enum class WriteFault {
        None,
        // The write changes nothing and answers false.
        Refused,
        // The write empties the pasteboard (one change) and answers false.
        ClearedOnly,
    };
    // How the next writes fail, until set back to None.
    void setWriteFault(WriteFault fault) { writeFault_ = fault; }

    // As the owner of the current content: sets the data of `type` in the item at `itemIndex`
    // (appending a new item when `itemIndex` is the number of items) without a new change.
    void addData(std::size_t itemIndex, std::string type, ByteArray data);

    // How many times data of `type`, or of any type, was read from the pasteboard through the
    // items it handed out. Each snapshot's first read of a type counts.
    std::size_t dataRequestCount(std::string_view type) const;
    std::size_t dataRequestCount() const;
    void resetDataRequestCounts();

  private:
    using RequestCounts = std::map<std::string, std::size_t, std::less<>>;

    std::string name_;
    std::int64_t changeCount_ = 0;
    WriteFault writeFault_ = WriteFault::None;
    std::vector<PasteboardItem> items_;
    // Shared with the providers of the items handed out, which may outlive the pasteboard.
    std::shared_ptr<RequestCounts> requestCounts_ = std::make_shared<RequestCounts>();
};

}  // namespace Quillbox
