#include "tern/text/AttributedString.h"

#include <algorithm>

#include "tern/Assert.h"

namespace Tern {

namespace {
constexpr const char* kSourcePath = "Text/AttributedString";
}

AttributedString::AttributedString(std::u16string string, Attributes attributes) {
    append(string, attributes);
}

const AttributedString::Attributes& AttributedString::attributesAt(std::size_t index) const {
    return runs_[runIndexAt(index)].attributes;
}

void AttributedString::insert(std::size_t index, const AttributedString& other) {
    TERN_ASSERT(index <= length(), kSourcePath);
    AttributedString result;
    result.string_.reserve(length() + other.length());
    result.appendRange(*this, 0, index);
    result.appendRange(other, 0, other.length());
    result.appendRange(*this, index, length());
    *this = std::move(result);
}

void AttributedString::replace(const TextReplacements& replacements) {
    static const Attributes kNoAttributes;
    AttributedString result;
    result.string_.reserve(length());
    std::size_t position = 0;
    for (const TextReplacement& change : replacements) {
        TERN_ASSERT(change.location >= position && change.location + change.length <= length(),
                    kSourcePath);
        result.appendRange(*this, position, change.location);
        if (change.length == change.replacement.size()) {
            result.appendReplacingCharacters(*this, change.location, change.replacement);
        } else {
            result.append(change.replacement,
                          change.length > 0 ? attributesAt(change.location) : kNoAttributes);
        }
        position = change.location + change.length;
    }
    result.appendRange(*this, position, length());
    *this = std::move(result);
}

void AttributedString::append(std::u16string_view characters, const Attributes& attributes) {
    if (characters.empty()) {
        return;
    }
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().length += characters.size();
    } else {
        runs_.push_back({string_.size(), characters.size(), attributes});
    }
    string_.append(characters);
}

void AttributedString::appendRange(const AttributedString& source, std::size_t begin,
                                   std::size_t end) {
    if (begin >= end) {
        return;
    }
    const std::u16string_view characters(source.string_);
    for (std::size_t run = source.runIndexAt(begin); run < source.runs_.size(); ++run) {
        const Run& piece = source.runs_[run];
        if (piece.location >= end) {
            break;
        }
        const std::size_t from = std::max(begin, piece.location);
        const std::size_t to = std::min(end, piece.location + piece.length);
        append(characters.substr(from, to - from), piece.attributes);
    }
}

void AttributedString::appendReplacingCharacters(const AttributedString& source, std::size_t begin,
                                                 std::u16string_view characters) {
    if (characters.empty()) {
        return;
    }
    const std::size_t end = begin + characters.size();
    for (std::size_t run = source.runIndexAt(begin);
         run < source.runs_.size() && source.runs_[run].location < end; ++run) {
        const Run& piece = source.runs_[run];
        const std::size_t from = std::max(begin, piece.location);
        const std::size_t to = std::min(end, piece.location + piece.length);
        append(characters.substr(from - begin, to - from), piece.attributes);
    }
}

std::size_t AttributedString::runIndexAt(std::size_t index) const {
    TERN_ASSERT(index < length(), kSourcePath);
    // The last run that starts at or before `index`.
    const auto after = std::upper_bound(
        runs_.begin(), runs_.end(), index,
        [](std::size_t position, const Run& run) { return position < run.location; });
    return static_cast<std::size_t>(after - runs_.begin()) - 1;
}

}  // namespace Tern
