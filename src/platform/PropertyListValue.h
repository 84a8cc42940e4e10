// PropertyListValue: one typed settings value, as the user defaults store it and as notifications
// carry their user info. A value is null (absent), a bool, a signed 64-bit integer, a double, a
// UTF-8 string, binary data, an array of values or a dictionary from strings to values (ordered by
// key).
//
// The typed accessors convert the way settings have always been read: a number or a string read as
// a bool, a bool or a string read as a number, a number read as a string. Equality is strict: the
// integer 1, the double 1.0 and the bool true are three different values, so that a stored type
// change counts as a change. Values are plain data: copy them freely, share none across threads
// while one side writes.
#pragma once

#include "platform/ByteArray.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Quillbox {

class PropertyListValue {
  public:
    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;

    enum class Type { Null, Bool, Integer, Double, String, Data, Array, Dictionary };

    PropertyListValue() = default;
    PropertyListValue(bool value) : storage_(value) {}
    // Every integer type that fits a signed 64-bit integer. Unsigned 64-bit numbers are refused:
    // the caller decides whether the bits or the range matter.
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool> &&
             (std::is_signed_v<Integer> || sizeof(Integer) < sizeof(std::int64_t)))
        PropertyListValue(Integer value)
        : storage_(static_cast<std::int64_t>(value)) {}
    PropertyListValue(double value) : storage_(value) {}
    PropertyListValue(const char* value) : storage_(std::string(value)) {}
    PropertyListValue(std::string_view value) : storage_(std::string(value)) {}
    PropertyListValue(std::string value) : storage_(std::move(value)) {}
    PropertyListValue(ByteArray value) : storage_(std::move(value)) {}
    PropertyListValue(Array value) : storage_(std::move(value)) {}
    PropertyListValue(Dictionary value) : storage_(std::move(value)) {}
    // A pointer would otherwise silently become a bool.
    PropertyListValue(const void*) = delete;

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // The stored value when it has exactly that type, else nullptr. T is one of bool,
    // std::int64_t, double, std::string, ByteArray, Array, Dictionary.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    T* getIf() {
        return std::get_if<T>(&storage_);
    }

    // Conversions. A bool reads as 0 or 1; a number reads as true when it is not zero (NaN is
    // false); a string reads as true when it is "yes" or "true" in any case, or a number that is
    // not zero; a string reads as a number when it is one whole (an integer string read as a
    // double, a decimal one read as an integer is cut toward zero). A double read as an integer is
    // cut toward zero and clamped to the integer range. Anything else reads as false or 0.
    bool toBool() const;
    std::int64_t toInteger() const;
    double toDouble() const;
    // A string, or the text of a number ("1" and "0" for a bool, the shortest text that reads back
    // as the same double); nothing for any other type.
    std::optional<std::string> toString() const;

    // For a dictionary, the value under `key`; null when there is none or this is no dictionary.
    const PropertyListValue& valueForKey(std::string_view key) const;

    friend bool operator==(const PropertyListValue& a, const PropertyListValue& b) {
        return a.storage_ == b.storage_;
    }

  private:
    // The order of the alternatives is the order of Type.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, ByteArray, Array,
                 Dictionary>
        storage_;
};

}  // namespace Quillbox
