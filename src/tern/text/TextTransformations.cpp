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

bool keepsLength(const TextReplacement& change) {
    return change.length == change.replacement.size();
}

// Adds `change`, which starts at or after the end of the last replacement, to `replacements`.
// When both keep the length of what they replace, they become one, with the characters of `text`
// between them replacing themselves: a case change of a long text is then a few replacements
// instead of one per letter, and each character still keeps its own attributes.
void addCoalesced(TextReplacements& replacements, std::u16string_view text,
                  TextReplacement change) {
    if (replacements.empty() || !keepsLength(replacements.back()) || !keepsLength(change)) {
        replacements.push_back(std::move(change));
        return;
    }
    TextReplacement& last = replacements.back();
    const std::size_t lastEnd = last.location + last.length;
    last.replacement.append(text.substr(lastEnd, change.location - lastEnd));
    last.replacement.append(change.replacement);
    last.length = change.location + change.length - last.location;
}

// Maps the `count` characters of `whole` at `offset` with `map` and adds their changes to
// `replacements`.
void addCaseMapping(CaseMapFunction map, uint32_t options, std::u16string_view whole,
                    std::size_t offset, std::size_t count, TextReplacements& replacements) {
    const std::u16string_view text = whole.substr(offset, count);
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

    // Changes that keep their length, with the unchanged text between them, form one stretch
    // whose new form `mapped` already holds whole: it is copied once when the stretch ends.
    bool inStretch = false;
    std::size_t stretchStart = 0;
    std::size_t stretchEnd = 0;
    std::size_t stretchDestination = 0;
    const auto endStretch = [&] {
        if (inStretch) {
            addCoalesced(replacements, whole,
                         {offset + stretchStart, stretchEnd - stretchStart,
                          mapped.substr(stretchDestination, stretchEnd - stretchStart)});
            inStretch = false;
        }
    };
    icu::Edits::Iterator change = edits.getFineChangesIterator();
    while (change.next(error)) {
        const auto source = static_cast<std::size_t>(change.sourceIndex());
        const auto oldLength = static_cast<std::size_t>(change.oldLength());
        const auto destination = static_cast<std::size_t>(change.destinationIndex());
        const auto newLength = static_cast<std::size_t>(change.newLength());
        if (oldLength == newLength) {
            if (!inStretch) {
                inStretch = true;
                stretchStart = source;
                stretchDestination = destination;
            }
            stretchEnd = source + oldLength;
            continue;
        }
        endStretch();
        addCoalesced(replacements, whole,
                     {offset + source, oldLength, mapped.substr(destination, newLength)});
    }
    endStretch();
}

bool isASCII(std::u16string_view text) {
    for (const char16_t character : text) {
        if (character >= 0x80) {
            return false;
        }
    }
    return true;
}

char16_t asciiUppercase(char16_t character) {
    return character >= u'a' && character <= u'z' ? character - u'a' + u'A' : character;
}

char16_t asciiLowercase(char16_t character) {
    return character >= u'A' && character <= u'Z' ? character - u'A' + u'a' : character;
}

// Capitalizes the word of ASCII characters at [start, end) of `text` as the Unicode mappings do
// (the first letter upper case, the rest lower case) without the cost of a mapping call per word.
void addASCIICapitalization(std::u16string_view text, std::size_t start, std::size_t end,
                            TextReplacements& replacements) {
    for (std::size_t index = start; index < end; ++index) {
        const char16_t mapped =
            index == start ? asciiUppercase(text[index]) : asciiLowercase(text[index]);
        if (mapped != text[index]) {
            addCoalesced(replacements, text, {index, 1, std::u16string(1, mapped)});
        }
    }
}

}  // namespace

TextReplacements lowercaseReplacements(std::u16string_view text) {
    TextReplacements replacements;
    addCaseMapping(&icu::CaseMap::toLower, 0, text, 0, text.size(), replacements);
    return replacements;
}

TextReplacements uppercaseReplacements(std::u16string_view text) {
    TextReplacements replacements;
    addCaseMapping(&icu::CaseMap::toUpper, 0, text, 0, text.size(), replacements);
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
        if (isASCII(text.substr(start, index - start))) {
            addASCIICapitalization(text, start, index, replacements);
        } else {
            addCaseMapping(&titleCaseWholeWord, options, text, start, index - start, replacements);
        }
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
    // Calls `found` with the start and end of each stretch of white space.
    const auto forEachStretch = [text](auto&& found) {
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
            found(start, index);
        }
    };
    // Counted first: a text of words has a stretch every few characters, and growing the list
    // would move it several times.
    std::size_t count = 0;
    forEachStretch([&count](std::size_t, std::size_t) { ++count; });
    TextReplacements replacements;
    replacements.reserve(count);
    forEachStretch([&replacements](std::size_t start, std::size_t end) {
        replacements.push_back({start, end - start, u""});
    });
    return replacements;
}

TextReplacements emptyLineRemovalReplacements(std::u16string_view text) {
    TextReplacements replacements;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t index = lineStart;
        bool blank = true;
        while (index < text.size() && !isNewline(text[index])) {
            blank = blank && isWhitespace(text[index]);
            ++index;
        }
        // Past the terminator, if any: CR LF ends one line.
        if (index < text.size()) {
            const bool crlf =
                text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n';
            index += crlf ? 2 : 1;
        }
        if (blank) {
            if (!replacements.empty() &&
                replacements.back().location + replacements.back().length == lineStart) {
                replacements.back().length += index - lineStart;
            } else {
                replacements.push_back({lineStart, index - lineStart, u""});
            }
        }
        lineStart = index;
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
