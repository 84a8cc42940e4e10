/*
 * Turns the bytes of a keyed archive into a flat table of `Object`s whose indexes match the
 * archive's "$objects" table, with inline values added after it. `read` parses the property list,
 * checks its shape, resolves the top-level "root" reference and then lets the anonymous `Decoder`
 * decode the table in two passes. The decoder owns the table and the growing object list; `decode`
 * moves the list out, so it is the last call made on a decoder.
 */
#include "app/model/KeyedArchive.h"

#include <algorithm>
#include <array>

#include "app/model/PropertyList.h"

namespace Quillbox {
namespace {

using Node = PropertyList::Node;
using Object = KeyedArchive::Object;
using Kind = Object::Kind;

// Sets and ordered sets become plain arrays too, in the order of their "NS.objects".
constexpr std::array<std::string_view, 6> kArrayClasses = {
    "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet"};
constexpr std::array<std::string_view, 2> kStringClasses = {"NSString", "NSMutableString"};
constexpr std::array<std::string_view, 2> kDataClasses = {"NSData", "NSMutableData"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Decodes the archive's object table in two passes: first the values (which keys need), then
// the containers and records, whose references are indexes into the same table.
class Decoder {
  public:
    Decoder(std::vector<Node> table, std::span<const KeyedArchive::RecordClass> recordClasses)
        : table_(std::move(table)), recordClasses_(recordClasses) {
        // Each table index starts as a Null object at the same index, and stays Null unless one of
        // the passes fills it.
        objects_.resize(table_.size());
    }

    // Values must be decoded before containers, because a dictionary's keys are looked up in
    // `objects_` as already-decoded String objects.
    std::vector<Object> decode() {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            decodeValue(i);
        }
        for (std::size_t i = 0; i < table_.size(); ++i) {
            decodeContainer(i);
        }
        return std::move(objects_);
    }

    // A reference to an object of the table, or an inline value added after the table's objects.
    std::optional<std::size_t> reference(Node value) {
        if (const auto uid = value.uid()) {
            return *uid < table_.size() ? std::optional<std::size_t>(*uid) : std::nullopt;
        }
        Object inlineValue = valueOf(value);
        if (inlineValue.kind == Kind::Null) {
            return std::nullopt;
        }
        objects_.push_back(std::move(inlineValue));
        return objects_.size() - 1;
    }

  private:
    // Strings are tested before scalars. A scalar or data object keeps only its kind, not its
    // number or bytes.
    static Object valueOf(Node node) {
        Object object;
        if (const auto text = node.string()) {
            object.kind = Kind::String;
            object.text = *text;
        } else if (node.isScalar()) {
            object.kind = Kind::Scalar;
        } else if (node.data()) {
            object.kind = Kind::Data;
        }
        return object;
    }

    // The "$class" UID points to a class entry of the same table, whose "$classname" string is the
    // answer; a missing or out-of-range UID gives none.
    std::optional<std::string_view> classNameOf(Node node) const {
        const auto classUID = node["$class"].uid();
        if (!classUID || *classUID >= table_.size()) {
            return std::nullopt;
        }
        return table_[*classUID]["$classname"].string();
    }

    void decodeValue(std::size_t index) {
        const Node node = table_[index];
        // The "$null" string at index 0 stays a Null object, so every reference to index 0 reads
        // as Null.
        if (index == 0 && node.string() == "$null") {
            return;
        }
        if (!node.isDictionary()) {
            objects_[index] = valueOf(node);
            return;
        }
        // A dictionary without a usable class name stays Null in both passes.
        const auto className = classNameOf(node);
        if (!className) {
            return;
        }
        if (contains(kStringClasses, *className)) {
            // A string object without a string "NS.string" is left Null. A data object gets the
            // Data kind without its bytes.
            if (const auto text = node["NS.string"].string()) {
                objects_[index] = {.kind = Kind::String, .text = std::string(*text)};
            }
        } else if (contains(kDataClasses, *className)) {
            objects_[index].kind = Kind::Data;
        }
    }

    // String and data classes were settled by the first pass and are skipped; every other class is
    // an array, a listed record, or else a dictionary.
    void decodeContainer(std::size_t index) {
        const Node node = table_[index];
        if (!node.isDictionary()) {
            return;
        }
        const auto className = classNameOf(node);
        if (!className || contains(kStringClasses, *className) ||
            contains(kDataClasses, *className)) {
            return;
        }
        Object object;
        if (contains(kArrayClasses, *className)) {
            object.kind = Kind::Array;
            for (const Node element : node["NS.objects"].elements()) {
                // Elements that resolve to nothing are dropped, so an element's position may
                // differ from its position in "NS.objects".
                if (const auto target = reference(element)) {
                    object.elements.push_back(*target);
                }
            }
        } else if (const auto* record = recordClass(*className)) {
            object.kind = Kind::Record;
            object.text = *className;
            // Only the listed keys are read, in the listed order; a key that is absent or resolves
            // to nothing is left out.
            for (const auto key : record->keys) {
                if (const auto target = reference(node[key])) {
                    object.entries.emplace_back(key, *target);
                }
            }
        } else {
            object.kind = Kind::Dictionary;
            const auto keys = node["NS.keys"].elements();
            const auto values = node["NS.objects"].elements();
            // Keys and values are paired up to the shorter list. A pair is kept only when its key
            // is a UID to a String object and its value resolves.
            for (std::size_t i = 0; i < std::min(keys.size(), values.size()); ++i) {
                const auto key = keys[i].uid();
                const auto value = reference(values[i]);
                if (key && *key < table_.size() && objects_[*key].kind == Kind::String && value) {
                    object.entries.emplace_back(objects_[*key].text, *value);
                }
            }
        }
        objects_[index] = std::move(object);
    }

    // The first record class with a matching name wins.
    const KeyedArchive::RecordClass* recordClass(std::string_view name) const {
        const auto found =
            std::ranges::find(recordClasses_, name, &KeyedArchive::RecordClass::name);
        return found == recordClasses_.end() ? nullptr : &*found;
    }

    std::vector<Node> table_;
    // Refers to the caller's record classes, which outlive the decoder because it lives only
    // inside `read`.
    std::span<const KeyedArchive::RecordClass> recordClasses_;
    std::vector<Object> objects_;
};

}  // namespace

// Linear search; when the archive repeats a key, the first entry wins.
std::optional<std::size_t> KeyedArchive::Object::valueForKey(std::string_view key) const {
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<KeyedArchive> KeyedArchive::read(std::span<const std::uint8_t> data,
                                               std::span<const RecordClass> recordClasses) {
    const auto list = PropertyList::parse(data);
    if (!list) {
        return std::nullopt;
    }
    const Node root = list->root();
    if (!root["$objects"].isArray() || !root["$top"].isDictionary()) {
        return std::nullopt;
    }
    Decoder decoder(root["$objects"].elements(), recordClasses);
    KeyedArchive archive;
    // The root is resolved before `decode` moves the object list out, so an inline root lands
    // after the table's objects and is kept.
    archive.root_ = decoder.reference(root["$top"]["root"]);
    archive.objects_ = decoder.decode();
    return archive;
}

// The shared static Null lets callers chain `object(x.valueForKey(...))` without checking for none
// or a bad index.
const KeyedArchive::Object& KeyedArchive::object(std::optional<std::size_t> index) const {
    static const Object kNull;
    return index && *index < objects_.size() ? objects_[*index] : kNull;
}

}  // namespace Quillbox
