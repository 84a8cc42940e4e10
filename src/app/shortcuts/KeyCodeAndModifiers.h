// KeyCodeAndModifiers: a key code and its hot-key modifiers, the value of a clipping's own
// keyboard shortcut. Stored and synced in the text form "KCM:(<key code>,<modifiers>)", which is
// why parsing treats the text as untrusted: anything that is not exactly that shape with numbers
// in range is "not a shortcut", never an error or a truncated value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quillbox {

class KeyCodeAndModifiers {
  public:
    constexpr KeyCodeAndModifiers(std::uint16_t keyCode, std::uint32_t modifiers)
        : keyCode_(keyCode), modifiers_(modifiers) {}

    constexpr std::uint16_t keyCode() const { return keyCode_; }
    // Hot-key encoding: Command 0x100, Shift 0x200, Caps Lock 0x400, Option 0x800, Control 0x1000.
    constexpr std::uint32_t modifiers() const { return modifiers_; }

    friend constexpr bool operator==(const KeyCodeAndModifiers&,
                                     const KeyCodeAndModifiers&) = default;

    // "KCM:(18,768)" for key code 18 with Command and Shift.
    std::string text() const;
    // White space may stand before each part and after the closing parenthesis; numbers are
    // unsigned decimal within the field's range.
    static std::optional<KeyCodeAndModifiers> fromText(std::string_view text);

  private:
    std::uint16_t keyCode_;
    std::uint32_t modifiers_;
};

}  // namespace Quillbox

template <>
struct std::hash<Quillbox::KeyCodeAndModifiers> {
    // The modifiers in the low 32 bits, the key code above them.
    std::size_t operator()(const Quillbox::KeyCodeAndModifiers& shortcut) const noexcept {
        return static_cast<std::size_t>(std::uint64_t{shortcut.keyCode()} << 32 |
                                        shortcut.modifiers());
    }
};
