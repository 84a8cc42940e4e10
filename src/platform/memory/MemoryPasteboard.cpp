/*
 * Keeps the items in memory and counts a change on each clear or successful write. Readers get
 * copies whose data providers count every read in a map they share with the pasteboard.
 * writeFault_ decides the outcome of each write, and addData changes the content without counting
 * a change.
 */
#include "platform/memory/MemoryPasteboard.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "tern/Assert.h"

namespace Quillbox {

MemoryPasteboard::MemoryPasteboard(std::string name) : name_(std::move(name)) {}

std::unique_ptr<MemoryPasteboard> MemoryPasteboard::withUniqueName() {
    // The counter is atomic, so calls from several threads still get distinct numbers; the first
    // name ends in ".1".
    static std::atomic<std::uint64_t> lastNumber{0};
    return std::make_unique<MemoryPasteboard>("Quillbox.private." + std::to_string(++lastNumber));
}

std::vector<PasteboardItem> MemoryPasteboard::items() const {
    std::vector<PasteboardItem> snapshot;
    snapshot.reserve(items_.size());
    for (const PasteboardItem& item : items_) {
        // The snapshot reads the content as it is now, even if the pasteboard changes later.
        const auto source = std::make_shared<const PasteboardItem>(item);
        PasteboardItem& copy = snapshot.emplace_back();
        for (std::string& type : item.types()) {
            // The providers hold the map's shared_ptr, so they can still count after the
            // pasteboard is destroyed, and resetDataRequestCounts clears the very map they update.
            copy.setDataProvider(type, [source, type, counts = requestCounts_] {
                ++(*counts)[type];
                return source->data(type);
            });
        }
    }
    return snapshot;
}

std::vector<std::string> MemoryPasteboard::types() const {
    std::vector<std::string> types;
    for (const PasteboardItem& item : items_) {
        for (std::string& type : item.types()) {
            // Each type is kept once, in order of first appearance: items {a, b} and {b, c} give
            // a, b, c.
            if (std::find(types.begin(), types.end(), type) == types.end()) {
                types.push_back(std::move(type));
            }
        }
    }
    return types;
}

void MemoryPasteboard::clearContents() {
    items_.clear();
    ++changeCount_;
}

bool MemoryPasteboard::writeItems(std::vector<PasteboardItem> items) {
    switch (writeFault_) {
        case WriteFault::Refused:
            return false;
        case WriteFault::ClearedOnly:
            // This counts one change through clearContents and writes none of the items.
            clearContents();
            return false;
        case WriteFault::None:
            break;
    }
    items_ = std::move(items);
    ++changeCount_;
    return true;
}

void MemoryPasteboard::addData(std::size_t itemIndex, std::string type, ByteArray data) {
    // An index equal to the item count appends a new item; any larger index is asserted.
    TERN_ASSERT(itemIndex <= items_.size(), "Platform/Memory/MemoryPasteboard");
    if (itemIndex == items_.size()) {
        items_.emplace_back();
    }
    items_[itemIndex].setData(std::move(type), std::move(data));
}

std::size_t MemoryPasteboard::dataRequestCount(std::string_view type) const {
    // find with the transparent comparator looks up the string_view without inserting, so a type
    // never read answers 0.
    const auto found = requestCounts_->find(type);
    return found == requestCounts_->end() ? 0 : found->second;
}

std::size_t MemoryPasteboard::dataRequestCount() const {
    std::size_t total = 0;
    for (const auto& [type, count] : *requestCounts_) {
        total += count;
    }
    return total;
}

void MemoryPasteboard::resetDataRequestCounts() {
    requestCounts_->clear();
}

}  // namespace Quillbox
