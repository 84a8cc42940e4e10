#include "app/model/DefaultStorePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Quillbox {

namespace {

std::string homeFolder(const EnvironmentLookup& lookup) {
    if (auto home = lookup("HOME"); home && !home->empty()) {
        return *home;
    }
    // Services started without a login shell may lack HOME; the password entry still knows it.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

// "/home/me/" and "/home/me" name the same folder; "/" becomes "" so that appending "/x" works.
std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string defaultStorePath(const EnvironmentLookup& lookup) {
    std::string dataHome;
    if (auto value = lookup("XDG_DATA_HOME"); value && value->starts_with('/')) {
        dataHome = withoutTrailingSlashes(*value);
    } else {
        dataHome = withoutTrailingSlashes(homeFolder(lookup)) + "/.local/share";
    }
    return dataHome + "/Quillbox/Quillbox.storedata";
}

}  // namespace Quillbox
