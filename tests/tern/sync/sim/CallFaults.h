// CallFaults: decides, call by call, which fault a forwarding wrapper injects into an operation:
// none, failing the k-th call of a named operation, or a random fault drawn with the given
// percentages (fail before the call, apply the call and then report a network error, defer the
// completion to the pool). Turning faults off leaves only the scheduled k-th-call failures off as
// well. One thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SeededRandom.h"

namespace TernSim {

class CallFaults {
  public:
    enum class Fault { None, FailBefore, FailAfter, Defer };

    struct Rates {
        unsigned failBefore = 0;
        unsigned failAfter = 0;
        unsigned defer = 0;
    };

    explicit CallFaults(SeededRandom& random) : random_(random) {}

    void setRates(Rates rates) { rates_ = rates; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    // The k-th call (counting from 1) of `operation` from now on fails before it runs.
    void failCall(const std::string& operation, std::uint64_t k) {
        failAt_[operation] = calls_[operation] + k;
    }

    // The fault for this call of `operation`; `writes` says whether applying and then failing
    // makes sense for it.
    Fault next(const std::string& operation, bool writes) {
        const std::uint64_t call = ++calls_[operation];
        if (!enabled_) {
            return Fault::None;
        }
        if (auto scheduled = failAt_.find(operation);
            scheduled != failAt_.end() && scheduled->second == call) {
            failAt_.erase(scheduled);
            return Fault::FailBefore;
        }
        const std::uint64_t roll = random_.below(100);
        if (roll < rates_.failBefore) {
            return Fault::FailBefore;
        }
        if (writes && roll < rates_.failBefore + rates_.failAfter) {
            return Fault::FailAfter;
        }
        if (roll < rates_.failBefore + rates_.failAfter + rates_.defer) {
            return Fault::Defer;
        }
        return Fault::None;
    }

  private:
    SeededRandom& random_;
    Rates rates_;
    bool enabled_ = true;
    std::map<std::string, std::uint64_t> calls_;
    std::map<std::string, std::uint64_t> failAt_;
};

}  // namespace TernSim
