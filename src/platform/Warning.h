// printWarning: how the platform layer tells the user about a problem it worked around (a settings
// file moved aside, a failed save). One line on standard error, prefixed with the program's name.
// Written with stdio rather than std::cerr, whose first failed write would silence it for good.
#pragma once

#include <cstdio>
#include <string>

namespace Quillbox {

inline void printWarning(const std::string& message) {
    std::fprintf(stderr, "quillbox: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace Quillbox
