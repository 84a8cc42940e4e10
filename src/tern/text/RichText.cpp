/*
 * Implements rich text by swapping the shared immutable AttributedString for a newly built one on
 * each change, so strings already handed out stay unaltered.
 */
#include "tern/text/RichText.h"

#include "tern/text/PlainText.h"

namespace Tern {

// Going through richText() lets plain text arrive without attributes; inserting() builds the
// result without copying the shared string first.
void RichText::prepend(const Text& other) {
    string_ = std::make_shared<const AttributedString>(
        string_->inserting(0, other.richText()->attributedString()));
}

void RichText::append(const Text& other) {
    string_ = std::make_shared<const AttributedString>(
        string_->inserting(string_->length(), other.richText()->attributedString()));
}

std::unique_ptr<PlainText> RichText::plainText() const {
    return std::make_unique<PlainText>(string_->string());
}

std::unique_ptr<RichText> RichText::richText() const {
    // Shares the pointer rather than copying the string.
    return std::make_unique<RichText>(string_);
}

void RichText::replace(const TextReplacements& replacements) {
    // Every change makes a new string: a step that changes nothing must not.
    if (replacements.empty()) {
        return;
    }
    string_ = std::make_shared<const AttributedString>(string_->replacing(replacements));
}

}  // namespace Tern
