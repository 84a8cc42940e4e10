/*
 * Renders a clipping as one terminal line. Its text is decoded to valid UTF-8, cut at the first
 * newline and split into characters, with control characters replaced by escapes. The result is
 * measured against the column limit and, when too wide, cut with an ellipsis after a prefix of
 * index and type.
 */
#include "app/command/ClippingLine.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "app/command/ClippingJson.h"
#include "app/model/PasteboardContents.h"
#include "app/model/UTF8Decoding.h"

namespace Quillbox {
namespace {

// The length of the UTF-8 sequence that starts with `lead` (valid text assumed).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xf0) {
        return 4;
    }
    return lead >= 0xe0 ? 3 : 2;
}

std::string escaped(std::uint32_t control) {
    switch (control) {
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case 0x1b:
            return "\\e";
        default:
            break;
    }
    char text[8];
    std::snprintf(text, sizeof text, control < 0x100 ? "\\x%02x" : "\\u%04x", control);
    return text;
}

}  // namespace

std::string terminalLine(std::string_view prefix, std::string_view text, std::size_t columns) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // After this every sequence is well formed, which sequenceLength and the piece[1] read below
    // rely on.
    std::string valid = decodeUTF8(std::span(bytes, text.size()));
    if (auto end = valid.find('\n'); end != std::string::npos) {
        valid.resize(end);
    }
    std::vector<std::string> pieces;
    std::size_t width = prefix.size();
    for (std::size_t at = 0; at < valid.size();) {
        const auto lead = static_cast<unsigned char>(valid[at]);
        const std::size_t length = sequenceLength(lead);
        std::string piece = valid.substr(at, length);
        at += length;
        // C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes from 0xc2 0x80).
        if (lead < 0x20 || lead == 0x7f) {
            piece = escaped(lead);
        } else if (lead == 0xc2 && static_cast<unsigned char>(piece[1]) < 0xa0) {
            piece = escaped(static_cast<unsigned char>(piece[1]));
        }
        // A character counts as one column, and an escape counts one column per byte of its text;
        // a tab, for example, becomes \t and takes two columns.
        width += piece.size() == length ? 1 : piece.size();
        pieces.push_back(std::move(piece));
    }
    std::string line(prefix);
    if (columns == 0 || width <= columns) {
        for (const auto& piece : pieces) {
            line += piece;
        }
        return line;
    }
    // Cut, leaving one column for the ellipsis.
    width = prefix.size();
    for (const auto& piece : pieces) {
        // This uses the same measure as above. Escapes start with a backslash and are longer than
        // one byte, while a plain backslash is one byte and one column.
        const std::size_t pieceWidth = piece.size() > 1 && piece[0] == '\\' ? piece.size() : 1;
        // Example: with prefix "3 text " (7 columns), columns 10 and text "abcdef", a and b fit
        // (7+1+1 and 8+1+1 are both ≤ 10), but c would make 11, so the line is "3 text ab…".
        if (width + pieceWidth + 1 > columns) {
            break;
        }
        line += piece;
        width += pieceWidth;
    }
    line += "…";
    return line;
}

std::string clippingLine(PasteboardContents& contents, std::size_t index, std::size_t columns) {
    auto wrapper = contents.itemsWrapper();
    const std::uint64_t kinds = wrapper ? wrapper->kinds() : 0;
    std::string text;
    if (auto name = contents.name(); name && !name->empty()) {
        text = *name;
    } else if (wrapper) {
        text = wrapper->string().value_or("");
    }
    char prefix[48];
    // %-5s pads the type name to five characters, the length of the longest names ("image",
    // "other"), so for indexes of equal width the text starts in the same column.
    std::snprintf(prefix, sizeof prefix, "%zu %-5s ", index, presentationTypeName(kinds).c_str());
    return terminalLine(prefix, text, columns);
}

}  // namespace Quillbox
