// ByteArray: the platform layer's plain binary data (pasteboard data, settings values, icons).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Quillbox {

using ByteArray = std::vector<std::uint8_t>;

inline ByteArray byteArrayFromString(std::string_view text) {
    return ByteArray(text.begin(), text.end());
}

inline std::string_view stringViewOf(const ByteArray& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace Quillbox
