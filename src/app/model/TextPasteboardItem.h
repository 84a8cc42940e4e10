// The pasteboard item that stands for a text object: the representations other applications expect
// of it. Plain text gives its UTF-8 plain text; rich text gives RTF and HTML (from our writers) and
// then its plain text, so that every application reads it at the richest level it knows.
// Safe to call from any thread.
#pragma once

#include "platform/PasteboardItem.h"
#include "tern/text/Text.h"

namespace Quillbox {

PasteboardItem pasteboardItemWithText(const Tern::Text& text);

}  // namespace Quillbox
