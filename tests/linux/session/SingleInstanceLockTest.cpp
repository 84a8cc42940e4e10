/*
 * Tests SingleInstanceLock in a per-process folder under the system temp directory. runtimeFolder
 * is fed an injected environment lookup, and acquire must return null while another holder is
 * alive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "linux/session/SingleInstanceLock.h"

namespace Quillbox {
namespace {

TEST(SingleInstanceLockTest, OneHolderAtATimeInAPrivateFolder) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("quillbox-lock-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    // The lookup answers only XDG_RUNTIME_DIR; every other name gets nullopt.
    const auto folder = SingleInstanceLock::runtimeFolder([&](const std::string& name) {
        return name == "XDG_RUNTIME_DIR" ? std::optional<std::string>(base.string()) : std::nullopt;
    });
    EXPECT_EQ(folder, base / "quillbox");
    // The folder is then opened to 0755, so acquire has to tighten it to 0700.
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);

    auto first = SingleInstanceLock::acquire(folder);
    ASSERT_NE(first, nullptr);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "a folder others could enter is made private";
    EXPECT_EQ(SingleInstanceLock::acquire(folder), nullptr) << "held";
    // Releasing the only holder frees the lock for the next acquire.
    first.reset();
    EXPECT_NE(SingleInstanceLock::acquire(folder), nullptr) << "released with its holder";
    std::filesystem::remove_all(base);
}

TEST(SingleInstanceLockTest, ARelativeRuntimeFolderIsIgnored) {
    const auto folder = SingleInstanceLock::runtimeFolder(
        [](const std::string&) { return std::optional<std::string>("relative/run"); });
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
}

}  // namespace
}  // namespace Quillbox
