/*
 * Computes a clipping's alphabetical key from its name and text, and compares two keys in the
 * order SQL gives them. The same key computation is offered as a three-argument SQL function, so
 * stored and in-memory keys come from one code path.
 */
#include "app/lists/ClippingSortKey.h"

#include <unicode/unistr.h>

namespace Quillbox {

namespace {

bool hasText(const Value& value) {
    return value.isString() && !value.asString().empty();
}

std::string foldedPrefix(const std::string& text) {
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
    // The cut is made after folding, because folding can change the byte length. If byte 40 is a
    // continuation byte, end backs up to that character's lead byte, so the key holds fewer than
    // 40 bytes.
    if (folded.size() > ClippingSortKey::kPrefixBytes) {
        std::size_t end = ClippingSortKey::kPrefixBytes;
        // Back up to the first byte of a character.
        while (end > 0 && (static_cast<unsigned char>(folded[end]) & 0xC0) == 0x80) {
            --end;
        }
        folded.resize(end);
    }
    return folded;
}

}  // namespace

Value ClippingSortKey::of(const Value& name, const Value& string, bool namesFirst) {
    if (hasText(name) && (namesFirst || !hasText(string))) {
        return foldedPrefix(name.asString());
    }
    if (hasText(string)) {
        return foldedPrefix(string.asString());
    }
    return ByteArray();
}

int ClippingSortKey::compare(const Value& a, const Value& b) {
    if (a.isString() != b.isString()) {
        return a.isString() ? -1 : 1;
    }
    if (!a.isString()) {
        // Two non-string keys, which are the empty blobs, tie.
        return 0;
    }
    return a.asString().compare(b.asString());
}

SQLFunction ClippingSortKey::function() {
    return {.name = kFunctionName, .argumentCount = 3, .body = [](const std::vector<Value>& args) {
                // Any nonzero number means names first; a third argument that is not numeric means
                // text first.
                return of(args[0], args[1], args[2].isNumeric() && args[2].asInt64() != 0);
            }};
}

}  // namespace Quillbox
