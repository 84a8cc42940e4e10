// Caps the number of attributes of each tag of an HTML document before libxml2 parses it. Its
// parser compares every attribute of a tag with every other (a tag of 40,000 attributes takes
// seconds), so a hostile document could hold a reader for minutes; no document made by hand or by
// a program has tags of more than a few dozen. Tags are found as the parser finds them: "<" and a
// letter, then names and values, quoted or not, up to ">".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Tern {

// `html` with the attributes after the first `maximum` of every tag left out, or none when no tag
// has more (the common case, which copies nothing). Takes time proportional to the input.
std::optional<std::string> htmlWithAttributesCapped(std::string_view html, std::size_t maximum);

}  // namespace Tern
