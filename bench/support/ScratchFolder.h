// ScratchFolder: a fresh folder under the system's temporary folder for a benchmark's own files,
// removed with everything in it when the ScratchFolder goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace QuillboxBench {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillbox-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // A folder inside it, created.
    std::string folder(const std::string& name) const {
        const auto path = path_ / name;
        std::filesystem::create_directories(path);
        return path.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace QuillboxBench
