/*
 * Holds the table of pasteboard types and MIME types and answers lookups in both directions.
 * MIME-type lookups go through rowOf, which normalizes the name and finds it in a map built once
 * from the table; pasteboard-type lookups scan the table in order, so the earliest row of a type
 * wins. The row index doubles as the preference: chooseMimeTypes keeps, for each pasteboard type,
 * the offered MIME type with the lowest row. The table and the map are function-local statics
 * built on first use.
 */
#include "platform/MimeTypeMapping.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace Quillbox {

const std::vector<MimeTypeMapping>& mimeTypeMappings() {
    using enum MimeDataFormat;
    static const std::vector<MimeTypeMapping> table = {
        {"public.utf8-plain-text", "text/plain;charset=utf-8", true, Same},
        // The X11 selection targets of text: "UTF8_STRING" carries UTF-8, "STRING" Latin-1, and
        // the owner answers "TEXT" in an encoding of its choice named by the reply's type.
        {"public.utf8-plain-text", "UTF8_STRING", true, Same},
        {"public.utf8-plain-text", "text/plain", true, Same},
        {"public.utf8-plain-text", "STRING", false, Latin1Text},
        {"public.utf8-plain-text", "TEXT", false, Same},
        {"public.html", "text/html", true, Same},
        {"public.rtf", "text/rtf", true, Same},
        {"public.rtf", "application/rtf", true, Same},
        {"public.png", "image/png", true, Same},
        {"public.jpeg", "image/jpeg", true, Same},
        {"public.tiff", "image/tiff", true, Same},
        {"com.compuserve.gif", "image/gif", true, Same},
        {"com.microsoft.bmp", "image/bmp", true, Same},
        {"com.microsoft.bmp", "image/x-bmp", false, Same},
        {"com.microsoft.bmp", "image/x-ms-bmp", false, Same},
        {"com.apple.icns", "image/x-icns", true, Same},
        {"public.svg-image", "image/svg+xml", true, Same},
        {"org.webmproject.webp", "image/webp", true, Same},
        {"com.adobe.pdf", "application/pdf", true, Same},
        // File managers paste files from "x-special/gnome-copied-files"; other programs read
        // "text/uri-list".
        {"public.file-url", "text/uri-list", true, UriList},
        {"public.file-url", "x-special/gnome-copied-files", true, GnomeCopiedFiles},
        {"public.url", "text/x-moz-url", true, MozUrl},
    };
    return table;
}

namespace {

bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The form in which MIME types are compared: lower case, without blanks or quotes.
std::string normalizedMimeType(std::string_view mimeType) {
    std::string normalized;
    normalized.reserve(mimeType.size());
    for (const char c : mimeType) {
        // Blanks and quotes are dropped anywhere in the name, not only in its parameters, and only
        // ASCII letters are lowered.
        if (c == ' ' || c == '\t' || c == '"') {
            continue;
        }
        normalized.push_back(isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return normalized;
}

const std::unordered_map<std::string, std::size_t>& rowsByNormalizedMimeType() {
    static const auto rows = [] {
        std::unordered_map<std::string, std::size_t> rows;
        const auto& table = mimeTypeMappings();
        for (std::size_t row = 0; row < table.size(); ++row) {
            // emplace keeps the first row when two names normalize alike, so the earlier,
            // preferred row wins.
            rows.emplace(normalizedMimeType(table[row].mimeType), row);
        }
        return rows;
    }();
    return rows;
}

// The row of a MIME type in the table, or the table's size for an unknown one.
std::size_t rowOf(std::string_view mimeType) {
    const auto& rows = rowsByNormalizedMimeType();
    const auto found = rows.find(normalizedMimeType(mimeType));
    // The table's size is the not-found value; chooseMimeTypes compares it as a row, which ranks
    // unknown names after every known one.
    return found == rows.end() ? mimeTypeMappings().size() : found->second;
}

}  // namespace

const MimeTypeMapping* findMimeTypeMapping(std::string_view mimeType) {
    const std::size_t row = rowOf(mimeType);
    return row < mimeTypeMappings().size() ? &mimeTypeMappings()[row] : nullptr;
}

std::string pasteboardTypeForMimeType(std::string_view mimeType) {
    const MimeTypeMapping* mapping = findMimeTypeMapping(mimeType);
    // An unknown name comes back exactly as given, not normalized.
    return std::string(mapping ? mapping->pasteboardType : mimeType);
}

std::string mimeTypeForPasteboardType(std::string_view pasteboardType) {
    // The first row of the type wins; e.g. "public.rtf" gives "text/rtf", not "application/rtf".
    for (const MimeTypeMapping& mapping : mimeTypeMappings()) {
        if (mapping.pasteboardType == pasteboardType) {
            return std::string(mapping.mimeType);
        }
    }
    return std::string(pasteboardType);
}

std::vector<std::string> mimeTypesOfferedForPasteboardType(std::string_view pasteboardType) {
    std::vector<std::string> offered;
    for (const MimeTypeMapping& mapping : mimeTypeMappings()) {
        // E.g. "public.utf8-plain-text" gives "text/plain;charset=utf-8", "UTF8_STRING" and
        // "text/plain", in table order; its "STRING" and "TEXT" rows are only read.
        if (mapping.pasteboardType == pasteboardType && mapping.offeredWhenWriting) {
            offered.emplace_back(mapping.mimeType);
        }
    }
    // A type outside the table, or one with no offered row, is offered under its own name.
    if (offered.empty()) {
        offered.emplace_back(pasteboardType);
    }
    return offered;
}

std::vector<MimeTypeChoice> chooseMimeTypes(const std::vector<std::string>& offeredMimeTypes) {
    struct Chosen {
        MimeTypeChoice choice;
        std::size_t row;  // preference: the lower, the better; unknown names come last
    };
    std::vector<Chosen> chosen;
    for (const std::string& mimeType : offeredMimeTypes) {
        const std::size_t row = rowOf(mimeType);
        const std::string pasteboardType = pasteboardTypeForMimeType(mimeType);
        // A linear search keeps the result in order of first appearance; a better MIME type
        // replaces its entry in place rather than moving it.
        auto same = std::find_if(chosen.begin(), chosen.end(), [&](const Chosen& c) {
            return c.choice.pasteboardType == pasteboardType;
        });
        // Equal rows keep the earlier offer. E.g. ["STRING", "UTF8_STRING"] first records STRING
        // (row 3); UTF8_STRING (row 1) then replaces it under "public.utf8-plain-text".
        if (same == chosen.end()) {
            chosen.push_back({{pasteboardType, mimeType}, row});
        } else if (row < same->row) {
            *same = {{pasteboardType, mimeType}, row};
        }
    }
    std::vector<MimeTypeChoice> choices;
    choices.reserve(chosen.size());
    for (Chosen& c : chosen) {
        choices.push_back(std::move(c.choice));
    }
    return choices;
}

}  // namespace Quillbox
