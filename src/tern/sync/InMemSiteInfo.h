// InMemSiteInfo: a site identity kept in memory only, for the remote sites of the engine. Starts
// with the given site ID and counter 0.
#pragma once

#include <cstdint>
#include <string>

#include "tern/sync/SiteInfo.h"

namespace Tern::Sync {

class InMemSiteInfo final : public SiteInfo {
  public:
    explicit InMemSiteInfo(std::string siteID);

    std::string siteID() const override;
    void setSiteID(const std::string& siteID) override;
    std::uint64_t siteCounter() const override;
    void setSiteCounter(std::uint64_t siteCounter) override;

  private:
    std::string siteID_;
    std::uint64_t siteCounter_ = 0;
};

}  // namespace Tern::Sync
