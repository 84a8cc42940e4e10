/*
 * Converts between stored text and the field's text by plain substring replacement: each direction
 * runs one pass per control character, and since neither symbol contains a tab or line feed, the
 * two passes cannot affect each other.
 */
#include "app/transform/ControlKeysToSymbolsTransformer.h"

namespace Quillbox {
namespace {

// Scans left to right and resumes after each match, so matches never overlap; text with no match
// is copied once unchanged.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, position)) {
        result.append(text.substr(position, found - position));
        result.append(to);
        position = found + from.size();
    }
    result.append(text.substr(position));
    return result;
}

}  // namespace

std::string ControlKeysToSymbolsTransformer::transformedValue(std::string_view stored) {
    return replacingAll(replacingAll(stored, "\t", kTabSymbol), "\n", kReturnSymbol);
}

std::string ControlKeysToSymbolsTransformer::reverseTransformedValue(std::string_view shown) {
    // A symbol the user types into the field directly is also stored as a real tab or line feed.
    return replacingAll(replacingAll(shown, kTabSymbol, "\t"), kReturnSymbol, "\n");
}

}  // namespace Quillbox
