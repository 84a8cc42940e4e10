// UserDefaultsFile: the settings file, "Quillbox.json" in the settings folder (by default
// $XDG_CONFIG_HOME/Quillbox, else ~/.config/Quillbox). The persistent domain is one JSON object
// in the compact form of PropertyListJson.h.
//
// Saving never leaves a half-written file: the folder (and any missing parent) is created with mode
// 0700, the text goes to a temporary file of mode 0600 next to the old file, is flushed to disk
// and then renamed over it; on any failure the temporary file is removed and the old file is left
// as it was. A file that cannot be read or parsed is moved aside as "Quillbox.json.corrupt-<date
// and time>" with a warning on standard error, so that the user can still recover it, and the
// settings start empty; so is a file larger than 4 MiB, unread. If it cannot even be moved, nothing
// is ever saved over it in this run. When the file is a symbolic link, the file it points to is
// replaced and the link stays.
//
// The file is read once, by load(); changes that another process makes to it later are not seen.
// Used on the main thread only.
#pragma once

#include "platform/UserDefaultsStorage.h"

#include <filesystem>
#include <optional>

namespace Quillbox {

class UserDefaultsFile : public UserDefaultsStorage {
  public:
    static constexpr const char* fileName = "Quillbox.json";

    // The file `folder`/"Quillbox.json". Touches nothing before load() or save().
    explicit UserDefaultsFile(std::filesystem::path folder);

    // The settings folder for these environment values (either may be null): `xdgConfigHome` when
    // it is an absolute path (the XDG rule: a relative one is ignored), else `home`/.config; then
    // "Quillbox" inside it. Nothing when neither gives an absolute path.
    static std::optional<std::filesystem::path> folderFor(const char* xdgConfigHome,
                                                          const char* home);
    // folderFor with this process's XDG_CONFIG_HOME and HOME, falling back on the home folder of
    // the user's account when HOME is unset.
    static std::optional<std::filesystem::path> standardFolder();

    const std::filesystem::path& path() const { return path_; }

    PropertyListValue::Dictionary load() override;
    Tern::ErrorPtr save(const PropertyListValue::Dictionary& domain) override;

  private:
    // Renames the unreadable file aside and warns; `reason` says why it could not be read.
    void moveAside(const std::string& reason);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    // Set when an unreadable file could not be moved aside: saving would destroy it.
    bool protectsUnreadableFile_ = false;
};

}  // namespace Quillbox
