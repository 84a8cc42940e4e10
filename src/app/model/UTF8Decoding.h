// Decoding pasteboard data as UTF-8 text. Other applications sometimes label text in another
// encoding as UTF-8; rather than lose such text, each ill-formed sequence becomes U+FFFD, so the
// result is always valid UTF-8 and equals the input when the input was valid.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Quillbox {

std::string decodeUTF8(std::span<const std::uint8_t> bytes);

}  // namespace Quillbox
