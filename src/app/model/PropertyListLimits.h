// PropertyListLimits: checks that property-list data stays within what the program is willing to
// read, before a reader sees it. libplist builds its trees recursively and expands shared
// references into copies, so nesting, a reference cycle or a small file that names one object a
// million times would exhaust its stack or memory; any application can put such data on the
// clipboard. Binary lists, which we read in place, are held to the same bounds, so that code
// walking what it reads is never handed a cycle or an explosion of references. The checks are
// iterative, bounded by kMaxNodes steps, and need no memory beyond a stack of at most kMaxDepth
// entries per level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Quillbox {

class PropertyListLimits {
  public:
    static constexpr std::size_t kMaxBytes = 32 << 20;
    // Containers inside containers, the top level being depth 1.
    static constexpr std::size_t kMaxDepth = 256;
    // Objects of the tree the parser would build, every shared reference counted each time.
    static constexpr std::size_t kMaxNodes = 1 << 21;

    // Binary data ("bplist00"): a sound header, trailer and offset table, every object inside the
    // object area, every reference naming an object, and the tree from the top object within
    // the bounds above (a cycle is a tree too deep).
    static bool isAcceptableBinary(std::span<const std::uint8_t> data);
    // Any other (XML) data: no more than kMaxDepth nested arrays and dictionaries and no more than
    // kMaxNodes tags. The count is taken on the raw text, so it may refuse what a comment holds.
    static bool isAcceptableText(std::span<const std::uint8_t> data);
};

}  // namespace Quillbox
