#include "app/shortcuts/KeyCodeAndModifiers.h"

#include <charconv>

namespace Quillbox {
namespace {

// Reads the parts of the text in order; every read first skips white space.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool literal(std::string_view expected) {
        skipSpace();
        if (text_.substr(0, expected.size()) != expected) {
            return false;
        }
        text_.remove_prefix(expected.size());
        return true;
    }

    // Decimal digits only (from_chars takes no sign for unsigned types), within Number's range.
    template <typename Number>
    std::optional<Number> number() {
        skipSpace();
        Number value = 0;
        const auto [end, status] =
            std::from_chars(text_.data(), text_.data() + text_.size(), value);
        if (status != std::errc()) {
            return std::nullopt;
        }
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return value;
    }

    bool atEnd() {
        skipSpace();
        return text_.empty();
    }

  private:
    // The C locale's white space: space, tab, line feed, vertical tab, form feed, return.
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    void skipSpace() {
        while (!text_.empty() && isSpace(text_.front())) {
            text_.remove_prefix(1);
        }
    }

    std::string_view text_;
};

}  // namespace

std::string KeyCodeAndModifiers::text() const {
    return "KCM:(" + std::to_string(keyCode_) + "," + std::to_string(modifiers_) + ")";
}

std::optional<KeyCodeAndModifiers> KeyCodeAndModifiers::fromText(std::string_view text) {
    Reader reader(text);
    if (!reader.literal("KCM:(")) {
        return std::nullopt;
    }
    const std::optional<std::uint16_t> keyCode = reader.number<std::uint16_t>();
    if (!keyCode || !reader.literal(",")) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> modifiers = reader.number<std::uint32_t>();
    if (!modifiers || !reader.literal(")") || !reader.atEnd()) {
        return std::nullopt;
    }
    return KeyCodeAndModifiers(*keyCode, *modifiers);
}

}  // namespace Quillbox
