// UserDefaultsSiteInfo: the local site's identity, kept in the user defaults so that it lives as
// long as the user's settings: the site ID under "SiteID" (a string; absent reads as empty) and
// the site counter under "SiteCounter" (an integer).
//
// The settings hold signed 64-bit integers, the counter is unsigned: it is stored as the signed
// integer with the same 64 bits. The settings file can be edited by hand, and a site ID with a
// space, or a counter from some other program, would corrupt every clock it reached. So a "SiteID"
// that is not a UUID (8-4-4-4-12 hexadecimal digits) or a negative "SiteCounter" makes the whole
// identity read as absent (empty ID, counter 0), and the site manager starts a fresh site rather
// than issue a count it may have issued before. A counter above 2^63 - 1 (never reached by
// counting) is stored negative and so does the same. A counter that someone stored as another type
// reads as the settings' integer conversion of it.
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
    bool isIntact() const;

    UserDefaults& defaults_;
};

}  // namespace Quillbox
