// SetAsideUpdates: the local objects whose payload could not be serialized for sending, so that
// one broken object does not stop every later update of the site from leaving it.
//
// An object's first failure fails the send as any error does. From its second failure on, the
// send skips the object's update and goes on; since the receivers' clocks then move past that
// update, the object is stamped again at the next sync, and its new version is sent once it
// serializes. A success forgets the object. Held in memory only: after a restart an object gets
// its first failure again. One thread.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tern::Sync {

class SetAsideUpdates {
  public:
    // Records a failure of the object; true when its update is to be skipped from now on.
    bool didFailToSerialize(const std::string& localDataID);
    void didSerialize(const std::string& localDataID);
    // The skipped objects that have not been stamped again since they were skipped.
    std::vector<std::string> takeObjectsToStampAgain();

  private:
    struct Failures {
        int count = 0;
        bool skippedSinceStamped = false;
    };
    std::map<std::string, Failures> failures_;
};

}  // namespace Tern::Sync
