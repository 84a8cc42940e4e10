/*
 * Implements plain text as a bare UTF-16 string: joins take only the other text's characters,
 * conversions copy the string, and replacements rebuild it in one pass.
 */
#include "tern/text/PlainText.h"

#include "tern/text/AttributedString.h"
#include "tern/text/RichText.h"
#include "tern/text/UnicodeConversion.h"

namespace Tern {

std::unique_ptr<PlainText> PlainText::fromUTF8(std::string_view text) {
    return std::make_unique<PlainText>(utf16FromUTF8(text));
}

std::string PlainText::utf8() const {
    return utf8FromUTF16(string_);
}

void PlainText::prepend(const Text& other) {
    string_.insert(0, other.string());
}

void PlainText::append(const Text& other) {
    string_.append(other.string());
}

std::unique_ptr<PlainText> PlainText::plainText() const {
    return std::make_unique<PlainText>(string_);
}

std::unique_ptr<RichText> PlainText::richText() const {
    // The rich form holds the whole string under a single empty attribute map.
    return std::make_unique<RichText>(AttributedString(string_));
}

void PlainText::replace(const TextReplacements& replacements) {
    string_ = applyReplacements(string_, replacements);
}

}  // namespace Tern
