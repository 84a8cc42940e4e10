// PropertyList: a parsed property list (binary or XML), read through PropertyList::Node views.
// Data passes PropertyListLimits before the parser sees it; what fails there or does not parse
// gives no property list. Binary lists are read in place (BinaryPropertyList); XML ones are
// parsed into a tree by libplist. Reading never throws: a node of the wrong type, a missing key or
// an index out of range reads as an absent node, and an absent node reads as nothing.
//
// Ownership: the PropertyList owns the tree; a Node is valid while its PropertyList lives.
// A PropertyList may move between threads but is not to be shared while it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/BinaryPropertyList.h"

namespace Quillbox {

class PropertyList {
  public:
    class Node {
      public:
        Node() = default;

        bool exists() const { return node_ != nullptr || binary_ != nullptr; }
        bool isDictionary() const;
        bool isArray() const;

        // Dictionaries: the value for `key`, absent when there is none. There is no walk over
        // the keys: libplist aborts when asked for a key that holds a NUL character.
        Node operator[](std::string_view key) const;

        // Arrays: the number of elements (0 for anything else), the element at `index` (for a
        // few reads: it may walk the array), and all of them in time linear in their number
        // (which gives a long array an index inside the tree: reading is not thread-safe).
        std::size_t size() const;
        Node operator[](std::size_t index) const;
        std::vector<Node> elements() const;

        std::optional<std::string_view> string() const;
        std::optional<std::span<const std::uint8_t>> data() const;
        // A keyed archive's reference to one of its objects (in XML a dictionary whose one
        // entry "CF$UID" is that integer).
        std::optional<std::uint64_t> uid() const;
        // Integers, reals and booleans: whether it is one of those.
        bool isScalar() const;

      private:
        friend class PropertyList;
        explicit Node(void* node) : node_(node) {}
        Node(const BinaryPropertyList* list, std::optional<std::uint64_t> object)
            : binary_(object ? list : nullptr), object_(object.value_or(0)) {}

        // A libplist node, or an object of a binary list.
        void* node_ = nullptr;
        const BinaryPropertyList* binary_ = nullptr;
        std::uint64_t object_ = 0;
    };

    static std::optional<PropertyList> parse(std::span<const std::uint8_t> data);

    Node root() const;

  private:
    explicit PropertyList(void* root);
    explicit PropertyList(std::unique_ptr<BinaryPropertyList> binary);
    std::unique_ptr<void, void (*)(void*)> root_;
    std::unique_ptr<BinaryPropertyList> binary_;
};

}  // namespace Quillbox
