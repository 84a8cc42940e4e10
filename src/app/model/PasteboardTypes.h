// PasteboardType: the names of the pasteboard types the model recognises. Inside the program types
// carry these uniform type identifiers; the Linux clipboard maps them to and from MIME types, so
// every name the model tests for is kept here and nowhere else.
#pragma once

#include <array>
#include <string_view>

namespace Quillbox::PasteboardType {

// Text.
inline constexpr char kString[] = "public.utf8-plain-text";
inline constexpr char kLegacyText[] = "com.apple.traditional-mac-plain-text";
inline constexpr char kRTF[] = "public.rtf";
inline constexpr char kRTFD[] = "com.apple.flat-rtfd";
inline constexpr char kHTML[] = "public.html";
inline constexpr char kPlainText[] = "public.plain-text";  // the parent of every plain text type
inline constexpr char kText[] = "public.text";             // the parent of every textual type

// Links and files.
inline constexpr char kURLName[] = "public.url-name";
inline constexpr char kFileURL[] = "public.file-url";

// Images and image-like documents.
inline constexpr char kImage[] = "public.image";
inline constexpr char kIcns[] = "com.apple.icns";
inline constexpr char kPDF[] = "com.adobe.pdf";
inline constexpr char kPICT[] = "com.apple.pict";
inline constexpr char kLegacyPDF[] = "dyn.ah62d4rv4gk8zavcgea";
inline constexpr char kIllustrator[] = "com.adobe.illustrator.aicb";
inline constexpr char kIllustratorSVG[] = "com.adobe.illustrator.svg";

// Application data.
inline constexpr char kMicrosoftDataObject[] = "com.microsoft.DataObject";
inline constexpr char kWebArchive[] = "com.apple.webarchive";
inline constexpr char kFinalCutProData[] = "com.apple.flexo.proFFPasteboardUTI";

// Types whose data changes with every copy of the same content (serial numbers, time stamps), so
// they take no part in recognising a repeated copy.
inline constexpr std::array<std::string_view, 6> kVolatileTypes = {
    "dyn.ah62d4rv4gu8ykzwynr11n6xdqzngn8dyn3y0n74msra1kuwtmvkge55bsmwfk8puqy",
    "dyn.ah62d4rv4gu8ykzwynr11n6xdqzngn8dyn3y0n74xqr11a3nqqf1gs7pbq7wyg55ssvw1u7cuqm10c6xenv61a3k",
    "dyn.ah62d4rv4gk81g7d3ru",
    "dyn.ah62d4rv4gk81n65yru",
    "com.adobe.indesign-import-ustl",
    "com.adobe.indesign-import-styl",
};

// Types that are neither read nor stored unless the settings name others: office applications'
// links back to the source document, whose data they make on request and which mean nothing once
// the document has changed.
inline constexpr std::array<std::string_view, 2> kTypesToAvoidReadingByDefault = {
    "com.microsoft.Link-Source",
    "com.microsoft.ObjectLink",
};

}  // namespace Quillbox::PasteboardType
