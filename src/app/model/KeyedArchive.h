// KeyedArchive: the objects of a keyed archive (a property list with "$objects" and "$top", as
// the other platform's keyed archiver writes it), decoded without the classes they came from.
// Strings, numbers and data are values; arrays, sets and dictionaries of the platform's
// collection classes become arrays and dictionaries (only string keys are kept); a class named
// in `recordClasses` becomes a record of that class holding the listed keys; every other class
// is decoded as a dictionary from its "NS.keys" and "NS.objects", so the archive always decodes
// as a whole.
//
// Objects refer to each other by index into the archive's own table, never by pointer, so
// references may form cycles or deep chains without any harm: nothing here walks them, and
// callers follow them a bounded number of steps. Decoding is linear in the archive's size, and
// the property list itself passes PropertyListLimits first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillbox {

class KeyedArchive {
  public:
    struct RecordClass {
        std::string_view name;
        std::vector<std::string_view> keys;
    };

    struct Object {
        enum class Kind { Null, String, Scalar, Data, Array, Dictionary, Record };
        Kind kind = Kind::Null;
        // A string's text, or a record's class name.
        std::string text{};
        // An array's elements.
        std::vector<std::size_t> elements{};
        // A dictionary's or record's values by key, in archive order.
        std::vector<std::pair<std::string, std::size_t>> entries{};

        // The value for `key` of a dictionary or record.
        std::optional<std::size_t> valueForKey(std::string_view key) const;
    };

    // None when the data is no keyed archive at all.
    static std::optional<KeyedArchive> read(std::span<const std::uint8_t> data,
                                            std::span<const RecordClass> recordClasses);

    // The object at `index`; a Null object for an index out of range.
    const Object& object(std::optional<std::size_t> index) const;
    // The top-level object "root" (of "$top").
    std::optional<std::size_t> root() const { return root_; }

  private:
    std::vector<Object> objects_;
    std::optional<std::size_t> root_;
};

}  // namespace Quillbox
