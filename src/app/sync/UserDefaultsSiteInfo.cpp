/*
 * Adapts the user defaults to the sync library's site-identity interface. Both getters first call
 * isIntact, which checks the ID's shape and the counter's sign together, so one bad value makes
 * both read as absent. The setters write without checking.
 */
#include "app/sync/UserDefaultsSiteInfo.h"

#include <cctype>

namespace Quillbox {

namespace {

constexpr std::string_view siteIDKey = "SiteID";
constexpr std::string_view siteCounterKey = "SiteCounter";

bool isUUID(std::string_view text) {
    constexpr std::string_view shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast keeps bytes above 127 from reaching isxdigit as negative values.
        const bool hexDigit = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '-' ? text[i] != '-' : !hexDigit) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool UserDefaultsSiteInfo::isIntact() const {
    auto siteID = defaults_.stringForKey(siteIDKey);
    // An absent ID counts as intact; only a present ID that is no UUID does not.
    return (!siteID || isUUID(*siteID)) && defaults_.integerForKey(siteCounterKey) >= 0;
}

std::string UserDefaultsSiteInfo::siteID() const {
    return isIntact() ? defaults_.stringForKey(siteIDKey).value_or(std::string()) : std::string();
}

void UserDefaultsSiteInfo::setSiteID(const std::string& siteID) {
    defaults_.setString(siteID, siteIDKey);
}

std::uint64_t UserDefaultsSiteInfo::siteCounter() const {
    return isIntact() ? static_cast<std::uint64_t>(defaults_.integerForKey(siteCounterKey)) : 0;
}

void UserDefaultsSiteInfo::setSiteCounter(std::uint64_t siteCounter) {
    // Keeps the same 64 bits as a signed value. So 2^63 is stored as -2^63, which isIntact then
    // treats as broken.
    defaults_.setInteger(static_cast<std::int64_t>(siteCounter), siteCounterKey);
}

}  // namespace Quillbox
