#include "app/sync/UserDefaultsSiteInfo.h"

namespace Quillbox {

namespace {

constexpr std::string_view siteIDKey = "SiteID";
constexpr std::string_view siteCounterKey = "SiteCounter";

}  // namespace

std::string UserDefaultsSiteInfo::siteID() const {
    return defaults_.stringForKey(siteIDKey).value_or(std::string());
}

void UserDefaultsSiteInfo::setSiteID(const std::string& siteID) {
    defaults_.setString(siteID, siteIDKey);
}

std::uint64_t UserDefaultsSiteInfo::siteCounter() const {
    return static_cast<std::uint64_t>(defaults_.integerForKey(siteCounterKey));
}

void UserDefaultsSiteInfo::setSiteCounter(std::uint64_t siteCounter) {
    defaults_.setInteger(static_cast<std::int64_t>(siteCounter), siteCounterKey);
}

}  // namespace Quillbox
