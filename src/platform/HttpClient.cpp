/*
 * Looks up a response header by name without regard to case, first match in arrival order, and
 * accepts a URL only when the text before its first colon is http or https in any case.
 */
#include "platform/HttpClient.h"

#include <algorithm>
#include <cctype>

namespace Quillbox {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // Different lengths compare unequal; characters go through unsigned char so tolower never gets
    // a negative value.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<std::string> HttpClient::ResponseHead::header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        if (equalIgnoringCase(headerName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

bool HttpClient::isFetchableURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto scheme = url.substr(0, colon);
    return equalIgnoringCase(scheme, "http") || equalIgnoringCase(scheme, "https");
}

}  // namespace Quillbox
