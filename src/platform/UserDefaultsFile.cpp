#include "platform/UserDefaultsFile.h"

#include "platform/PropertyListJson.h"
#include "platform/Warning.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace Quillbox {

namespace {

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Closes the descriptor when it goes out of scope; errors of that late close do not matter.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int get() const { return descriptor_; }
    // Closes now and answers errno of a failed close, 0 on success.
    int close() {
        int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int descriptor_;
};

// errno of the first failure, 0 when all of `text` was written.
int writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Settings are a few kilobytes. Anything much larger is not a settings file we wrote, and parsing
// it would take seconds and gigabytes before the first window shows.
constexpr std::size_t kMaxFileBytes = 4 << 20;

Tern::Error tooLarge() {
    return Tern::Error("it is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
}

// The file's text, or nothing when there is no file (nor a folder on the way to it). Throws a
// Tern::Error saying why when something is there that cannot be read or is too large.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    // Not blocking, so that a FIFO put in the file's place cannot hang the start-up.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw Tern::Error(errnoText(errno));
    }
    struct stat status;
    if (::fstat(file.get(), &status) != 0) {
        throw Tern::Error(errnoText(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw Tern::Error(errnoText(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        throw Tern::Error("it is not a regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxFileBytes) {
        throw tooLarge();
    }
    std::string text;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Tern::Error(errnoText(errno));
        }
        if (count == 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
        // It may grow while it is read.
        if (text.size() > kMaxFileBytes) {
            throw tooLarge();
        }
    }
}

// Creates `folder` and every missing parent with mode 0700; errno of the failure, 0 on success.
int makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

UserDefaultsFile::UserDefaultsFile(std::filesystem::path folder)
    : folder_(std::move(folder)), path_(folder_ / fileName) {}

std::optional<std::filesystem::path> UserDefaultsFile::folderFor(const char* xdgConfigHome,
                                                                 const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return std::filesystem::path(xdgConfigHome) / "Quillbox";
    }
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config" / "Quillbox";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> UserDefaultsFile::standardFolder() {
    const char* home = std::getenv("HOME");
    std::string accountHome;
    if (home == nullptr) {
        std::vector<char> buffer(16 * 1024);
        struct passwd entry;
        struct passwd* result = nullptr;
        if (getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
            result != nullptr && result->pw_dir != nullptr) {
            accountHome = result->pw_dir;
            home = accountHome.c_str();
        }
    }
    return folderFor(std::getenv("XDG_CONFIG_HOME"), home);
}

PropertyListValue::Dictionary UserDefaultsFile::load() {
    try {
        std::optional<std::string> text = readFile(path_);
        if (!text || text->empty()) {
            return {};
        }
        PropertyListValue value = valueFromJsonText(*text);
        if (auto* domain = value.getIf<PropertyListValue::Dictionary>()) {
            return std::move(*domain);
        }
        moveAside("it does not hold a JSON object");
    } catch (const Tern::Error& error) {
        moveAside(error.message());
    }
    return {};
}

void UserDefaultsFile::moveAside(const std::string& reason) {
    std::filesystem::path aside = path_;
    aside += ".corrupt-" + timestamp();
    std::filesystem::path candidate = aside;
    auto taken = [](const std::filesystem::path& path) {
        std::error_code error;
        auto type = std::filesystem::symlink_status(path, error).type();
        return !error && type != std::filesystem::file_type::not_found;
    };
    for (int number = 2; taken(candidate); ++number) {
        candidate = aside;
        candidate += "-" + std::to_string(number);
    }
    if (::rename(path_.c_str(), candidate.c_str()) != 0) {
        int error = errno;
        protectsUnreadableFile_ = true;
        printWarning("The settings file " + quoted(path_) + " can't be read (" + reason +
                     ") nor moved aside (" + errnoText(error) +
                     "); the settings start from their defaults and will not be saved over it.");
        return;
    }
    printWarning("The settings file " + quoted(path_) + " can't be read (" + reason +
                 "); it was moved to " + quoted(candidate) +
                 " and the settings start from their defaults.");
}

Tern::ErrorPtr UserDefaultsFile::save(const PropertyListValue::Dictionary& domain) {
    auto failure = [this](const std::string& what, int error) {
        return Tern::makeError("Can't save the settings to " + quoted(path_) + ": " + what + " (" +
                               errnoText(error) + ")");
    };
    if (protectsUnreadableFile_) {
        return Tern::makeError("Can't save the settings to " + quoted(path_) +
                               ": the unreadable file there could not be moved aside");
    }
    if (int error = makeFolders(folder_)) {
        return failure("creating the folder " + quoted(folder_) + " failed", error);
    }
    // A settings file kept elsewhere and linked here (by a dotfiles manager) stays a link: the
    // file it points to is the one replaced.
    std::filesystem::path target = path_;
    std::error_code linkError;
    if (std::filesystem::is_symlink(path_, linkError)) {
        if (auto resolved = std::filesystem::canonical(path_, linkError); !linkError) {
            target = resolved;
        }
    }
    std::filesystem::path targetFolder = target.parent_path();
    std::string temporary = (targetFolder / (target.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return failure("creating a temporary file failed", errno);
    }
    int error = writeAll(file.get(), jsonTextOf(PropertyListValue(domain)));
    if (error == 0 && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (int closeError = file.close(); error == 0) {
        error = closeError;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure("writing a temporary file failed", error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return failure("replacing the old file failed", error);
    }
    // Make the rename itself durable; the new file is complete either way.
    FileDescriptor directory(::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return nullptr;
}

}  // namespace Quillbox
