// SiteInfo: where an installation keeps its site identity, the site ID it currently uses (empty
// until one is generated) and the highest counter of that ID known to be stored in its local log.
// Implementations: InMemSiteInfo for remote sites, and one over the user defaults for the local
// site. Used from the sync engine's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Tern::Sync {

class SiteInfo {
  public:
    virtual ~SiteInfo() = default;

    virtual std::string siteID() const = 0;
    virtual void setSiteID(const std::string& siteID) = 0;
    virtual std::uint64_t siteCounter() const = 0;
    virtual void setSiteCounter(std::uint64_t siteCounter) = 0;
};

}  // namespace Tern::Sync
