// ControlKeysToSymbolsTransformer: how the prefix and suffix fields of the transformation settings
// show a tab and a line feed, which a field cannot show: as "⇥" and "↩". Towards the field every
// tab becomes "⇥" and every line feed "↩"; towards the stored setting the reverse. The field's
// text is converted towards the symbols again after each edit, so that a typed Tab or Return shows
// as its symbol at once. Stateless.
#pragma once

#include <string>
#include <string_view>

namespace Quillbox {

class ControlKeysToSymbolsTransformer {
  public:
    static constexpr char kTabSymbol[] = "\u21e5";
    static constexpr char kReturnSymbol[] = "\u21a9";

    // The stored text as the field shows it.
    static std::string transformedValue(std::string_view stored);
    // The field's text as it is stored.
    static std::string reverseTransformedValue(std::string_view shown);
};

}  // namespace Quillbox
