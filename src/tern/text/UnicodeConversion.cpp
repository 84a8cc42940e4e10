/*
 * Converts between UTF-8 and UTF-16 with ICU's substituting converters, so ill-formed input yields
 * U+FFFD in place of an error. Each conversion first sizes its buffer to the largest result the
 * input allows, converts into it in one call, then shrinks it to the length ICU reports. The
 * allocating utf16FromUTF8 forwards to the overload that fills a caller's string.
 */
#include "tern/text/UnicodeConversion.h"

#include <unicode/ustring.h>

#include <climits>

#include "tern/Assert.h"

namespace Tern {

namespace {
constexpr const char* kSourcePath = "Text/UnicodeConversion";
constexpr UChar32 kReplacementCharacter = 0xFFFD;
}  // namespace

std::u16string utf16FromUTF8(std::string_view text) {
    std::u16string result;
    utf16FromUTF8(text, result);
    return result;
}

void utf16FromUTF8(std::string_view text, std::u16string& result) {
    TERN_ASSERT(text.size() <= INT32_MAX, kSourcePath);
    // UTF-16 never needs more code units than UTF-8 has bytes.
    result.resize(text.size());
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), kReplacementCharacter, nullptr, &error);
    TERN_ASSERT(U_SUCCESS(error), kSourcePath);
    // Shrinks to the code units written: five ASCII bytes stay five units, while "é" (two bytes)
    // leaves one.
    result.resize(static_cast<std::size_t>(length));
}

std::string utf8FromUTF16(std::u16string_view text) {
    // Keeps text.size() * 3 within int32_t, the length type ICU takes; a 1000-unit input gets a
    // 3000-byte buffer.
    TERN_ASSERT(text.size() <= INT32_MAX / 3, kSourcePath);
    // Each UTF-16 code unit becomes at most three bytes.
    std::string result(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), kReplacementCharacter, nullptr, &error);
    TERN_ASSERT(U_SUCCESS(error), kSourcePath);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace Tern
