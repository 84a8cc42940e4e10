/*
 * Converts property-list values to JSON text and back. JSON has no byte strings or non-finite
 * numbers, so jsonOf writes these as one-key objects whose key is a tag starting with '$', and
 * valueOf turns every one-key object with such a key back into the tagged value. A dictionary that
 * would look like a tag is wrapped in a "$dictionary" tag to keep the two apart. Reading limits
 * nesting depth and reports every malformed input as a Tern::Error.
 */
#include "platform/PropertyListJson.h"

#include "platform/Base64.h"

#include "tern/Error.h"

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace Quillbox {

namespace {

using Json = nlohmann::json;

constexpr std::string_view dataTag = "$data";
constexpr std::string_view doubleTag = "$double";
constexpr std::string_view dictionaryTag = "$dictionary";
// Bounds the recursion of valueOf, so deeply nested input fails with an error instead of recursing
// without limit.
constexpr int maximumDepth = 512;

Tern::Error malformed(const std::string& what) {
    return Tern::Error("malformed settings value: " + what);
}

ByteArray bytesOfBase64Value(std::string_view text) {
    ByteArray bytes;
    // Both error kinds end in a thrown Tern::Error; a Character error reaches the throw after the
    // switch.
    switch (appendBytesOfBase64(bytes, text)) {
        case Base64Error::None:
            return bytes;
        case Base64Error::Length:
            throw malformed("base64 data whose length is not a multiple of 4");
        case Base64Error::Character:
            break;
    }
    throw malformed("invalid character in base64 data");
}

Json jsonOf(const PropertyListValue& value) {
    switch (value.type()) {
        case PropertyListValue::Type::Null:
            return nullptr;
        case PropertyListValue::Type::Bool:
            return *value.getIf<bool>();
        case PropertyListValue::Type::Integer:
            return *value.getIf<std::int64_t>();
        case PropertyListValue::Type::Double: {
            double number = *value.getIf<double>();
            if (std::isfinite(number)) {
                return number;
            }
            // NaN, +inf and -inf become {"$double": "nan"}, {"$double": "inf"} and {"$double":
            // "-inf"}, which taggedValueOf reads back.
            const char* text = std::isnan(number) ? "nan" : number > 0 ? "inf" : "-inf";
            return Json{{doubleTag, text}};
        }
        case PropertyListValue::Type::String:
            return *value.getIf<std::string>();
        case PropertyListValue::Type::Data:
            return Json{{dataTag, base64Of(*value.getIf<ByteArray>())}};
        case PropertyListValue::Type::Array: {
            Json array = Json::array();
            for (const PropertyListValue& element : *value.getIf<PropertyListValue::Array>()) {
                array.push_back(jsonOf(element));
            }
            return array;
        }
        case PropertyListValue::Type::Dictionary: {
            const PropertyListValue::Dictionary& dictionary =
                *value.getIf<PropertyListValue::Dictionary>();
            Json object = Json::object();
            for (const auto& [key, element] : dictionary) {
                object[key] = jsonOf(element);
            }
            // A lone '$' key would be read back as a tag, so {"$data": 1} is written as
            // {"$dictionary": {"$data": 1}}; dictionaries with two or more keys are never taken
            // for tags.
            if (dictionary.size() == 1 && dictionary.begin()->first.starts_with('$')) {
                return Json{{dictionaryTag, std::move(object)}};
            }
            return object;
        }
    }
    return nullptr;
}

PropertyListValue valueOf(const Json& json, int depth);

PropertyListValue::Dictionary dictionaryOf(const Json& object, int depth) {
    PropertyListValue::Dictionary dictionary;
    for (const auto& [key, element] : object.items()) {
        dictionary.emplace(key, valueOf(element, depth + 1));
    }
    return dictionary;
}

PropertyListValue taggedValueOf(const std::string& tag, const Json& content, int depth) {
    // Each tag needs content of the right JSON kind; anything else, such as {"$data": 5} or
    // {"$double": "1.5"}, falls through to the unknown-form error.
    if (tag == dataTag && content.is_string()) {
        return bytesOfBase64Value(content.get_ref<const std::string&>());
    }
    if (tag == doubleTag && content.is_string()) {
        const auto& text = content.get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "inf" || text == "-inf") {
            double infinity = std::numeric_limits<double>::infinity();
            return text == "inf" ? infinity : -infinity;
        }
    }
    if (tag == dictionaryTag && content.is_object()) {
        // The wrapped object is read as a plain dictionary even when its single key starts with
        // '$', which undoes the wrapping in jsonOf.
        return dictionaryOf(content, depth);
    }
    throw malformed("unknown form \"" + tag + "\"");
}

PropertyListValue valueOf(const Json& json, int depth) {
    if (depth > maximumDepth) {
        throw malformed("values nested deeper than " + std::to_string(maximumDepth) + " levels");
    }
    switch (json.type()) {
        case Json::value_t::null:
            return PropertyListValue();
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<std::int64_t>();
        // The parser gives non-negative integers the unsigned kind; those up to INT64_MAX become
        // integers, larger ones doubles, so 18446744073709551615 reads back as about 1.8e19 with
        // lost precision.
        case Json::value_t::number_unsigned: {
            auto number = json.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<double>(number);
            }
            return static_cast<std::int64_t>(number);
        }
        case Json::value_t::number_float:
            return json.get<double>();
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::array: {
            PropertyListValue::Array array;
            array.reserve(json.size());
            for (const Json& element : json) {
                array.push_back(valueOf(element, depth + 1));
            }
            return array;
        }
        case Json::value_t::object:
            // Every one-key object whose key starts with '$' is taken as a tag, so an unknown tag
            // is an error rather than a dictionary.
            if (json.size() == 1 && json.begin().key().starts_with('$')) {
                return taggedValueOf(json.begin().key(), json.begin().value(), depth + 1);
            }
            return dictionaryOf(json, depth);
        default:
            throw malformed("a JSON value of an unexpected kind");
    }
}

}  // namespace

std::string jsonTextOf(const PropertyListValue& value) {
    // Compact output; bytes that are not valid UTF-8 in strings are replaced with U+FFFD instead
    // of making dump throw. A newline ends the text.
    return jsonOf(value).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

PropertyListValue valueFromJsonText(std::string_view text) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& error) {
        // Not only parse errors: a number too large for a double is reported as out_of_range.
        throw Tern::Error(std::string("not valid JSON: ") + error.what());
    }
    // Errors from valueOf are already Tern::Error and pass through as they are; the top value
    // counts as depth 0.
    return valueOf(json, 0);
}

}  // namespace Quillbox
