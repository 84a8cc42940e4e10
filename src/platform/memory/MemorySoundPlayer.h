// MemorySoundPlayer: a sound player for tests and headless runs: it plays nothing and records
// every request, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/SoundPlayer.h"

namespace Quillbox {

class MemorySoundPlayer final : public SoundPlayer {
  public:
    struct Request {
        std::string soundName;
        double volume;
    };

    bool play(const std::string& soundName, double volume) override {
        requests_.push_back({soundName, volume});
        return true;
    }

    const std::vector<Request>& requests() const { return requests_; }

  private:
    std::vector<Request> requests_;
};

}  // namespace Quillbox
