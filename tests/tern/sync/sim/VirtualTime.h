// VirtualTime: the wall clock of a simulated run, in seconds, moved on only by the run itself.
// Each site may read it with a skew of its own, so sites can disagree or share equal seconds.
#pragma once

#include <cstdint>

namespace TernSim {

class VirtualTime {
  public:
    explicit VirtualTime(std::uint64_t start = 1'700'000'000) : now_(start) {}

    std::uint64_t now() const { return now_; }
    void advance(std::uint64_t seconds) { now_ += seconds; }

  private:
    std::uint64_t now_;
};

}  // namespace TernSim
