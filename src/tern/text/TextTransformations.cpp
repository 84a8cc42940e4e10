#include "tern/text/TextTransformations.h"

#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/stringoptions.h>

#include <climits>
#include <cstdint>

#include "tern/Assert.h"
#include "tern/text/CharacterSets.h"

namespace Tern {

namespace {

constexpr const char* kSourcePath = "Text/TextTransformations";
constexpr const char* kRootLocale = "";

// One ICU case mapping call: (locale, options, source, length, destination, capacity, edits,
// error code).
using CaseMapFunction = int32_t (*)(const char*, uint32_t, const char16_t*, int32_t, char16_t*,
                                    int32_t, icu::Edits*, UErrorCode&);

int32_t titleCaseWholeWord(const char* locale, uint32_t options, const char16_t* source,
                           int32_t length, char16_t* destination, int32_t capacity,
                           icu::Edits* edits, UErrorCode& error) {
    return icu::CaseMap::toTitle(locale, options, nullptr, source, length, destination, capacity,
                                 edits, error);
}

// Maps `text` with `map` and adds its changes, shifted by `offset`, to `replacements`.
void addCaseMapping(CaseMapFunction map, uint32_t options, std::u16string_view text,
                    std::size_t offset, TextReplacements& replacements) {
    TERN_ASSERT(text.size() <= INT32_MAX, kSourcePath);
    const auto length = static_cast<int32_t>(text.size());
    std::u16string mapped(text.size() + 16, u'\0');
    icu::Edits edits;
    UErrorCode error = U_ZERO_ERROR;
    int32_t mappedLength = map(kRootLocale, options, text.data(), length, mapped.data(),
                               static_cast<int32_t>(mapped.size()), &edits, error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        mapped.resize(static_cast<std::size_t>(mappedLength));
        edits.reset();
        error = U_ZERO_ERROR;
        mappedLength = map(kRootLocale, options, text.data(), length, mapped.data(),
                           static_cast<int32_t>(mapped.size()), &edits, error);
    }
    TERN_ASSERT(U_SUCCESS(error), kSourcePath);

    icu::Edits::Iterator change = edits.getFineChangesIterator();
    while (change.next(error)) {
        replacements.push_back({offset + static_cast<std::size_t>(change.sourceIndex()),
                                static_cast<std::size_t>(change.oldLength()),
                                mapped.substr(static_cast<std::size_t>(change.destinationIndex()),
                                              static_cast<std::size_t>(change.newLength()))});
    }
}

}  // namespace

TextReplacements lowercaseReplacements(std::u16string_view text) {
    TextReplacements replacements;
    addCaseMapping(&icu::CaseMap::toLower, 0, text, 0, replacements);
    return replacements;
}

TextReplacements uppercaseReplacements(std::u16string_view text) {
    TextReplacements replacements;
    addCaseMapping(&icu::CaseMap::toUpper, 0, text, 0, replacements);
    return replacements;
}

TextReplacements capitalizeReplacements(std::u16string_view text) {
    // Each word on its own, as one unit, starting at its very first character: ICU's word
    // boundaries would also start words after "-" and skip leading punctuation.
    const uint32_t options = U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT;
    TextReplacements replacements;
    std::size_t index = 0;
    while (index < text.size()) {
        if (isWhitespaceOrNewline(text[index])) {
            ++index;
            continue;
        }
        const std::size_t start = index;
        while (index < text.size() && !isWhitespaceOrNewline(text[index])) {
            ++index;
        }
        addCaseMapping(&titleCaseWholeWord, options, text.substr(start, index - start), start,
                       replacements);
    }
    return replacements;
}

TextReplacements singleLineReplacements(std::u16string_view text) {
    TextReplacements replacements;
    // The character before the one examined, in the text as changed so far.
    bool hasPrevious = false;
    char16_t previous = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t character = text[index];
        if (!isNewline(character)) {
            hasPrevious = true;
            previous = character;
            continue;
        }
        const bool isLast = index + 1 == text.size();
        const char16_t next = isLast ? 0 : text[index + 1];
        const bool remove = !hasPrevious || isLast || next == u'-' || isNewline(next) ||
                            isWhitespace(next) || previous == u'-' || isWhitespace(previous);
        if (remove) {
            replacements.push_back({index, 1, u""});
        } else {
            replacements.push_back({index, 1, u" "});
            previous = u' ';
        }
    }
    return replacements;
}

TextReplacements whitespaceRemovalReplacements(std::u16string_view text) {
    TextReplacements replacements;
    std::size_t index = 0;
    while (index < text.size()) {
        if (!isWhitespaceOrNewline(text[index])) {
            ++index;
            continue;
        }
        const std::size_t start = index;
        while (index < text.size() && isWhitespaceOrNewline(text[index])) {
            ++index;
        }
        replacements.push_back({start, index - start, u""});
    }
    return replacements;
}

TextReplacements whitespaceTrimReplacements(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isWhitespaceOrNewline(text[start])) {
        ++start;
    }
    std::size_t end = text.size();
    while (end > start && isWhitespaceOrNewline(text[end - 1])) {
        --end;
    }
    TextReplacements replacements;
    if (start > 0) {
        replacements.push_back({0, start, u""});
    }
    if (end < text.size()) {
        replacements.push_back({end, text.size() - end, u""});
    }
    return replacements;
}

}  // namespace Tern
