/*
 * Checks that UserDefaultsSiteInfo keeps a sync site's ID and counter under the SiteID and
 * SiteCounter keys of a file-backed UserDefaults. Each test works in a fresh temporary folder, and
 * reopening the folder with a new UserDefaults stands for a restart. Values that fail validation
 * read as an empty ID and counter 0, from which Tern::Sync::SiteIDManager starts a new site.
 */
#include "app/sync/UserDefaultsSiteInfo.h"

#include "platform/UserDefaultsFile.h"
#include "tern/sync/SiteIDManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;
using Quillbox::PropertyListValue;
using Quillbox::UserDefaults;
using Quillbox::UserDefaultsFile;
using Quillbox::UserDefaultsSiteInfo;

constexpr char kSiteID[] = "5D3E1F0C-0B5A-4C44-9F4B-2E7C1D2A9B10";

class UserDefaultsSiteInfoTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed and
        // afterwards holds the created folder's path; a null result fails the test.
        std::string pattern = (fs::temp_directory_path() / "quillbox-site-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Each call gives a new UserDefaults over the same folder, independent of any earlier one.
    std::unique_ptr<UserDefaults> open() {
        return std::make_unique<UserDefaults>(std::make_unique<UserDefaultsFile>(folder_));
    }

    fs::path folder_;
};

TEST_F(UserDefaultsSiteInfoTest, EveryCountableCounterSurvivesARestartUnchanged) {
    // Zero, a small value and the signed 64-bit maximum.
    const std::uint64_t counters[] = {0, 7, std::numeric_limits<std::int64_t>::max()};
    for (std::uint64_t counter : counters) {
        {
            auto defaults = open();
            UserDefaultsSiteInfo siteInfo(*defaults);
            siteInfo.setSiteID(kSiteID);
            siteInfo.setSiteCounter(counter);
        }
        auto defaults = open();
        EXPECT_EQ(UserDefaultsSiteInfo(*defaults).siteCounter(), counter);
        EXPECT_EQ(UserDefaultsSiteInfo(*defaults).siteID(), kSiteID);
    }
}

// A damaged identity is no identity: the site manager starts a fresh site at counter 0.
TEST_F(UserDefaultsSiteInfoTest, ASiteIDThatIsNoUUIDOrANegativeCounterReadsAsAbsent) {
    // Each case breaks a single rule: the ID's length, its characters, or the counter's sign.
    const struct {
        const char* what;
        PropertyListValue siteID;
        PropertyListValue counter;
    } cases[] = {
        {"a site ID with a space", PropertyListValue(std::string("SITE 1")), PropertyListValue(12)},
        {"a site ID one digit short", PropertyListValue(std::string(kSiteID).substr(1)),
         PropertyListValue(12)},
        {"a site ID with a letter that is no hexadecimal digit",
         PropertyListValue(std::string("GD3E1F0C-0B5A-4C44-9F4B-2E7C1D2A9B10")),
         PropertyListValue(12)},
        {"a negative counter", PropertyListValue(std::string(kSiteID)), PropertyListValue(-1)},
        {"a counter above the signed range", PropertyListValue(std::string(kSiteID)),
         PropertyListValue(std::numeric_limits<std::int64_t>::min())},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        {
            auto defaults = open();
            // Raw values go straight to the keys, bypassing UserDefaultsSiteInfo's setters.
            defaults->setObject(test.siteID, "SiteID");
            defaults->setObject(test.counter, "SiteCounter");
        }
        auto defaults = open();
        UserDefaultsSiteInfo siteInfo(*defaults);
        EXPECT_EQ(siteInfo.siteID(), "");
        EXPECT_EQ(siteInfo.siteCounter(), 0u);
        // Constructing the manager over an absent identity stores a new 36-character ID and keeps
        // the counter at 0.
        Tern::Sync::SiteIDManager manager(siteInfo);
        EXPECT_NE(siteInfo.siteID(), kSiteID);
        EXPECT_EQ(siteInfo.siteID().size(), 36u);
        EXPECT_EQ(siteInfo.siteCounter(), 0u);
    }
}

TEST_F(UserDefaultsSiteInfoTest, UsesTheSiteIDAndSiteCounterKeys) {
    auto defaults = open();
    UserDefaultsSiteInfo siteInfo(*defaults);
    // With neither key set, the ID reads empty and the counter reads 0.
    EXPECT_EQ(siteInfo.siteID(), "");
    EXPECT_EQ(siteInfo.siteCounter(), 0u);

    defaults->setString("5D3E1F0C-0B5A-4C44-9F4B-2E7C1D2A9B10", "SiteID");
    defaults->setInteger(12, "SiteCounter");
    // Values written after construction are seen, so each read goes to the defaults rather than to
    // a copy.
    EXPECT_EQ(siteInfo.siteID(), "5D3E1F0C-0B5A-4C44-9F4B-2E7C1D2A9B10");
    EXPECT_EQ(siteInfo.siteCounter(), 12u);

    siteInfo.setSiteCounter(13);
    // The counter is stored as a plain property-list integer.
    EXPECT_EQ(defaults->objectForKey("SiteCounter"), PropertyListValue(13));
}

TEST_F(UserDefaultsSiteInfoTest, AFreshInstallationGetsANewSiteIDAtCounterZero) {
    {
        auto defaults = open();
        // A counter without a site ID: the manager creates a new ID and resets the counter to 0,
        // which is checked after reopening.
        defaults->setInteger(7, "SiteCounter");
        UserDefaultsSiteInfo siteInfo(*defaults);
        Tern::Sync::SiteIDManager manager(siteInfo);
    }
    auto defaults = open();
    std::optional<std::string> siteID = defaults->stringForKey("SiteID");
    ASSERT_TRUE(siteID.has_value());
    EXPECT_EQ(siteID->size(), 36u);
    EXPECT_EQ(defaults->objectForKey("SiteCounter"), PropertyListValue(0));
}

}  // namespace
