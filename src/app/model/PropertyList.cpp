/*
 * Reads a property list through one Node type that wraps either a libplist node or an object index
 * inside a BinaryPropertyList. Every Node method checks binary_ first and then takes the binary
 * path or the libplist path. parse checks PropertyListLimits before anything else. It then sends
 * data that starts with "bplist" to BinaryPropertyList::open and all other data to libplist's
 * plist_from_memory. The PropertyList owns whichever representation it got, and root() builds a
 * Node of the matching kind.
 */
#include "app/model/PropertyList.h"

#include <plist/plist.h>

#include <string>

#include "app/model/PropertyListLimits.h"

namespace Quillbox {
namespace {

// The length beyond which libplist keeps an index of an array's elements.
constexpr std::size_t kIndexedArrayLength = 100;

// Mapping null to PLIST_NONE makes an absent node fail every type test without calling libplist on
// a null pointer.
plist_type typeOf(void* node) {
    return node ? plist_get_node_type(node) : PLIST_NONE;
}

// Adapts plist_free to the deleter type that root_ needs.
void freeTree(void* root) {
    plist_free(root);
}

// Only the six-byte prefix is checked here. The full "bplist00" header is checked by the limits,
// and data shorter than the prefix goes down the XML path.
bool isBinary(std::span<const std::uint8_t> data) {
    constexpr std::string_view kMagic = "bplist";
    return data.size() >= kMagic.size() &&
           std::string_view(reinterpret_cast<const char*>(data.data()), kMagic.size()) == kMagic;
}

}  // namespace

using Kind = BinaryPropertyList::Kind;

PropertyList::PropertyList(void* root) : root_(root, freeTree) {}

// root_ still gets its deleter while holding null, so both constructors produce the same member
// types.
PropertyList::PropertyList(std::unique_ptr<BinaryPropertyList> binary)
    : root_(nullptr, freeTree), binary_(std::move(binary)) {}

PropertyList::Node PropertyList::root() const {
    return binary_ ? Node(binary_.get(), binary_->top()) : Node(root_.get());
}

std::optional<PropertyList> PropertyList::parse(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return std::nullopt;
    }
    // The limits run before either parser, so neither parser sees data that is too large, too deep
    // or has too many nodes.
    const bool acceptable = isBinary(data) ? PropertyListLimits::isAcceptableBinary(data)
                                           : PropertyListLimits::isAcceptableText(data);
    if (!acceptable) {
        return std::nullopt;
    }
    if (isBinary(data)) {
        auto binary = BinaryPropertyList::open(data);
        if (!binary) {
            return std::nullopt;
        }
        return PropertyList(std::move(binary));
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()),
                      static_cast<std::uint32_t>(data.size()), &root);
    // plist_from_memory leaves root null when the text does not parse.
    if (!root) {
        return std::nullopt;
    }
    return PropertyList(root);
}

bool PropertyList::Node::isDictionary() const {
    if (binary_) {
        return binary_->kind(object_) == Kind::Dictionary;
    }
    return typeOf(node_) == PLIST_DICT;
}
bool PropertyList::Node::isArray() const {
    if (binary_) {
        return binary_->kind(object_) == Kind::Array;
    }
    return typeOf(node_) == PLIST_ARRAY;
}

PropertyList::Node PropertyList::Node::operator[](std::string_view key) const {
    if (binary_) {
        // A missing value comes back as an empty optional, and the two-argument constructor turns
        // that into an absent node.
        return Node(binary_, binary_->valueForKey(object_, key));
    }
    if (!isDictionary()) {
        return {};
    }
    // The copy makes the key NUL-terminated for libplist's C interface.
    return Node(plist_dict_get_item(node_, std::string(key).c_str()));
}

std::size_t PropertyList::Node::size() const {
    if (binary_) {
        // Multiplying by 0 stops a dictionary's entry count from being reported as a size.
        return binary_->count(object_) * (isArray() ? 1 : 0);
    }
    return isArray() ? plist_array_get_size(node_) : 0;
}

PropertyList::Node PropertyList::Node::operator[](std::size_t index) const {
    if (binary_) {
        return Node(binary_, binary_->element(object_, index));
    }
    // The bounds check makes an out-of-range index read as an absent node.
    if (index >= size()) {
        return {};
    }
    return Node(plist_array_get_item(node_, static_cast<std::uint32_t>(index)));
}

std::vector<PropertyList::Node> PropertyList::Node::elements() const {
    std::vector<Node> result;
    if (!isArray()) {
        return result;
    }
    const std::size_t count = size();
    result.reserve(count);
    if (binary_) {
        for (std::size_t i = 0; i < count; ++i) {
            result.push_back(Node(binary_, binary_->element(object_, i)));
        }
        return result;
    }
    // libplist finds an element by walking the array from its start unless the array has an
    // index, which it builds when something is inserted into a long array; the parser inserts
    // nothing that way. One element appended and removed again gets a long array its index, so
    // this walk is linear rather than quadratic.
    if (count > kIndexedArrayLength) {
        plist_array_append_item(node_, plist_new_bool(0));
        // Removes the element appended just above, at index count. For example, a 150-element
        // array has element 150 appended and then removed, leaving the same 150 elements.
        plist_array_remove_item(node_, static_cast<std::uint32_t>(count));
    }
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(Node(plist_array_get_item(node_, static_cast<std::uint32_t>(i))));
    }
    return result;
}

std::optional<std::string_view> PropertyList::Node::string() const {
    if (binary_) {
        return binary_->string(object_);
    }
    if (typeOf(node_) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node_, &length);
    // A string node with no text reads as an empty string, not as an absent value.
    return text ? std::string_view(text, length) : std::string_view();
}

std::optional<std::span<const std::uint8_t>> PropertyList::Node::data() const {
    if (binary_) {
        return binary_->data(object_);
    }
    if (typeOf(node_) != PLIST_DATA) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node_, &length);
    if (!bytes) {
        return std::span<const std::uint8_t>();
    }
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes), length);
}

std::optional<std::uint64_t> PropertyList::Node::uid() const {
    if (binary_) {
        // A native UID object comes first. Otherwise the value is the "CF$UID" entry of a
        // dictionary that has exactly one entry.
        if (const auto value = binary_->uid(object_)) {
            return value;
        }
        if (binary_->count(object_) == 1 && isDictionary()) {
            if (const auto number = binary_->valueForKey(object_, "CF$UID")) {
                return binary_->integer(*number);
            }
        }
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (typeOf(node_) == PLIST_UID) {
        plist_get_uid_val(node_, &value);
        return value;
    }
    // For example, XML with a one-entry dictionary whose "CF$UID" key holds the integer 7 gives 7.
    // A second entry, or a non-integer value, gives nothing.
    if (isDictionary() && plist_dict_get_size(node_) == 1) {
        plist_t number = plist_dict_get_item(node_, "CF$UID");
        if (typeOf(number) == PLIST_UINT) {
            plist_get_uint_val(number, &value);
            return value;
        }
    }
    return std::nullopt;
}

bool PropertyList::Node::isScalar() const {
    if (binary_) {
        const Kind kind = binary_->kind(object_);
        return kind == Kind::Integer || kind == Kind::Real || kind == Kind::Boolean;
    }
    const auto type = typeOf(node_);
    return type == PLIST_UINT || type == PLIST_REAL || type == PLIST_BOOLEAN;
}

}  // namespace Quillbox
