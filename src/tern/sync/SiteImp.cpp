/*
 * Owns the user data, log and site info, and builds the clock, updater, merger and update register
 * on first request. Each getter builds what it needs through the other getters, so the order of
 * first calls does not matter. The environment supplies the clock's UUID source, the updater's
 * time source and the merger's trace.
 */
#include "tern/sync/SiteImp.h"

#include "tern/Assert.h"
#include "tern/sync/BHUpdateFetcher.h"

namespace Tern::Sync {

SiteImp::SiteImp(std::unique_ptr<UserData> userData, std::unique_ptr<UpdateLog> updateLog,
                 std::unique_ptr<SiteInfo> siteInfo, Environment environment)
    : userData_(std::move(userData)),
      updateLog_(std::move(updateLog)),
      siteInfo_(std::move(siteInfo)),
      environment_(std::move(environment)) {
    TERN_ASSERT(updateLog_ && "updateLog must be defined and specified", "Sync/Site/SiteImp");
    TERN_ASSERT(siteInfo_ && "siteInfo must be defined and specified", "Sync/Site/SiteImp");
}

SiteImp::~SiteImp() = default;

UserData* SiteImp::userData() {
    return userData_.get();
}

UpdateRegister& SiteImp::updateRegister() {
    // The first call also builds the updater and, through it, the clock when they do not exist
    // yet.
    if (!updateRegister_) {
        updateRegister_ = std::make_unique<UpdateRegister>(updater(), updateLog());
    }
    return *updateRegister_;
}

std::unique_ptr<UpdateFetcher> SiteImp::newUpdateFetcher(UpdateLog& senderLog, Clock& senderClock) {
    // Every call gives a new fetcher that compares the sender's log and clock with this site's
    // clock.
    return std::make_unique<BHUpdateFetcher>(senderLog, senderClock, clock());
}

UpdateMerger& SiteImp::merger() {
    if (!merger_) {
        // userData() is null on a site without user data, and the merger receives it as it is.
        merger_ = std::make_unique<BHUpdateMerger>(userData(), updater(), clock(), updateLog(),
                                                   environment_.trace);
    }
    return *merger_;
}

Updater& SiteImp::updater() {
    if (!updater_) {
        // The updater is told whether this site has no user data, which holds for a remote site.
        updater_ = std::make_unique<BHUpdater>(clock(), updateLog(), userData_ == nullptr,
                                               environment_.now);
    }
    return *updater_;
}

BHClock& SiteImp::clock() {
    if (!clock_) {
        clock_ = std::make_unique<BHClock>(updateLog(), siteInfo(), environment_.newUUID);
    }
    return *clock_;
}

UpdateLog& SiteImp::updateLog() {
    return *updateLog_;
}

SiteInfo& SiteImp::siteInfo() {
    return *siteInfo_;
}

}  // namespace Tern::Sync
