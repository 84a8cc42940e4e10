// foldForSearch: the form in which text is compared by case- and diacritic-insensitive searches
// (contains[cd]): canonically decomposed (NFD), with combining marks removed, case-folded, and
// recomposed (NFC). "Café", "CAFE" and "cafe" all fold to "cafe"; "Straße" folds to "strasse".
// Stored folded copies and search needles go through the same function, so SQL and in-memory
// matches agree. Invalid UTF-8 is replaced by U+FFFD before folding.
#pragma once

#include <string>
#include <string_view>

namespace Quillbox {

std::string foldForSearch(std::string_view text);

}  // namespace Quillbox
