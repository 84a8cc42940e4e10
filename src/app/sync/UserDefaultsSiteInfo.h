// UserDefaultsSiteInfo: the local site's identity, kept in the user defaults so that it lives as
// long as the user's settings: the site ID under "SiteID" (a string; absent reads as empty) and
// the site counter under "SiteCounter" (an integer).
//
// The settings hold signed 64-bit integers, the counter is unsigned: it is stored as the signed
// integer with the same 64 bits and read back the same way, so every counter survives a restart
// unchanged (counters above 2^63 - 1 appear negative in the settings file). A counter that
// someone stored as another type reads as the settings' integer conversion of it.
//
// Does not own the UserDefaults, which must outlive it. Main thread only, like UserDefaults.
#pragma once

#include "platform/UserDefaults.h"
#include "tern/sync/SiteInfo.h"

namespace Quillbox {

class UserDefaultsSiteInfo final : public Tern::Sync::SiteInfo {
  public:
    explicit UserDefaultsSiteInfo(UserDefaults& defaults) : defaults_(defaults) {}

    std::string siteID() const override;
    void setSiteID(const std::string& siteID) override;
    std::uint64_t siteCounter() const override;
    void setSiteCounter(std::uint64_t siteCounter) override;

  private:
    UserDefaults& defaults_;
};

}  // namespace Quillbox
