// Tern::TextReplacement: one change to a UTF-16 text: the `length` code units at `location` give
// way to `replacement` (empty for a deletion). The text operations describe their result as a list
// of replacements in the original text's indexes, sorted and not overlapping, so that a plain
// string and an attributed string (which keeps each surviving character's attributes) change in
// exactly the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tern {

struct TextReplacement {
    std::size_t location = 0;
    std::size_t length = 0;
    std::u16string replacement;

    bool operator==(const TextReplacement&) const = default;
};

using TextReplacements = std::vector<TextReplacement>;

// `text` with every replacement made, in one pass.
std::u16string applyReplacements(std::u16string_view text, const TextReplacements& replacements);

}  // namespace Tern
