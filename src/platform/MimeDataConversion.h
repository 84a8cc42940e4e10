// MimeDataConversion: the conversions between the data of a pasteboard type and the data of the
// MIME types that carry it (see MimeDataFormat in MimeTypeMapping.h). The clipboard reads with the
// *FromMime functions and writes with the *ForMime ones.
//
// Lists of URIs are one item per URI on the pasteboard (each a "public.file-url" or a
// "public.url"), and one block of text on the clipboard. Every function is pure and safe from any
// thread; malformed input yields what could be made of it, never an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteArray.h"
#include "platform/MimeTypeMapping.h"

namespace Quillbox {

// Text data of a format that is not a list (Same, Latin1Text, MozUrl) as the pasteboard type's
// data: UTF-8 text for the text formats, the URL alone for MozUrl. Data that needs no conversion
// is handed back as it came, so a caller that moves it in copies nothing.
ByteArray pasteboardDataFromMime(MimeDataFormat format, ByteArray data);
// The reverse: what to offer under a MIME type of `format` for the pasteboard type's data.
// Characters that Latin-1 cannot carry become '?'.
ByteArray mimeDataForPasteboardData(MimeDataFormat format, const ByteArray& data);

// The URIs of a UriList or GnomeCopiedFiles block, in order, without comments, blank lines or the
// copy/cut word. Other formats yield the data as one URI when it is not blank.
std::vector<std::string> urisFromMime(MimeDataFormat format, const ByteArray& data);
// A UriList block (each URI ending in CRLF) or a GnomeCopiedFiles one ("copy", then a URI per
// line).
ByteArray mimeDataForUris(MimeDataFormat format, const std::vector<std::string>& uris);

// Whether `uri` names a local file ("file:" scheme, in any case); other URIs are web addresses.
bool isFileUri(std::string_view uri);

}  // namespace Quillbox
