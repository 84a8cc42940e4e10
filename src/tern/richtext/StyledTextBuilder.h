// Tern::StyledTextBuilder: collects the characters a reader finds, each with the style in force,
// into an AttributedString. Characters of one style are gathered and turned into attributes once,
// so building takes time proportional to the text, not to the number of pieces appended.
#pragma once

#include <string>
#include <string_view>

#include "tern/richtext/TextStyle.h"
#include "tern/text/AttributedString.h"

namespace Tern {

class StyledTextBuilder {
  public:
    void append(std::u16string_view characters, const TextStyle& style);
    void append(char16_t character, const TextStyle& style) {
        append(std::u16string_view(&character, 1), style);
    }

    bool empty() const { return text_.length() == 0 && pending_.empty(); }
    // The last character appended and its style; the builder must not be empty.
    char16_t back() const { return pending_.empty() ? text_.string().back() : pending_.back(); }
    const TextStyle& backStyle() const { return pendingStyle_; }

    // The text built so far; the builder is left empty.
    AttributedString finish();

  private:
    void flush();

    AttributedString text_;
    std::u16string pending_;
    TextStyle pendingStyle_;  // kept after a flush: the style of the last character
};

}  // namespace Tern
