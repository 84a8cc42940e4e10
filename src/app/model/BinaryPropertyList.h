// BinaryPropertyList: reads a binary property list ("bplist00") in place, object by object, without
// building a tree. Objects are named by their index in the list's object table; containers hold
// such indexes, so reading a node costs the same however the objects nest or are shared, and
// nothing is ever freed object by object. A large keyed archive reads many times faster this way
// than through a tree.
//
// Every read checks its own bounds: a reference, offset or length that leaves the data gives no
// value, never a read outside it. The data should still pass PropertyListLimits first, so that
// callers that follow references are handed only lists of sane depth and size.
//
// Owns a copy of the data. Reading is not thread-safe: strings stored as UTF-16 are converted to
// UTF-8 on first read and kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quillbox {

class BinaryPropertyList {
  public:
    using Ref = std::uint64_t;

    enum class Kind {
        Invalid,
        Null,
        Boolean,
        Integer,
        Real,
        Date,
        Data,
        String,
        UID,
        Array,
        Dictionary
    };

    // None unless `data` starts with "bplist00" and ends with a trailer whose offset table and
    // top object lie inside it.
    static std::unique_ptr<BinaryPropertyList> open(std::span<const std::uint8_t> data);

    Ref top() const { return top_; }

    // Invalid for a reference out of the table or an object that does not fit the data. Sets are
    // read as arrays.
    Kind kind(Ref object) const;
    // Elements of an array, entries of a dictionary; 0 for anything else.
    std::size_t count(Ref object) const;
    std::optional<Ref> element(Ref array, std::size_t index) const;
    // The value of the first entry whose key is the string `key`.
    std::optional<Ref> valueForKey(Ref dictionary, std::string_view key) const;
    // Strings as UTF-8 (UTF-16 ones converted, broken surrogates as U+FFFD; ASCII ones as stored).
    std::optional<std::string_view> string(Ref object) const;
    std::optional<std::span<const std::uint8_t>> data(Ref object) const;
    // A UID object's value, when it fits 64 bits.
    std::optional<std::uint64_t> uid(Ref object) const;
    // An integer's low 64 bits.
    std::optional<std::uint64_t> integer(Ref object) const;

  private:
    // An object's marker decoded: its kind, where its content starts and its count (of bytes,
    // UTF-16 units, elements or entries; the byte size for numbers and UIDs).
    struct Header {
        Kind kind = Kind::Invalid;
        std::uint64_t content = 0;
        std::uint64_t count = 0;
        bool utf16 = false;
    };

    BinaryPropertyList() = default;
    Header header(Ref object) const;
    std::optional<Ref> reference(std::uint64_t at) const;
    std::uint64_t readUnsigned(std::uint64_t at, std::size_t length) const;
    bool fits(std::uint64_t at, std::uint64_t length) const;

    std::vector<std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    Ref top_ = 0;
    std::uint64_t tableStart_ = 0;
    mutable std::unordered_map<Ref, std::string> convertedStrings_;
};

}  // namespace Quillbox
