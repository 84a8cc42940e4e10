/*
 * Keeps the site ID and counter in plain fields that the setters overwrite without checks, in
 * memory only.
 */
#include "tern/sync/InMemSiteInfo.h"

namespace Tern::Sync {

InMemSiteInfo::InMemSiteInfo(std::string siteID) : siteID_(std::move(siteID)) {}

std::string InMemSiteInfo::siteID() const {
    return siteID_;
}

void InMemSiteInfo::setSiteID(const std::string& siteID) {
    siteID_ = siteID;
}

std::uint64_t InMemSiteInfo::siteCounter() const {
    return siteCounter_;
}

void InMemSiteInfo::setSiteCounter(std::uint64_t siteCounter) {
    siteCounter_ = siteCounter;
}

}  // namespace Tern::Sync
