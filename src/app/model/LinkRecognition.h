// Recognising links in an item's content: a web page's name with its address, as browsers copy
// them, text whose whole extent is a link, or text that is itself an address. A link is returned
// as link text: attributed text carrying, over its whole range, the link attribute (its target),
// the link colour and a single underline in that colour; the font is left to the default.
#pragma once

#include "app/model/ItemContents.h"
#include "tern/text/AttributedString.h"

#include <optional>
#include <string>
#include <string_view>

namespace Quillbox {

// Attribute names and values of link text.
inline constexpr char kLinkAttribute[] = "link";  // the target, a string
inline constexpr char kForegroundColorAttribute[] = "foregroundColor";
inline constexpr char kUnderlineColorAttribute[] = "underlineColor";
inline constexpr char kUnderlineStyleAttribute[] = "underlineStyle";  // 1: a single line
inline constexpr Tern::Color kLinkColor{0, 0.5, 0.85, 1};

struct LinkTextAndTarget {
    std::string text;
    std::string target;

    bool operator==(const LinkTextAndTarget&) const = default;
};

// Whether the whole of `text` is an address: a URI reference that has "://" after its first
// character, or whose scheme is one of the schemes written without "//" (mailto, aim, im, news,
// sip, sms, xmpp; case-sensitive).
bool isLinkAddress(std::string_view text);

// Walking the pairs in order, the latest non-blank URL name and the latest plain text, as soon as
// both are known: the link's text is the name and its target the plain text.
std::optional<LinkTextAndTarget> readURLNameLink(PasteboardContentsItemPairs item);

Tern::AttributedString makeLinkText(const LinkTextAndTarget& link);

// The target of `text` when one link attribute with a string value covers all of it.
std::optional<std::string> linkTarget(const Tern::AttributedString& text);

// The item's link, first that which applies:
//   a URL name with plain text (readURLNameLink);
//   the item's attributed text, when a link covers all of it (the text is returned as it is);
//   the item's text, attributed or plain, when it is a link address (isLinkAddress), as link
//   text whose text and target are that address.
std::optional<Tern::AttributedString> readLink(PasteboardContentsItemPairs item,
                                               const RichTextDecoder& decoder);

}  // namespace Quillbox
