// A strict check of URL syntax (RFC 3986): whether a text is a URI reference, that is an absolute
// URI ("scheme:..." with a valid scheme) or a relative reference, built only from the characters
// the RFC allows where they stand, with every "%" starting a two-digit hexadecimal escape. It does
// not resolve, normalise or look up anything, and it does not accept non-ASCII text or spaces.
#pragma once

#include <optional>
#include <string_view>

namespace Quillbox {

bool isURIReference(std::string_view text);

// The scheme of `text` when it is an absolute URI: the part before the first ":", provided it
// comes before any "/", "?" or "#" and is a valid scheme name.
std::optional<std::string_view> uriScheme(std::string_view text);

}  // namespace Quillbox
