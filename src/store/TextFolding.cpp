/*
 * Implements foldForSearch with ICU: decomposes to NFD, drops nonspacing marks, case-folds and
 * recomposes to NFC, converting from UTF-8 and back.
 */
#include "store/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "tern/Assert.h"

namespace Quillbox {

std::string foldForSearch(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    TERN_ASSERT(U_SUCCESS(status), "Store/TextFolding");

    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    TERN_ASSERT(U_SUCCESS(status), "Store/TextFolding");

    icu::UnicodeString stripped;
    // Walks by code point: char32At reads a whole surrogate pair and U16_LENGTH advances by 1 or 2
    // units. Only nonspacing marks are dropped, so é, decomposed to e and U+0301, keeps its e.
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            stripped.append(c);
        }
        i += U16_LENGTH(c);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString composed = nfc->normalize(stripped, status);
    TERN_ASSERT(U_SUCCESS(status), "Store/TextFolding");

    std::string result;
    composed.toUTF8String(result);
    return result;
}

}  // namespace Quillbox
