#include "platform/PropertyListJson.h"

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
constexpr int maximumDepth = 512;

constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Of(const ByteArray& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (count > 1) {
            group |= std::uint32_t(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= bytes[i + 2];
        }
        for (std::size_t sextet = 0; sextet < 4; ++sextet) {
            text += sextet <= count ? base64Alphabet[(group >> (18 - 6 * sextet)) & 0x3F] : '=';
        }
    }
    return text;
}

Tern::Error malformed(const std::string& what) {
    return Tern::Error("malformed settings value: " + what);
}

// Strict: the length is a multiple of four and "=" appears only as the last one or two characters.
ByteArray bytesOfBase64(std::string_view text) {
    std::array<int, 256> sextetOf;
    sextetOf.fill(-1);
    for (std::size_t i = 0; i < base64Alphabet.size(); ++i) {
        sextetOf[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<int>(i);
    }
    if (text.size() % 4 != 0) {
        throw malformed("base64 data whose length is not a multiple of 4");
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    ByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            std::size_t position = i + j;
            int sextet = position >= text.size() - padding
                             ? 0
                             : sextetOf[static_cast<unsigned char>(text[position])];
            if (sextet < 0) {
                throw malformed("invalid character in base64 data");
            }
            group = group << 6 | static_cast<std::uint32_t>(sextet);
        }
        std::size_t count = i + 4 == text.size() ? 3 - padding : 3;
        for (std::size_t j = 0; j < count; ++j) {
            bytes.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * j)));
        }
    }
    return bytes;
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
    if (tag == dataTag && content.is_string()) {
        return bytesOfBase64(content.get_ref<const std::string&>());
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
    return valueOf(json, 0);
}

}  // namespace Quillbox
