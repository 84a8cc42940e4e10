#include "app/model/PageTitleScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/model/HTMLCharacterReferences.h"
#include "tern/text/CharacterSets.h"

namespace Quillbox {
namespace {

constexpr std::string_view kOpen = "<title>";
constexpr std::string_view kClose = "</title>";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The first `tag` (lower case, starting with "<") at or after `from`, in any letter case.
std::size_t findTag(std::string_view text, std::string_view tag, std::size_t from) {
    while (from + tag.size() <= text.size()) {
        const void* found = std::memchr(text.data() + from, '<', text.size() - from);
        if (!found) {
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (at + tag.size() > text.size()) {
            break;
        }
        std::size_t i = 1;
        while (i < tag.size() && lower(text[at + i]) == tag[i]) {
            ++i;
        }
        if (i == tag.size()) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
int sequenceLength(std::uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Decodes the character at `at` of valid UTF-8 text and moves past it.
char32_t decodeAt(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const int length = sequenceLength(lead);
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
    }
    at += length;
    return c;
}

// The length of the longest valid UTF-8 prefix of `text`, and whether all of it is valid apart
// from a sequence that the end of the text cuts short.
struct Validation {
    std::size_t validLength;
    bool cutAtEnd;
};

Validation validateUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const int length = sequenceLength(bytes[at]);
        if (length == 0) {
            return {at, false};
        }
        // The second byte's range depends on the lead (no overlong forms, surrogates or values
        // beyond U+10FFFF); the others are plain continuation bytes.
        std::uint8_t low = 0x80, high = 0xBF;
        if (bytes[at] == 0xE0) {
            low = 0xA0;
        } else if (bytes[at] == 0xED) {
            high = 0x9F;
        } else if (bytes[at] == 0xF0) {
            low = 0x90;
        } else if (bytes[at] == 0xF4) {
            high = 0x8F;
        }
        for (int i = 1; i < length; ++i) {
            if (at + i == size) {
                return {at, true};
            }
            const auto byte = bytes[at + i];
            if (i == 1 ? (byte < low || byte > high) : (byte & 0xC0) != 0x80) {
                return {at, false};
            }
        }
        at += length;
    }
    return {size, false};
}

}  // namespace

std::optional<std::string> PageTitleScan::title(std::string_view body, bool bodyCut) {
    const auto validation = validateUTF8(body);
    if (validation.validLength != body.size() && !(bodyCut && validation.cutAtEnd)) {
        return std::nullopt;
    }
    body = body.substr(0, validation.validLength);
    const auto open = findTag(body, kOpen, 0);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t start = open + kOpen.size();
    const auto close = findTag(body, kClose, start);
    const auto end = close == std::string_view::npos ? body.size() : close;
    while (start < end) {
        std::size_t next = start;
        if (!Tern::isWhitespaceOrNewline(decodeAt(body, next))) {
            break;
        }
        start = next;
    }
    if (start >= end) {
        return std::nullopt;
    }
    return replaceHTMLCharacterReferences(body.substr(start, end - start));
}

bool PageTitleScan::isComplete(std::string_view body) {
    if (!textStart_) {
        const auto open = findTag(body, kOpen, searchFrom_);
        if (open == std::string_view::npos) {
            // A tag cut by the end of this piece is found again next time.
            searchFrom_ = body.size() >= kOpen.size() ? body.size() - kOpen.size() + 1 : 0;
            return false;
        }
        textStart_ = searchFrom_ = open + kOpen.size();
    }
    const auto close = findTag(body, kClose, searchFrom_);
    if (close == std::string_view::npos) {
        searchFrom_ =
            std::max(*textStart_, body.size() >= kClose.size() ? body.size() - kClose.size() + 1
                                                               : std::size_t{0});
        return false;
    }
    return true;
}

}  // namespace Quillbox
