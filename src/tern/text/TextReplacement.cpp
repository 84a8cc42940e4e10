/*
 * Builds the changed text in one forward pass, copying the untouched stretches between
 * replacements.
 */
#include "tern/text/TextReplacement.h"

#include "tern/Assert.h"

namespace Tern {

std::u16string applyReplacements(std::u16string_view text, const TextReplacements& replacements) {
    std::u16string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (const TextReplacement& change : replacements) {
        // Replacements must be sorted, not overlapping and inside the text; `position` is the end
        // of the previous one.
        TERN_ASSERT(change.location >= position && change.location + change.length <= text.size(),
                    "Text/TextReplacement");
        result.append(text.substr(position, change.location - position));
        result.append(change.replacement);
        // For "abcd" with {1, 2, u"X"}: "a", then "X", position 3, then "d" gives "aXd".
        position = change.location + change.length;
    }
    result.append(text.substr(position));
    return result;
}

}  // namespace Tern
