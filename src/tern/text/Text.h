// Tern::Text: a piece of clipping text that is transformed in place, plain or rich. Every
// operation works on the UTF-16 characters and leaves a rich text's surviving characters with
// their attributes (see TextTransformations for what each one does).
// The platform's own text object, where a platform subclass wraps one, is reached through that
// subclass; the core never needs it. A Text is used from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "tern/data/Data.h"
#include "tern/text/TextReplacement.h"

namespace Tern {

class PlainText;
class RichText;

class Text : public Data {
  public:
    virtual void lowercase();
    virtual void uppercase();
    virtual void capitalize();
    virtual void makeSingleLine();
    // Removes every line that holds nothing but white space, with its line break.
    virtual void removeEmptyLines();
    // Removes every white-space and newline character, inside the text as well as at its ends.
    virtual void removeWhitespace();
    // Removes white-space and newline characters at both ends only.
    virtual void trimWhitespace();
    // Inserts `other` at the start: plain text takes only its characters, rich text takes its
    // rich form (so plain text arrives without attributes).
    virtual void prepend(const Text& other) = 0;
    // Adds `other` at the end, as prepend does at the start.
    virtual void append(const Text& other) = 0;
    // A new plain text with the same characters.
    virtual std::unique_ptr<PlainText> plainText() const = 0;
    // A new rich text: a plain text's characters without attributes, or the same attributed
    // string as this rich text.
    virtual std::unique_ptr<RichText> richText() const = 0;

    // The characters, UTF-16.
    virtual const std::u16string& string() const = 0;

  protected:
    // Makes the replacements, given in the indexes of string().
    virtual void replace(const TextReplacements& replacements) = 0;
};

}  // namespace Tern
