// RichTextDecoder: turns the data of a rich-text pair (the RTF or RTFD type) into attributed text,
// or none when the data does not decode. The content reads take one from the code that knows these
// formats; given none, an item has no attributed text and its text is its plain string.
#pragma once

#include "app/model/PasteboardContentsItemTypeAndData.h"
#include "tern/text/AttributedString.h"

#include <functional>
#include <optional>

namespace Quillbox {

using RichTextDecoder =
    std::function<std::optional<Tern::AttributedString>(const PasteboardContentsItemTypeAndData&)>;

}  // namespace Quillbox
