// The instruction of an RTF HYPERLINK field, as word processors write it:
//   HYPERLINK "target" [\l "anchor"] [\o "tip"] [\t "frame"] ...
// Arguments are quoted or single words; quoted ones hold no quotation marks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tern {

// The link of a field instruction: its target, followed by "#" and the anchor when there is one;
// none when the instruction is not a HYPERLINK field or names no target.
std::optional<std::string> hyperlinkTarget(std::string_view instruction);

// The instruction for a link to `target`. A quotation mark, which no URL may hold and the field
// could not carry, is written percent-encoded.
std::string hyperlinkInstruction(std::string_view target);

}  // namespace Tern
