// Tern::PlainText: text without formatting, held as UTF-16.
#pragma once

#include <string_view>

#include "tern/text/Text.h"

namespace Tern {

// Overrides every pure virtual of Text; the case and line operations come from Text and reach this
// class only through replace().
class PlainText final : public Text {
  public:
    explicit PlainText(std::u16string string = {}) : string_(std::move(string)) {}
    // Ill-formed UTF-8 sequences become U+FFFD.
    static std::unique_ptr<PlainText> fromUTF8(std::string_view text);

    std::string utf8() const;

    void prepend(const Text& other) override;
    void append(const Text& other) override;
    std::unique_ptr<PlainText> plainText() const override;
    std::unique_ptr<RichText> richText() const override;
    const std::u16string& string() const override { return string_; }

  protected:
    // Protected as in Text: callers change the text through Text's named operations, which produce
    // replacements in string()'s indexes.
    void replace(const TextReplacements& replacements) override;

  private:
    std::u16string string_;
};

}  // namespace Tern
