// MimeTypeMapping: how the program's pasteboard types (type identifiers such as
// "public.utf8-plain-text") and the MIME types and target names of the Linux clipboard
// ("text/plain;charset=utf-8", "UTF8_STRING", "image/png", ...) translate into each other.
//
// A type that the table does not know keeps its own name both ways, so that private types of other
// applications ("x-kde-passwordManagerHint", "com.quillbox.clipping") survive a round trip and the
// capture can recognise them.
//
// MIME types are matched without regard to case and to blanks and quotes in their parameters
// ("text/plain; charset=\"UTF-8\"" is "text/plain;charset=utf-8"); unknown names are kept exactly
// as given. The table is data fixed at build time; every function is safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Quillbox {

// How data under a MIME type differs from the data of its pasteboard type. The clipboard converts
// between the two; all but `Same` concern text.
enum class MimeDataFormat {
    Same,              // the same bytes
    Latin1Text,        // ISO 8859-1 text where the pasteboard type holds UTF-8
    UriList,           // URIs, one per line ending in CRLF, "#" lines are comments (RFC 2483);
                       // the pasteboard holds one file URL per item
    GnomeCopiedFiles,  // the word "copy" or "cut", then one URI per line
    MozUrl,            // UTF-16 text: the URL, a line break, then the page title
};

struct MimeTypeMapping {
    std::string_view pasteboardType;
    std::string_view mimeType;
    // Whether the clipboard offers this MIME type when it owns data of the pasteboard type. The
    // others are only read.
    bool offeredWhenWriting;
    MimeDataFormat format;
};

// The table. The rows of one pasteboard type come in order of preference: the first is the type's
// own MIME type; a reader offered several of them takes the earliest.
const std::vector<MimeTypeMapping>& mimeTypeMappings();

// The row of `mimeType`, or null when the table does not know it.
const MimeTypeMapping* findMimeTypeMapping(std::string_view mimeType);

// The pasteboard type of data read under `mimeType`.
std::string pasteboardTypeForMimeType(std::string_view mimeType);

// The MIME type that names data of `pasteboardType`.
std::string mimeTypeForPasteboardType(std::string_view pasteboardType);

// Every MIME type to offer for data of `pasteboardType`, the preferred first.
std::vector<std::string> mimeTypesOfferedForPasteboardType(std::string_view pasteboardType);

struct MimeTypeChoice {
    std::string pasteboardType;
    std::string mimeType;  // the offered MIME type to read it from

    bool operator==(const MimeTypeChoice&) const = default;
};

// The pasteboard types that an owner offering `offeredMimeTypes` provides, in the order of their
// first appearance, each with the most preferred of the offered MIME types that give it.
std::vector<MimeTypeChoice> chooseMimeTypes(const std::vector<std::string>& offeredMimeTypes);

}  // namespace Quillbox
