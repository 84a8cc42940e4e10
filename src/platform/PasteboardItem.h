// PasteboardItem: one item of a pasteboard, an ordered list of types (type identifiers such as
// "public.utf8-plain-text"), each with its data. The data of a type is either given at once or
// produced by a provider on the first read, so that a pasteboard can offer many representations
// and pay only for those that are read.
//
// Copies are cheap and share the data of each type: a provider runs at most once however many
// copies read it. The list of types is each copy's own: setting a type in one copy leaves the
// others as they were.
//
// Threads: an item and its copies are used on one thread at a time (the main thread).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteArray.h"

namespace Quillbox {

class PasteboardItem {
  public:
    // Read-only, shared data; null when there is none.
    using Data = std::shared_ptr<const ByteArray>;
    // Produces the data of one type, or null when it cannot be provided. Called at most once.
    using DataProvider = std::function<Data()>;

    // Sets the data of `type`: in its place when the item has the type, else as the last type. An
    // empty type names nothing: nothing is set and the answer is false.
    bool setData(std::string type, ByteArray data);
    // The same with data that `provider` produces when the type is first read.
    bool setDataProvider(std::string type, DataProvider provider);

    std::vector<std::string> types() const;
    bool hasType(std::string_view type) const;
    bool empty() const { return entries_.empty(); }

    // The data of `type`, or null when the item has no such type or its provider could not
    // provide it. Reading a provided type for the first time runs its provider.
    Data data(std::string_view type) const;

  private:
    struct LazyData;
    struct Entry {
        std::string type;
        std::shared_ptr<LazyData> data;
    };

    bool setEntry(std::string type, std::shared_ptr<LazyData> data);

    std::vector<Entry> entries_;
};

}  // namespace Quillbox
