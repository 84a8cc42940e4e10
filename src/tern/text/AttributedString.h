// Tern::AttributedString: UTF-16 text with attributes on ranges of it, the content of rich text.
// Indexes and lengths count UTF-16 code units. The attributes are kept as runs: each run is a
// range with a map from attribute name (such as "bold", "fontSize", "foregroundColor", "link") to
// a value. Runs cover the whole text, in order, without gaps or empty runs, and neighbouring runs
// always differ, so two strings with the same characters and attributes compare equal.
// A value type; not safe to change from two threads at once.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tern/text/Color.h"
#include "tern/text/TextReplacement.h"

namespace Tern {

class AttributedString {
  public:
    // A text value (a font name, a URL), a number (a size, 1 for a set flag) or a colour.
    using Value = std::variant<std::string, double, Color>;
    using Attributes = std::map<std::string, Value, std::less<>>;

    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        Attributes attributes;

        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    // The whole of `string` with the same attributes (none by default).
    explicit AttributedString(std::u16string string, Attributes attributes = {});

    const std::u16string& string() const { return string_; }
    std::size_t length() const { return string_.size(); }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes of the character at `index`, which must be inside the text.
    const Attributes& attributesAt(std::size_t index) const;

    // Inserts `other` with its own attributes before the character at `index` (at most length()).
    void insert(std::size_t index, const AttributedString& other);
    void append(const AttributedString& other) { insert(length(), other); }
    // Appends characters with the given attributes in time proportional to their number, joining
    // them to the last run when its attributes are the same: the way to build a long text.
    void append(std::u16string_view characters, const Attributes& attributes);

    // Makes the replacements (sorted, not overlapping, inside the text). Surviving characters keep
    // their attributes. New characters take the attributes of the characters they replace: one by
    // one when a replacement has the length of what it replaces, else all those of its first
    // character; characters inserted where nothing was replaced have none.
    void replace(const TextReplacements& replacements);

    bool operator==(const AttributedString&) const = default;

  private:
    // Appends the characters [begin, end) of `source` with their attributes.
    void appendRange(const AttributedString& source, std::size_t begin, std::size_t end);
    // Appends `characters` in place of as many characters of `source` from `begin`, each with the
    // attributes of the character it replaces, run by run.
    void appendReplacingCharacters(const AttributedString& source, std::size_t begin,
                                   std::u16string_view characters);
    std::size_t runIndexAt(std::size_t index) const;

    std::u16string string_;
    std::vector<Run> runs_;
};

}  // namespace Tern
