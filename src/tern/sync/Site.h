// Site: a participant in the site-based engine, this installation (LocalSite) or a log that lives
// elsewhere (RemoteSite). The SiteImp it returns belongs to the site.
#pragma once

namespace Tern::Sync {

class SiteImp;

class Site {
  public:
    virtual ~Site() = default;
    virtual SiteImp& imp() = 0;
};

}  // namespace Tern::Sync
