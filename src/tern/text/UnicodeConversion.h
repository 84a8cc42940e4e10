// Conversions between UTF-8 (pasteboard data, the store, sync payloads) and UTF-16 (the text
// classes). Ill-formed input never fails: each broken sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace Tern {

std::u16string utf16FromUTF8(std::string_view text);
// The same into `result`, whose storage is reused: for converting many pieces in a loop.
void utf16FromUTF8(std::string_view text, std::u16string& result);
std::string utf8FromUTF16(std::u16string_view text);

}  // namespace Tern
