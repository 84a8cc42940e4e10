// Date: a point in time as the store keeps it, seconds since 1970-01-01 00:00 UTC with a fraction.
// Any std::chrono::system_clock time point converts to it implicitly.
#pragma once

#include <chrono>

namespace Quillbox {

using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

inline Date dateFromSecondsSince1970(double seconds) {
    return Date(std::chrono::duration<double>(seconds));
}

inline double secondsSince1970(Date date) {
    return date.time_since_epoch().count();
}

}  // namespace Quillbox
