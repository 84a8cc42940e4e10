#include "tern/text/AttributedString.h"

#include <algorithm>

#include "tern/Assert.h"

namespace Tern {

namespace {
constexpr const char* kSourcePath = "Text/AttributedString";
// Maps per block: enough that the blocks of a long text stay few, small enough that a short one
// wastes little.
constexpr std::size_t kBlockMaps = 64;

const AttributedString::Attributes* noAttributes() {
    static const AttributedString::Attributes kEmpty;
    return &kEmpty;
}
}  // namespace

// Maps that never move: the vector is reserved once and filled up to its capacity, and only by
// the string that made the block.
struct AttributedString::AttributesBlock {
    std::vector<Attributes> maps;
};

AttributedString::SharedAttributes::SharedAttributes() : map_(noAttributes()) {}

AttributedString::SharedAttributes::SharedAttributes(Attributes attributes) : map_(noAttributes()) {
    if (!attributes.empty()) {
        auto block = std::make_shared<AttributesBlock>();
        block->maps.push_back(std::move(attributes));
        map_ = &block->maps.back();
        block_ = std::move(block);
    }
}

AttributedString& AttributedString::operator=(const AttributedString& other) {
    if (this != &other) {
        string_ = other.string_;
        runs_ = other.runs_;
        newMaps_.reset();
    }
    return *this;
}

// Finds the runs of one string for a pass over increasing indexes: each answer starts from the
// last, so a whole pass walks the runs once instead of searching them for every piece. It also
// remembers which of its runs the string being built last took attributes from: neighbouring
// runs always differ, so most pieces can tell whether they join the last run without comparing
// attribute maps (which, scattered over memory, cost a cache miss each).
class AttributedString::RunCursor {
  public:
    explicit RunCursor(const AttributedString& source) : source_(source) {}

    const AttributedString& source() const { return source_; }

    // The index of the run holding the character at `index`, which must be inside the text.
    std::size_t runAt(std::size_t index) {
        const std::vector<Run>& runs = source_.runs_;
        if (run_ >= runs.size() || runs[run_].location > index) {
            run_ = source_.runIndexAt(index);
            return run_;
        }
        while (runs[run_].location + runs[run_].length <= index) {
            ++run_;
            TERN_ASSERT(run_ < runs.size(), kSourcePath);
        }
        return run_;
    }

    // Appends `characters` to `result` with the attributes of the source's run `run`.
    void appendTo(AttributedString& result, std::size_t run, std::u16string_view characters) {
        if (characters.empty()) {
            return;
        }
        const SharedAttributes& attributes = source_.runs_[run].attributes;
        // Whether the last run of `result` still is the one made from (or joined by) the
        // source's run `lastRun_`: runs are only ever added, so its count tells.
        const bool lastIsKnown =
            lastResult_ == &result && !result.runs_.empty() && result.runs_.size() == resultRuns_;
        if (lastIsKnown && run == lastRun_) {
            result.runs_.back().length += characters.size();
            result.string_.append(characters);
        } else if (lastIsKnown && run == lastRun_ + 1) {
            result.runs_.push_back({result.string_.size(), characters.size(), attributes});
            result.string_.append(characters);
        } else {
            result.append(characters, attributes);
        }
        lastResult_ = &result;
        lastRun_ = run;
        resultRuns_ = result.runs_.size();
    }

  private:
    const AttributedString& source_;
    std::size_t run_ = 0;
    const AttributedString* lastResult_ = nullptr;
    std::size_t lastRun_ = 0;
    std::size_t resultRuns_ = 0;
};

AttributedString::AttributedString(std::u16string string, Attributes attributes) {
    append(string, attributes);
}

const AttributedString::Attributes& AttributedString::attributesAt(std::size_t index) const {
    return runs_[runIndexAt(index)].attributes;
}

void AttributedString::insert(std::size_t index, const AttributedString& other) {
    *this = inserting(index, other);
}

AttributedString AttributedString::inserting(std::size_t index,
                                             const AttributedString& other) const {
    TERN_ASSERT(index <= length(), kSourcePath);
    AttributedString result;
    result.string_.reserve(length() + other.length());
    result.runs_.reserve(runs_.size() + other.runs_.size() + 1);
    RunCursor self(*this);
    RunCursor inserted(other);
    result.appendRange(self, 0, index);
    result.appendRange(inserted, 0, other.length());
    result.appendRange(self, index, length());
    return result;
}

void AttributedString::append(const AttributedString& other) {
    if (&other == this) {
        *this = inserting(length(), other);
        return;
    }
    string_.reserve(length() + other.length());
    RunCursor source(other);
    appendRange(source, 0, other.length());
}

void AttributedString::replace(const TextReplacements& replacements) {
    *this = replacing(replacements);
}

AttributedString AttributedString::replacing(const TextReplacements& replacements) const {
    static const SharedAttributes kNoAttributes;
    AttributedString result;
    result.string_.reserve(length());
    result.runs_.reserve(runs_.size());
    RunCursor source(*this);
    std::size_t position = 0;
    for (const TextReplacement& change : replacements) {
        TERN_ASSERT(change.location >= position && change.location + change.length <= length(),
                    kSourcePath);
        result.appendRange(source, position, change.location);
        if (change.length == change.replacement.size()) {
            result.appendReplacingCharacters(source, change.location, change.replacement);
        } else {
            if (change.length > 0) {
                source.appendTo(result, source.runAt(change.location), change.replacement);
            } else {
                result.append(change.replacement, kNoAttributes);
            }
        }
        position = change.location + change.length;
    }
    result.appendRange(source, position, length());
    return result;
}

void AttributedString::append(std::u16string_view characters, const Attributes& attributes) {
    if (characters.empty()) {
        return;
    }
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().length += characters.size();
    } else if (attributes.empty()) {
        runs_.push_back({string_.size(), characters.size(), SharedAttributes()});
    } else {
        if (!newMaps_ || newMaps_->maps.size() == kBlockMaps) {
            newMaps_ = std::make_shared<AttributesBlock>();
            newMaps_->maps.reserve(kBlockMaps);
        }
        newMaps_->maps.push_back(attributes);
        runs_.push_back({string_.size(), characters.size(),
                         SharedAttributes(&newMaps_->maps.back(), newMaps_)});
    }
    string_.append(characters);
}

void AttributedString::append(std::u16string_view characters, const SharedAttributes& attributes) {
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

void AttributedString::appendRange(RunCursor& source, std::size_t begin, std::size_t end) {
    if (begin >= end) {
        return;
    }
    const AttributedString& from = source.source();
    const std::u16string_view characters(from.string_);
    for (std::size_t run = source.runAt(begin); run < from.runs_.size(); ++run) {
        const Run& piece = from.runs_[run];
        if (piece.location >= end) {
            break;
        }
        const std::size_t first = std::max(begin, piece.location);
        const std::size_t last = std::min(end, piece.location + piece.length);
        source.appendTo(*this, run, characters.substr(first, last - first));
    }
}

void AttributedString::appendReplacingCharacters(RunCursor& source, std::size_t begin,
                                                 std::u16string_view characters) {
    if (characters.empty()) {
        return;
    }
    const AttributedString& from = source.source();
    const std::size_t end = begin + characters.size();
    for (std::size_t run = source.runAt(begin);
         run < from.runs_.size() && from.runs_[run].location < end; ++run) {
        const Run& piece = from.runs_[run];
        const std::size_t first = std::max(begin, piece.location);
        const std::size_t last = std::min(end, piece.location + piece.length);
        source.appendTo(*this, run, characters.substr(first - begin, last - first));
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
