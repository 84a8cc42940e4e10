/*
 * Finds an item's link in three steps: a URL name paired with plain text, attributed text that one
 * link target covers, or text that is itself an address. `makeLinkText` builds the link text in
 * every case, while `linkTarget` and `isLinkAddress` decide the last two steps.
 */
#include "app/model/LinkRecognition.h"

#include "app/model/PasteboardTypes.h"
#include "app/model/URLSyntax.h"
#include "app/model/UTF8Decoding.h"
#include "tern/text/CharacterSets.h"
#include "tern/text/UnicodeConversion.h"

#include <algorithm>
#include <array>

namespace Quillbox {
namespace {

// These are compared, case-sensitively, with the whole text before the first colon.
constexpr std::array<std::string_view, 7> kSchemesWithoutSlashes = {
    "mailto", "aim", "im", "news", "sip", "sms", "xmpp",
};

bool isBlank(std::u16string_view text) {
    // Every white-space character is in the basic plane, so code units can be tested one by one.
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return Tern::isWhitespaceOrNewline(c); });
}

}  // namespace

bool isLinkAddress(std::string_view text) {
    if (text.empty() || !isURIReference(text)) {
        return false;
    }
    if (text.find("://", 1) != std::string_view::npos) {
        return true;
    }
    const auto colon = text.find(':');
    // An empty scheme (a colon at index 0) is no address. "mailto:a@b" passes with scheme
    // "mailto", but "MAILTO:a@b" does not.
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    return std::find(kSchemesWithoutSlashes.begin(), kSchemesWithoutSlashes.end(),
                     text.substr(0, colon)) != kSchemesWithoutSlashes.end();
}

std::optional<LinkTextAndTarget> readURLNameLink(PasteboardContentsItemPairs item) {
    std::optional<std::string> name;
    std::optional<std::string> address;
    // A later URL name or plain text replaces an earlier one, and a blank name is skipped so that
    // a later one can still count. For pairs [name, text] the result comes at the second pair, and
    // any pairs after it are never read.
    for (const auto& pair : item) {
        if (pair.type() == PasteboardType::kURLName) {
            std::string decoded = decodeUTF8(pair.data());
            if (!isBlank(Tern::utf16FromUTF8(decoded))) {
                name = std::move(decoded);
            }
        } else if (pair.isString()) {
            address = decodeUTF8(pair.data());
        }
        if (name && address) {
            return LinkTextAndTarget{std::move(*name), std::move(*address)};
        }
    }
    return std::nullopt;
}

Tern::AttributedString makeLinkText(const LinkTextAndTarget& link) {
    return Tern::AttributedString(Tern::utf16FromUTF8(link.text),
                                  {
                                      {kLinkAttribute, link.target},
                                      {kForegroundColorAttribute, kLinkColor},
                                      {kUnderlineColorAttribute, kLinkColor},
                                      {kUnderlineStyleAttribute, 1.0},
                                  });
}

std::optional<std::string> linkTarget(const Tern::AttributedString& text) {
    // Neighbouring runs always differ, but a link may still span several runs of other attributes.
    const std::string* target = nullptr;
    // Every run must carry the link attribute with a string value equal to that of the first run.
    // Text without runs leaves `target` null and so has no target.
    for (const auto& run : text.runs()) {
        const auto link = run.attributes.find(kLinkAttribute);
        if (link == run.attributes.end()) {
            return std::nullopt;
        }
        const auto* value = std::get_if<std::string>(&link->second);
        if (value == nullptr || (target != nullptr && *value != *target)) {
            return std::nullopt;
        }
        target = value;
    }
    if (target == nullptr) {
        return std::nullopt;
    }
    return *target;
}

std::optional<Tern::AttributedString> readLink(PasteboardContentsItemPairs item,
                                               const RichTextDecoder& decoder) {
    if (auto link = readURLNameLink(item)) {
        return makeLinkText(*link);
    }
    std::string plain;
    // Empty attributed text falls through to the item's plain string.
    if (auto attributed = readAttributedString(item, decoder); attributed && attributed->length()) {
        if (linkTarget(*attributed)) {
            return attributed;
        }
        // Attributed text that is not wholly a link still gives its characters to the address
        // test.
        plain = Tern::utf8FromUTF16(attributed->string());
    } else if (auto string = readString(item)) {
        plain = std::move(*string);
    }
    if (!isLinkAddress(plain)) {
        return std::nullopt;
    }
    // The address serves as both the text and the target.
    return makeLinkText({plain, plain});
}

}  // namespace Quillbox
