/*
 * Stores an item's types as an ordered list of entries, each pointing to shared LazyData that
 * holds either bytes or a provider. setData and setDataProvider each build a fresh LazyData and
 * hand it to setEntry; data() finds the entry and asks its LazyData, which runs the provider on
 * the first read and caches the result.
 */
#include "platform/PasteboardItem.h"

#include <algorithm>
#include <utility>

namespace Quillbox {

struct PasteboardItem::LazyData {
    DataProvider provider;
    Data data;

    const Data& get() {
        if (provider) {
            // Taken out first, so that a provider reading its own type gets no data instead of
            // running again.
            const DataProvider run = std::exchange(provider, nullptr);
            // The result is cached even when null, so a provider that fails is not run again.
            data = run();
        }
        return data;
    }
};

bool PasteboardItem::setData(std::string type, ByteArray data) {
    auto lazy = std::make_shared<LazyData>();
    lazy->data = std::make_shared<const ByteArray>(std::move(data));
    return setEntry(std::move(type), std::move(lazy));
}

bool PasteboardItem::setDataProvider(std::string type, DataProvider provider) {
    auto lazy = std::make_shared<LazyData>();
    lazy->provider = std::move(provider);
    return setEntry(std::move(type), std::move(lazy));
}

bool PasteboardItem::setEntry(std::string type, std::shared_ptr<LazyData> data) {
    if (type.empty()) {
        return false;
    }
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const Entry& entry) { return entry.type == type; });
    // Replacing points this copy's entry at the new LazyData; other copies still share the old one
    // and keep its data.
    if (same != entries_.end()) {
        same->data = std::move(data);
    } else {
        entries_.push_back({std::move(type), std::move(data)});
    }
    return true;
}

std::vector<std::string> PasteboardItem::types() const {
    std::vector<std::string> types;
    types.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        types.push_back(entry.type);
    }
    return types;
}

bool PasteboardItem::hasType(std::string_view type) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.type == type; });
}

PasteboardItem::Data PasteboardItem::data(std::string_view type) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.type == type; });
    // Types are matched by exact name, with a linear search over the entries.
    return found == entries_.end() ? nullptr : found->data->get();
}

}  // namespace Quillbox
