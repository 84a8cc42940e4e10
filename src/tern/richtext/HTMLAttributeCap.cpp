/*
 * Shortens an HTML string by cutting out the attributes past a limit in each start tag. TagScanner
 * walks the input once, front to back, and records for each tag that has too many attributes the
 * range from its first excess attribute up to the tag's ">" (or the end of input). Since the
 * position only moves forward, the ranges come out sorted and non-overlapping, and
 * htmlWithAttributesCapped copies the text between them. When no range is found, nothing is copied
 * and none is returned.
 */
#include "tern/richtext/HTMLAttributeCap.h"

#include <utility>
#include <vector>

namespace Tern {

namespace {

// The HTML space characters: space, tab, line feed, carriage return and form feed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class TagScanner {
  public:
    TagScanner(std::string_view html, std::size_t maximum) : html_(html), maximum_(maximum) {}

    // The ranges to leave out: for each tag with too many attributes, from its first attribute
    // over the limit to its end.
    std::vector<std::pair<std::size_t, std::size_t>> excessRanges() {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        // A "<" not followed by a letter, as in end tags or "<!", starts no tag; the scan resumes
        // just after it.
        while (position_ < html_.size()) {
            const std::size_t open = html_.find('<', position_);
            if (open == std::string_view::npos || open + 1 >= html_.size()) {
                break;
            }
            position_ = open + 1;
            if (isLetter(html_[position_])) {
                if (const std::size_t excess = scanTag(); excess != std::string_view::npos) {
                    // The range ends at the ">" that closes the tag, so that character stays in
                    // the output. With maximum 2, `<a x y z>` becomes `<a x y >`.
                    ranges.emplace_back(excess, position_);
                }
            }
        }
        return ranges;
    }

  private:
    // Reads a tag from its name to its ">" (or the end); returns where its excess attributes
    // start, or npos.
    std::size_t scanTag() {
        // Skips the tag name.
        skipWhile([](char c) { return !isSpace(c) && c != '/' && c != '>'; });
        std::size_t count = 0;
        std::size_t excess = std::string_view::npos;
        while (true) {
            // Slashes between attributes are skipped like spaces, so "/>" ends the tag at its ">".
            skipWhile([](char c) { return isSpace(c) || c == '/'; });
            if (position_ >= html_.size() || html_[position_] == '>') {
                return excess;
            }
            // Only the first excess attribute is recorded; all the attributes after it lie inside
            // the same range.
            if (++count > maximum_ && excess == std::string_view::npos) {
                excess = position_;
            }
            skipAttribute();
        }
    }

    void skipAttribute() {
        // A name is at least one character, so a stray "=" is one too.
        ++position_;
        skipWhile([](char c) { return !isSpace(c) && c != '=' && c != '>' && c != '/'; });
        skipWhile(isSpace);
        if (position_ >= html_.size() || html_[position_] != '=') {
            return;
        }
        ++position_;
        skipWhile(isSpace);
        if (position_ < html_.size() && (html_[position_] == '"' || html_[position_] == '\'')) {
            const std::size_t close = html_.find(html_[position_], position_ + 1);
            // A quote that is never closed runs the value to the end of the input, so no later tag
            // is scanned.
            position_ = close == std::string_view::npos ? html_.size() : close + 1;
        } else {
            // An unquoted value ends at a space or ">"; a "/" belongs to it.
            skipWhile([](char c) { return !isSpace(c) && c != '>'; });
        }
    }

    template <typename Predicate>
    void skipWhile(Predicate predicate) {
        while (position_ < html_.size() && predicate(html_[position_])) {
            ++position_;
        }
    }

    std::string_view html_;
    std::size_t maximum_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<std::string> htmlWithAttributesCapped(std::string_view html, std::size_t maximum) {
    const std::vector<std::pair<std::size_t, std::size_t>> ranges =
        TagScanner(html, maximum).excessRanges();
    if (ranges.empty()) {
        return std::nullopt;
    }
    std::string capped;
    capped.reserve(html.size());
    std::size_t kept = 0;
    // Example: html "<a x y z>t" with one range (6, 8) gives "<a x y " then ">t".
    for (const auto& [begin, end] : ranges) {
        capped.append(html.substr(kept, begin - kept));
        kept = end;
    }
    capped.append(html.substr(kept));
    return capped;
}

}  // namespace Tern
