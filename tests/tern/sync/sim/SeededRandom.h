// SeededRandom: the one source of randomness of a simulated run. Every choice of a run is drawn
// from it, so a run is replayed exactly from its seed.
#pragma once

#include <cstdint>
#include <random>

namespace TernSim {

class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : seed_(seed), engine_(seed) {}

    std::uint64_t seed() const { return seed_; }
    // A number in [0, bound); bound must be positive.
    std::uint64_t below(std::uint64_t bound) {
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(engine_);
    }
    // True with the given probability in percent.
    bool percent(unsigned chance) { return below(100) < chance; }

  private:
    std::uint64_t seed_;
    std::mt19937_64 engine_;
};

}  // namespace TernSim
