/*
 * Converts clipboard data between the encodings that MIME types and X11 targets use and the UTF-8
 * text and URI lists of the pasteboard side. Text conversions go through decodeUtf8, which yields
 * code points, and appendUtf8 or a UTF-16 writer, which encode them again; UTF-16 input is read by
 * utf8FromUtf16. URI blocks are split by lines(), which trims each line, and built again by
 * mimeDataForUris. mimeDataForPasteboardData reuses mimeDataForUris, and urisFromMime reuses
 * pasteboardDataFromMime, so the MozUrl and list rules each live in one place. No function keeps
 * state between calls.
 */
#include "platform/MimeDataConversion.h"

#include <cstddef>
#include <cstdint>

namespace Quillbox {
namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes by its range; e.g. U+00E9 gives 0xC3 (0xC0 | 0xE9
// >> 6) and 0xA9 (0x80 | 0xE9 & 0x3F). Callers pass Latin-1 bytes, decoded code points or joined
// surrogate pairs.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// The code points of UTF-8 text; a malformed sequence is one replacement character.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length from the lead byte; continuation bytes (0x80 to 0xBF) and the
        // overlong leads 0xC0 and 0xC1 get 0, which marks the byte as malformed.
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                             : lead >= 0xE0                ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                           : 0;
        // The lead's payload bits; for length 0 the value is unused, because valid is already
        // false.
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        // A sequence cut short by the end of the text is malformed, so the loop below never reads
        // past text.size().
        bool valid = length != 0 && i + length <= text.size();
        // Stops at the first byte that is not of the form 10xxxxxx.
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong 3- and 4-byte forms, values above U+10FFFF and UTF-16 surrogates; e.g.
        // E0 80 80 decodes to 0, which is below 0x800, and becomes U+FFFD.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
                c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(valid ? c : kReplacement);
        // After a malformed sequence only its first byte is skipped, so the bytes after it are
        // tried again as leads; e.g. C3 41 gives U+FFFD, then 'A'.
        i += valid ? length : 1;
    }
    return out;
}

// UTF-16 in the byte order of its byte-order mark, little-endian without one.
std::string utf8FromUtf16(const ByteArray& data) {
    std::size_t i = 0;
    bool bigEndian = false;
    // A byte-order mark is skipped and never copied into the output.
    if (data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        bigEndian = true;
        i = 2;
    } else if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        i = 2;
    }
    const auto unitAt = [&](std::size_t at) -> char16_t {
        return bigEndian ? static_cast<char16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<char16_t>(data[at + 1] << 8 | data[at]);
    };
    std::string out;
    // A trailing odd byte is dropped, since a unit needs two.
    while (i + 1 < data.size()) {
        const char16_t unit = unitAt(i);
        i += 2;
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < data.size()) {
            const char16_t low = unitAt(i);
            if (low >= 0xDC00 && low < 0xE000) {
                i += 2;
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        // A lone surrogate becomes U+FFFD; after an unpaired high one, the next unit is read on
        // its own in the next round.
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
    return out;
}

// Writes no byte-order mark; utf8FromUtf16 reads data without one as little-endian, so the two
// agree.
ByteArray utf16LittleEndianFromUtf8(std::string_view text) {
    ByteArray out;
    const auto append = [&](char32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (const char32_t c : decodeUtf8(text)) {
        if (c >= 0x10000) {
            // Splits a code point above U+FFFF into a surrogate pair, the reverse of the joining
            // in utf8FromUtf16; e.g. U+1F600 gives D83D, then DE00.
            append(0xD800 + ((c - 0x10000) >> 10));
            append(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            append(c);
        }
    }
    return out;
}

// Drops trailing CR, spaces and tabs, so CRLF line ends vanish, then leading spaces and tabs.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// Splits at '\n' and trims each line; blank lines stay in as empty views, and a final line break
// adds no empty line: "a\r\n\r\nb\n" gives "a", "", "b". The views point into `text`, which must
// outlive them.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find('\n');
        result.push_back(trimmed(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

}  // namespace

ByteArray pasteboardDataFromMime(MimeDataFormat format, ByteArray data) {
    switch (format) {
        case MimeDataFormat::Latin1Text: {
            std::string out;
            out.reserve(data.size());
            // Each Latin-1 byte is the code point of the same value, so 0xE9 becomes the two bytes
            // C3 A9.
            for (const std::uint8_t byte : data) {
                appendUtf8(out, byte);
            }
            return byteArrayFromString(out);
        }
        case MimeDataFormat::MozUrl: {
            const std::string text = utf8FromUtf16(data);
            const auto found = lines(text);
            // Only the first line, the URL, is kept; the title on the lines after it is dropped.
            // Empty text gives empty data.
            return found.empty() ? ByteArray() : byteArrayFromString(found.front());
        }
        case MimeDataFormat::Same:
        case MimeDataFormat::UriList:
        case MimeDataFormat::GnomeCopiedFiles:
            break;
    }
    // Formats that need no conversion return the moved-in data as it came.
    return data;
}

ByteArray mimeDataForPasteboardData(MimeDataFormat format, const ByteArray& data) {
    switch (format) {
        case MimeDataFormat::Latin1Text: {
            ByteArray out;
            for (const char32_t c : decodeUtf8(stringViewOf(data))) {
                // Code points above 0xFF, including the U+FFFD that stands for malformed UTF-8,
                // become '?'.
                out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
            }
            return out;
        }
        case MimeDataFormat::MozUrl:
            return utf16LittleEndianFromUtf8(stringViewOf(data));
        case MimeDataFormat::UriList:
        case MimeDataFormat::GnomeCopiedFiles:
            // The whole data is taken as one URI: UriList gives that text plus CRLF,
            // GnomeCopiedFiles gives "copy" with that text on a second line.
            return mimeDataForUris(format, {std::string(stringViewOf(data))});
        case MimeDataFormat::Same:
            break;
    }
    return data;
}

std::vector<std::string> urisFromMime(MimeDataFormat format, const ByteArray& data) {
    std::vector<std::string> uris;
    if (format == MimeDataFormat::MozUrl) {
        // MozUrl yields at most one URI, the first line of its UTF-16 text.
        const ByteArray url = pasteboardDataFromMime(format, data);
        if (!url.empty()) {
            uris.emplace_back(stringViewOf(url));
        }
        return uris;
    }
    const auto all = lines(stringViewOf(data));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view line = all[i];
        // The copy/cut word is skipped only on the first line, after trimming; a later "copy" line
        // is kept as a URI.
        const bool isVerb = format == MimeDataFormat::GnomeCopiedFiles && i == 0 &&
                            (line == "copy" || line == "cut");
        // Comment lines count only for UriList; the check runs on the trimmed line, so an indented
        // '#' line is a comment too.
        const bool isComment = format == MimeDataFormat::UriList && line.starts_with('#');
        if (!line.empty() && !isVerb && !isComment) {
            uris.emplace_back(line);
        }
    }
    return uris;
}

ByteArray mimeDataForUris(MimeDataFormat format, const std::vector<std::string>& uris) {
    std::string text;
    // An empty list still yields "copy", and no line break follows the last URI.
    if (format == MimeDataFormat::GnomeCopiedFiles) {
        text = "copy";
        for (const std::string& uri : uris) {
            text += "\n" + uri;
        }
    } else if (format == MimeDataFormat::MozUrl) {
        // Only the first URI is written, with no title line.
        return uris.empty() ? ByteArray() : utf16LittleEndianFromUtf8(uris.front());
    } else {
        for (const std::string& uri : uris) {
            // Each URI ends in CRLF, so an empty list gives empty data.
            text += uri + "\r\n";
        }
    }
    return byteArrayFromString(text);
}

bool isFileUri(std::string_view uri) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = uri[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace Quillbox
