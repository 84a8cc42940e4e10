// The text operations of clippings and of the paste transformer, on UTF-16 text. Each returns the
// replacements (see TextReplacement) that turn `text` into its transformed form; apply them with
// applyReplacements or AttributedString::replace. Case changes give one replacement for each
// stretch of text whose length they keep, not one per character, so that large texts change in
// one pass.
//
// Case changes use Unicode's full case mappings in the root locale, so the length may change
// ("Straße" upper-cased is "STRASSE"). Capitalizing makes the first character of every word title
// case and the rest lower case; words are separated by white space and line breaks only, so
// "WORLD-wide" becomes "World-wide".
#pragma once

#include <string_view>

#include "tern/text/TextReplacement.h"

namespace Tern {

TextReplacements lowercaseReplacements(std::u16string_view text);
TextReplacements uppercaseReplacements(std::u16string_view text);
TextReplacements capitalizeReplacements(std::u16string_view text);

// Joins the lines into one. Going from the start, a line break that is the first or the last
// remaining character is deleted; so is one followed by "-", a line break or white space, or
// preceded by "-" or white space; any other becomes one space.
TextReplacements singleLineReplacements(std::u16string_view text);

// Deletes every line that holds nothing but white space, with its line break, wherever it is,
// the last line included. A line ends after a newline character, or after CR LF, or at the end of
// the text.
TextReplacements emptyLineRemovalReplacements(std::u16string_view text);

// Deletes every white-space and newline character.
TextReplacements whitespaceRemovalReplacements(std::u16string_view text);

// Deletes white-space and newline characters at the start and at the end.
TextReplacements whitespaceTrimReplacements(std::u16string_view text);

}  // namespace Tern
