/*
 * Exercises UserDefaultsFile as the on-disk store under UserDefaults, in a fresh temporary root
 * per test. Settings are saved as JSON in Quillbox.json, and opening the store again shows what a
 * restart would read. A file that cannot be read or parsed, or is not a regular file, is renamed
 * to a timestamped .corrupt- name, and the settings start empty. Failed writes keep values in
 * memory; synchronize and destruction report them.
 */
#include "platform/UserDefaultsFile.h"

#include "platform/UserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Quillbox::ByteArray;
using Quillbox::PropertyListValue;
using Quillbox::UserDefaults;
using Quillbox::UserDefaultsFile;

std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted because directory_iterator yields entries in no specified order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Masks to the permission bits, dropping set-id and sticky bits.
fs::perms permissionsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

// A fresh folder per test; the settings folder inside it does not exist yet.
class UserDefaultsFileTest : public testing::Test {
  protected:
    // mkdtemp replaces XXXXXX in place, hence the writable pattern.data(). folder_ lies two levels
    // below root_ and is left uncreated.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillbox-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        folder_ = root_ / "config" / "Quillbox";
    }
    // Tests make folders read-only, which would stop remove_all, so owner access is restored
    // first.
    void TearDown() override {
        fs::permissions(root_, fs::perms::owner_all);
        if (fs::exists(folder_)) {
            fs::permissions(folder_, fs::perms::owner_all);
        }
        fs::remove_all(root_);
    }

    // Each call builds a new UserDefaults that reads the file afresh, standing in for a restart.
    std::unique_ptr<UserDefaults> open() {
        return std::make_unique<UserDefaults>(std::make_unique<UserDefaultsFile>(folder_));
    }
    fs::path file() const { return folder_ / "Quillbox.json"; }

    fs::path root_;
    fs::path folder_;
};

TEST_F(UserDefaultsFileTest, EveryTypeSurvivesARestart) {
    // The rows are chosen to catch lossy encodings. 1.0 must come back as a double rather than
    // integer 1, since equality is type-strict. The int64 extremes must not pass through double.
    // Bytes include NUL, 0xFF, a quote and a newline. A dictionary whose key is "$data" must stay
    // a dictionary, because data is written as {"$data": base64}, as the badData case shows.
    const PropertyListValue::Dictionary values{
        {"Bool", PropertyListValue(true)},
        {"Integer", PropertyListValue(1)},
        {"WholeDouble", PropertyListValue(1.0)},
        {"BatchPastingDelay", PropertyListValue(0.3)},
        {"LargestInteger", PropertyListValue(std::numeric_limits<std::int64_t>::max())},
        {"SmallestInteger", PropertyListValue(std::numeric_limits<std::int64_t>::min())},
        {"String", PropertyListValue("⇥ tab\tand line\n")},
        {"Data", PropertyListValue(ByteArray{0, 0xFF, '"', '\n'})},
        {"Array", PropertyListValue::Array{PropertyListValue(2), PropertyListValue(2.0),
                                           PropertyListValue(ByteArray{})}},
        {"Dictionary", PropertyListValue::Dictionary{{"$data", PropertyListValue("not data")}}},
    };
    {
        auto defaults = open();
        for (const auto& [key, value] : values) {
            defaults->setObject(value, key);
        }
        // Registered defaults are not saved, so RegisteredOnly reads null after reopening.
        defaults->registerDefaults({{"RegisteredOnly", PropertyListValue(true)}});
    }
    auto reopened = open();
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reopened->objectForKey(key), value) << key;
    }
    EXPECT_TRUE(reopened->objectForKey("RegisteredOnly").isNull());
}

TEST_F(UserDefaultsFileTest, CreatesPrivateFolderAndFileAndLeavesNoTemporaryFiles) {
    auto defaults = open();
    EXPECT_FALSE(fs::exists(root_ / "config")) << "reading alone creates nothing";
    for (int i = 0; i < 5; ++i) {
        defaults->setInteger(i, "Counter");
    }
    // Folders are created 0700 and the file 0600. After five saves only Quillbox.json remains,
    // with no temporary file left. Its content is compact JSON ending in a newline, holding the
    // last value.
    EXPECT_EQ(permissionsOf(root_ / "config"), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(folder_), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(file()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"Quillbox.json"});
    EXPECT_EQ(contentsOf(file()), "{\"Counter\":4}\n");
}

struct Unreadable {
    const char* name;
    std::string contents;
    std::string reason;
};

void PrintTo(const Unreadable& c, std::ostream* out) {
    *out << c.name;
}

class UserDefaultsUnreadableFileTest : public UserDefaultsFileTest,
                                       public testing::WithParamInterface<Unreadable> {};

// The moved file keeps its exact bytes, and the warning text is checked in full. A later save
// creates a new Quillbox.json and leaves the moved-aside copy untouched.
TEST_P(UserDefaultsUnreadableFileTest, IsMovedAsideAndTheSettingsStartEmpty) {
    fs::create_directories(folder_);
    write(file(), GetParam().contents);

    testing::internal::CaptureStderr();
    auto defaults = open();
    std::string warning = testing::internal::GetCapturedStderr();

    std::vector<std::string> names = namesIn(folder_);
    ASSERT_EQ(names.size(), 1u);
    // The suffix is eight digits, a dash and six digits.
    EXPECT_THAT(names[0], testing::MatchesRegex(R"(Quillbox\.json\.corrupt-[0-9]{8}-[0-9]{6})"));
    EXPECT_EQ(contentsOf(folder_ / names[0]), GetParam().contents);
    EXPECT_EQ(warning, "quillbox: The settings file '" + file().string() + "' can't be read (" +
                           GetParam().reason + "); it was moved to '" +
                           (folder_ / names[0]).string() +
                           "' and the settings start from their defaults.\n");
    EXPECT_TRUE(defaults->objectForKey("Key").isNull());

    defaults->setBool(true, "Key");
    // A fresh open sees the value right after setBool, so each set saves without waiting for
    // destruction.
    EXPECT_TRUE(open()->boolForKey("Key"));
    EXPECT_EQ(contentsOf(folder_ / names[0]), GetParam().contents);
}

// Parser errors pass the JSON library's own message through after "not valid JSON: ". -1e400
// overflows double and is rejected rather than read as infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDefaultsUnreadableFileTest,
    testing::Values(
        Unreadable{"notAnObject", "[1, 2]", "it does not hold a JSON object"},
        Unreadable{"badData", R"({"Key": {"$data": "***"}})",
                   "malformed settings value: base64 data whose length is not a multiple of 4"},
        Unreadable{"truncated", R"({"Key": tr)",
                   "not valid JSON: [json.exception.parse_error.101] parse error at line 1, "
                   "column 11: syntax error while parsing value - invalid literal; last read: "
                   "'\"Key\": tr'"},
        Unreadable{"numberBeyondDouble", R"({"Key": -1e400})",
                   "not valid JSON: [json.exception.out_of_range.406] number overflow parsing "
                   "'-1e400'"}),
    [](const testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

// 5 << 20 is 5 MiB of text, above the 4 MiB limit, so the file is moved aside without being
// parsed. The size check shows it was moved whole.
TEST_F(UserDefaultsFileTest, AFileTooLargeForSettingsIsMovedAsideUnread) {
    fs::create_directories(folder_);
    const std::string contents = R"({"Key": ")" + std::string(5 << 20, 'a') + R"("})";
    write(file(), contents);

    testing::internal::CaptureStderr();
    auto defaults = open();
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("can't be read (it is larger than 4 MiB); it was moved to"));
    EXPECT_TRUE(defaults->objectForKey("Key").isNull());
    std::vector<std::string> names = namesIn(folder_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::file_size(folder_ / names[0]), contents.size());
}

// An empty file counts as empty settings: no warning, and it is not moved aside.
TEST_F(UserDefaultsFileTest, AnEmptyFileIsEmptySettings) {
    fs::create_directories(folder_);
    write(file(), "");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(open()->objectForKey("Key").isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"Quillbox.json"});
}

// A directory fails with the system's error text from reading, while a FIFO is refused by a type
// check, so the reasons differ. Each case starts from an empty folder and ends with two names: the
// moved-aside entry and the newly saved file.
TEST_F(UserDefaultsFileTest, SomethingElseInPlaceOfTheFileIsMovedAsideToo) {
    struct Case {
        const char* reason;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases{
        {"Is a directory", [](const fs::path& path) { fs::create_directories(path / "inside"); }},
        {"it is not a regular file", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.make(file());
        testing::internal::CaptureStderr();
        auto defaults = open();
        EXPECT_THAT(
            testing::internal::GetCapturedStderr(),
            testing::HasSubstr("can't be read (" + std::string(c.reason) + "); it was moved to"));
        defaults->setBool(true, "Key");
        EXPECT_TRUE(open()->boolForKey("Key")) << c.reason;
        EXPECT_EQ(namesIn(folder_).size(), 2u) << c.reason;
    }
}

// The link survives and its target is rewritten in its own folder with nothing left beside it.
// Keys come out sorted, "New" before "Old".
TEST_F(UserDefaultsFileTest, ALinkedFileIsReplacedBehindTheLink) {
    fs::create_directories(folder_);
    fs::create_directories(root_ / "dotfiles");
    write(root_ / "dotfiles" / "Quillbox.json", R"({"Old": 1})");
    fs::create_symlink(root_ / "dotfiles" / "Quillbox.json", file());

    auto defaults = open();
    EXPECT_EQ(defaults->integerForKey("Old"), 1);
    defaults->setInteger(2, "New");

    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(contentsOf(root_ / "dotfiles" / "Quillbox.json"), "{\"New\":2,\"Old\":1}\n");
    EXPECT_EQ(namesIn(root_ / "dotfiles"), std::vector<std::string>{"Quillbox.json"});
}

// Both bad files are moved within about a second and so may share a timestamp, yet both contents
// must survive under distinct names. Each open() result is a temporary destroyed at once.
TEST_F(UserDefaultsFileTest, ASecondBadFileDoesNotReplaceTheFirstOneMovedAside) {
    fs::create_directories(folder_);
    testing::internal::CaptureStderr();
    write(file(), "first");
    open();
    write(file(), "second");
    open();
    testing::internal::GetCapturedStderr();
    std::vector<std::string> contents;
    for (const auto& name : namesIn(folder_)) {
        contents.push_back(contentsOf(folder_ / name));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// Makes writes beyond `limit` bytes fail with EFBIG for this process, as a full disk would; works
// for root too, whom permissions do not stop.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored so that passing the limit makes write fail with EFBIG instead of killing
    // the process. The destructor restores the limit before the handler.
    explicit FileSizeLimit(rlim_t limit) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_;
    void (*old_handler_)(int);
};

// The first set saves a short file. Under a 64-byte limit the 1000-byte value fails to save but
// stays readable in memory, the old file is unchanged, and no temporary file remains. synchronize
// under the limit returns the same error. Once the limit is lifted, synchronize saves the kept
// value.
TEST_F(UserDefaultsFileTest, AFullDiskKeepsTheValuesInMemoryAndTheOldFileIntact) {
    auto defaults = open();
    defaults->setString("short", "Text");
    std::string before = contentsOf(file());

    // The limit cuts the captured warning short as well; UserDefaultsTest checks its text.
    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(64);
        defaults->setString(std::string(1000, 'x'), "Text");
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::StartsWith("quillbox: Can't"));
    std::string expected = "Can't save the settings to '" + file().string() +
                           "': writing a temporary file failed (File too large)";
    EXPECT_EQ(defaults->stringForKey("Text"), std::string(1000, 'x'));
    EXPECT_EQ(contentsOf(file()), before);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"Quillbox.json"});
    {
        FileSizeLimit limit(64);
        Tern::ErrorPtr error = defaults->synchronize();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), expected);
    }

    // Room again: the retry saves what was kept.
    EXPECT_EQ(defaults->synchronize(), nullptr);
    EXPECT_EQ(open()->stringForKey("Text"), std::string(1000, 'x'));
}

// A regular file sits where the config folder belongs, so creating the folder fails with "Not a
// directory" while the value stays in memory. Destroying defaults with unsaved changes prints
// synchronize's message and says the changes are lost.
TEST_F(UserDefaultsFileTest, AFolderThatCannotBeCreatedIsReported) {
    write(root_ / "config", "a file where the folder should be");
    auto defaults = open();
    testing::internal::CaptureStderr();
    defaults->setBool(true, "Key");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(defaults->boolForKey("Key"));
    Tern::ErrorPtr error = defaults->synchronize();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "Can't save the settings to '" + file().string() +
                                    "': creating the folder '" + folder_.string() +
                                    "' failed (Not a directory)");

    testing::internal::CaptureStderr();
    defaults.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quillbox: " + error->message() + "; the last changes of the settings are lost.\n");
}

// With the folder read-only no temporary file can be made: memory holds 2 while disk keeps 1.
// Destruction runs under capture to swallow its unsaved-changes warning.
TEST_F(UserDefaultsFileTest, AReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root; the full-disk test covers failed writes";
    }
    auto defaults = open();
    defaults->setInteger(1, "Key");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    defaults->setInteger(2, "Key");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("creating a temporary file failed (Permission denied)"));
    EXPECT_EQ(defaults->integerForKey("Key"), 2);
    EXPECT_EQ(open()->integerForKey("Key"), 1);
    testing::internal::CaptureStderr();
    defaults.reset();
    testing::internal::GetCapturedStderr();
}

// The file cannot be read and the folder cannot take a rename, so the file stays in place. Even
// after the folder is writable again, saving is refused, so the unread file is never overwritten
// and remains the folder's only entry.
TEST_F(UserDefaultsFileTest, AnUnreadableFileThatCannotBeMovedIsNeverSavedOver) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    fs::create_directories(folder_);
    write(file(), "{}");
    fs::permissions(file(), fs::perms::none);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    auto defaults = open();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quillbox: The settings file '" + file().string() +
                  "' can't be read (Permission denied) nor moved aside (Permission denied); the "
                  "settings start from their defaults and will not be saved over it.\n");
    fs::permissions(folder_, fs::perms::owner_all);
    testing::internal::CaptureStderr();
    defaults->setBool(true, "Key");
    testing::internal::GetCapturedStderr();
    Tern::ErrorPtr error = defaults->synchronize();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "Can't save the settings to '" + file().string() +
                                    "': the unreadable file there could not be moved aside");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"Quillbox.json"});
    testing::internal::CaptureStderr();
    defaults.reset();
    testing::internal::GetCapturedStderr();
}

// An absolute XDG_CONFIG_HOME is used directly. A relative or empty one falls back to
// HOME/.config. With no usable absolute HOME either, there is no folder at all.
TEST(UserDefaultsFileFolderTest, FollowsTheXdgRules) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        std::optional<fs::path> folder;
    };
    const std::vector<Case> cases{
        {"/xdg", "/home/u", fs::path("/xdg/Quillbox")},
        {"relative/xdg", "/home/u", fs::path("/home/u/.config/Quillbox")},
        {"", "/home/u", fs::path("/home/u/.config/Quillbox")},
        {nullptr, "/home/u", fs::path("/home/u/.config/Quillbox")},
        {"/xdg", nullptr, fs::path("/xdg/Quillbox")},
        {nullptr, "relative", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserDefaultsFile::folderFor(c.xdgConfigHome, c.home), c.folder)
            << (c.xdgConfigHome ? c.xdgConfigHome : "null") << ", " << (c.home ? c.home : "null");
    }
}

}  // namespace
