// Tern::AttributedString: UTF-16 text with attributes on ranges of it, the content of rich text.
// Indexes and lengths count UTF-16 code units. The attributes are kept as runs: each run is a
// range with a map from attribute name (such as "bold", "fontSize", "foregroundColor", "link") to
// a value. Runs cover the whole text, in order, without gaps or empty runs, and neighbouring runs
// always differ, so two strings with the same characters and attributes compare equal.
// A run's map is immutable and shared: copying a string or a run copies no map, and runs cut from
// one run share its map. Maps are kept in blocks of many, each block reference-counted as a whole,
// so that copying the runs of a long text touches a few counters rather than one per map; a
// block lives while any run uses one of its maps.
// A value type; not safe to change from two threads at once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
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

    // Maps kept alive together; see SharedAttributes.
    struct AttributesBlock;

    // An immutable attribute map shared by the runs that hold it; reads like the map itself.
    class SharedAttributes {
      public:
        // No attributes.
        SharedAttributes();
        // Implicit, as the conversion below: a map stands wherever a run's map does.
        SharedAttributes(Attributes attributes);
        // The map at `map`, which `block` keeps alive.
        SharedAttributes(const Attributes* map, std::shared_ptr<const AttributesBlock> block)
            : map_(map), block_(std::move(block)) {}

        const Attributes& get() const { return *map_; }
        operator const Attributes&() const { return *map_; }
        Attributes::const_iterator begin() const { return map_->begin(); }
        Attributes::const_iterator end() const { return map_->end(); }
        Attributes::const_iterator find(std::string_view name) const { return map_->find(name); }
        std::size_t count(std::string_view name) const { return map_->count(name); }
        std::size_t size() const { return map_->size(); }
        bool empty() const { return map_->empty(); }

        // The same map, or equal maps.
        bool operator==(const SharedAttributes& other) const {
            return map_ == other.map_ || *map_ == *other.map_;
        }
        bool operator==(const Attributes& other) const { return *map_ == other; }

      private:
        const Attributes* map_;
        std::shared_ptr<const AttributesBlock> block_;
    };

    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        SharedAttributes attributes;

        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    // Copies share the maps but never the block that new maps are added to, so that copies can
    // change on different threads.
    AttributedString(const AttributedString& other) : string_(other.string_), runs_(other.runs_) {}
    AttributedString(AttributedString&&) noexcept = default;
    AttributedString& operator=(const AttributedString& other);
    AttributedString& operator=(AttributedString&&) noexcept = default;
    // The whole of `string` with the same attributes (none by default).
    explicit AttributedString(std::u16string string, Attributes attributes = {});

    const std::u16string& string() const { return string_; }
    std::size_t length() const { return string_.size(); }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes of the character at `index`, which must be inside the text.
    const Attributes& attributesAt(std::size_t index) const;

    // Inserts `other` with its own attributes before the character at `index` (at most length()).
    void insert(std::size_t index, const AttributedString& other);
    void append(const AttributedString& other);
    // Appends characters with the given attributes in time proportional to their number, joining
    // them to the last run when its attributes are the same: the way to build a long text.
    void append(std::u16string_view characters, const Attributes& attributes);
    // The same, sharing the map instead of copying it.
    void append(std::u16string_view characters, const SharedAttributes& attributes);

    // Makes the replacements (sorted, not overlapping, inside the text). Surviving characters keep
    // their attributes. New characters take the attributes of the characters they replace: one by
    // one when a replacement has the length of what it replaces, else all those of its first
    // character; characters inserted where nothing was replaced have none.
    void replace(const TextReplacements& replacements);
    // The same as new strings, leaving this one as it is: for strings that are shared, which
    // would otherwise be copied first and then rebuilt.
    AttributedString replacing(const TextReplacements& replacements) const;
    AttributedString inserting(std::size_t index, const AttributedString& other) const;

    bool operator==(const AttributedString& other) const {
        return string_ == other.string_ && runs_ == other.runs_;
    }

  private:
    class RunCursor;

    // Appends the characters [begin, end) of the cursor's string with their attributes.
    void appendRange(RunCursor& source, std::size_t begin, std::size_t end);
    // Appends `characters` in place of as many characters of the cursor's string from `begin`,
    // each with the attributes of the character it replaces, run by run.
    void appendReplacingCharacters(RunCursor& source, std::size_t begin,
                                   std::u16string_view characters);
    std::size_t runIndexAt(std::size_t index) const;

    std::u16string string_;
    std::vector<Run> runs_;
    // Where append() puts maps given by value; owned by this string alone.
    std::shared_ptr<AttributesBlock> newMaps_;
};

}  // namespace Tern
