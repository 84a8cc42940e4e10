// RemoteSite: a site whose update log lives elsewhere (a remote store, or a SQLite file standing in
// for one), with an identity kept in memory. It has no user data, so its log keeps payloads.
// Owns its SiteImp. One thread.
#pragma once

#include <memory>

#include "tern/sync/Site.h"
#include "tern/sync/SiteImp.h"

namespace Tern::Sync {

class RemoteSite : public Site {
  public:
    RemoteSite(std::unique_ptr<UpdateLog> updateLog, std::unique_ptr<SiteInfo> siteInfo,
               SiteImp::Environment environment = {})
        : imp_(nullptr, std::move(updateLog), std::move(siteInfo), std::move(environment)) {}

    SiteImp& imp() override { return imp_; }

  private:
    SiteImp imp_;
};

}  // namespace Tern::Sync
