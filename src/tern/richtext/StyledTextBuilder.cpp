/*
 * Gathers appended characters in pending_ while the style stays equal, and moves them into text_
 * as one run when the style changes or finish() is called, so attributes() runs once per run.
 */
#include "tern/richtext/StyledTextBuilder.h"

#include <utility>

namespace Tern {

void StyledTextBuilder::append(std::u16string_view characters, const TextStyle& style) {
    if (characters.empty()) {
        return;
    }
    if (!pending_.empty() && !(style == pendingStyle_)) {
        flush();
    }
    if (pending_.empty()) {
        pendingStyle_ = style;
    }
    pending_.append(characters);
}

AttributedString StyledTextBuilder::finish() {
    flush();
    AttributedString result = std::move(text_);
    text_ = AttributedString();
    return result;
}

void StyledTextBuilder::flush() {
    if (!pending_.empty()) {
        text_.append(pending_, pendingStyle_.attributes());
        pending_.clear();
    }
}

}  // namespace Tern
