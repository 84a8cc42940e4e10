// Base64: binary data as text in the standard alphabet ("A-Z a-z 0-9 + /") with "=" padding, for
// settings values and history backups. Encoding appends to a string the caller reuses, so that
// long runs of data cost no allocation per value.
//
// Decoding is strict: the length is a multiple of four, "=" appears only as the last one or two
// characters, and nothing else outside the alphabet is accepted (no line breaks, no spaces).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ByteArray.h"

namespace Quillbox {

std::size_t base64Length(std::size_t byteCount);
void appendBase64(std::string& text, std::span<const std::uint8_t> bytes);
std::string base64Of(std::span<const std::uint8_t> bytes);

enum class Base64Error { None, Length, Character };

// The decoded bytes appended to `bytes`; on failure answers why, and `bytes` holds an unspecified
// prefix of the data.
Base64Error appendBytesOfBase64(ByteArray& bytes, std::string_view text);
// The decoded bytes, or none when `text` is not strict base64.
std::optional<ByteArray> bytesOfBase64(std::string_view text);

}  // namespace Quillbox
