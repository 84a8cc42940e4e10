// Tern::RichText: text with formatting, held as an immutable, shared AttributedString. Every
// change replaces the held string with a new one, so the copies richText() hands out share the
// string safely and never see each other's later changes.
#pragma once

#include <memory>

#include "tern/text/AttributedString.h"
#include "tern/text/Text.h"

namespace Tern {

class RichText final : public Text {
  public:
    explicit RichText(AttributedString string)
        : string_(std::make_shared<const AttributedString>(std::move(string))) {}
    explicit RichText(std::shared_ptr<const AttributedString> string)
        : string_(std::move(string)) {}

    const AttributedString& attributedString() const { return *string_; }

    void prepend(const Text& other) override;
    void append(const Text& other) override;
    std::unique_ptr<PlainText> plainText() const override;
    std::unique_ptr<RichText> richText() const override;
    const std::u16string& string() const override { return string_->string(); }

  protected:
    void replace(const TextReplacements& replacements) override;

  private:
    std::shared_ptr<const AttributedString> string_;
};

}  // namespace Tern
