#include "tern/text/RichText.h"

#include "tern/text/PlainText.h"

namespace Tern {

void RichText::prepend(const Text& other) {
    auto changed = std::make_shared<AttributedString>(*string_);
    changed->insert(0, other.richText()->attributedString());
    string_ = std::move(changed);
}

void RichText::append(const Text& other) {
    auto changed = std::make_shared<AttributedString>(*string_);
    changed->append(other.richText()->attributedString());
    string_ = std::move(changed);
}

std::unique_ptr<PlainText> RichText::plainText() const {
    return std::make_unique<PlainText>(string_->string());
}

std::unique_ptr<RichText> RichText::richText() const {
    return std::make_unique<RichText>(string_);
}

void RichText::replace(const TextReplacements& replacements) {
    // Every change copies the shared string: a step that changes nothing must not.
    if (replacements.empty()) {
        return;
    }
    auto changed = std::make_shared<AttributedString>(*string_);
    changed->replace(replacements);
    string_ = std::move(changed);
}

}  // namespace Tern
