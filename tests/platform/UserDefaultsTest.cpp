/*
 * Tests a settings store that layers persistent values, read from and written to a storage object,
 * over registered fallback values. LoggingStorage is that storage here. Its load hands back the
 * dictionary it was built with. Its save either records the whole domain in a StorageLog owned by
 * the test, or returns an error while the log's failure is set. The tests check which value a key
 * reports, the typed getters, when a save happens and what it holds, which changes reach
 * observers, and how a failed save is warned about and retried.
 */
#include "platform/UserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Quillbox::ByteArray;
using Quillbox::PropertyListValue;
using Quillbox::UserDefaults;

// Records every save and fails while `failure` is set.
struct StorageLog {
    // Each entry is one complete domain as passed to save, in call order, so a test can check both
    // how many saves happened and the full contents of any one of them.
    std::vector<PropertyListValue::Dictionary> saves;
    // While set, save returns an error carrying exactly this message and records nothing.
    std::optional<std::string> failure;
};

class LoggingStorage : public Quillbox::UserDefaultsStorage {
  public:
    LoggingStorage(StorageLog& log, PropertyListValue::Dictionary stored)
        : log_(log), stored_(stored) {}
    // Returns the same dictionary on every call, so saves never change what load returns.
    PropertyListValue::Dictionary load() override { return stored_; }
    Tern::ErrorPtr save(const PropertyListValue::Dictionary& domain) override {
        if (log_.failure) {
            return Tern::makeError(*log_.failure);
        }
        log_.saves.push_back(domain);
        return nullptr;
    }

  private:
    // A reference, so the StorageLog must outlive the storage; each test declares its log before
    // the store, which matters because destroying the store can still call save.
    StorageLog& log_;
    PropertyListValue::Dictionary stored_;
};

// Gives the store ownership of a new LoggingStorage; stored defaults to empty, so the store starts
// with no persistent values.
std::unique_ptr<UserDefaults> defaultsOver(StorageLog& log,
                                           PropertyListValue::Dictionary stored = {}) {
    return std::make_unique<UserDefaults>(std::make_unique<LoggingStorage>(log, stored));
}

TEST(UserDefaultsTest, PersistentValuesHideRegisteredOnesUntilRemoved) {
    StorageLog log;
    // The stored true for RejectDuplicates is persistent and must win over the registered false
    // below.
    auto defaults = defaultsOver(log, {{"RejectDuplicates", PropertyListValue(true)}});
    defaults->registerDefaults({{"RejectDuplicates", PropertyListValue(false)},
                                {"BatchPastingDelay", PropertyListValue(0.3)},
                                {"PanelShortcutModifiers", PropertyListValue(768)}});
    EXPECT_TRUE(defaults->boolForKey("RejectDuplicates"));
    EXPECT_EQ(defaults->doubleForKey("BatchPastingDelay"), 0.3);

    defaults->setInteger(256, "PanelShortcutModifiers");
    EXPECT_EQ(defaults->integerForKey("PanelShortcutModifiers"), 256);
    defaults->removeObjectForKey("PanelShortcutModifiers");
    // Removing the persistent 256 lets the registered 768 show through again, rather than reading
    // 0.
    EXPECT_EQ(defaults->integerForKey("PanelShortcutModifiers"), 768);
    defaults->removeObjectForKey("RejectDuplicates");
    // Once the stored true is removed, the registered false is what remains.
    EXPECT_FALSE(defaults->boolForKey("RejectDuplicates"));

    // A later registration of a key replaces the registered value, and none is ever saved.
    defaults->registerDefaults({{"BatchPastingDelay", PropertyListValue(0.5)}});
    EXPECT_EQ(defaults->doubleForKey("BatchPastingDelay"), 0.5);
    // Both persistent keys have been removed by now, so the last save is an empty dictionary;
    // registered values, including the new 0.5, never appear in it.
    ASSERT_FALSE(log.saves.empty());
    EXPECT_EQ(log.saves.back(), PropertyListValue::Dictionary{});
}

TEST(UserDefaultsTest, TypedGettersConvertScalarsAndAnswerNothingForOtherTypes) {
    // A default-constructed store, with no storage given, holds and converts values the same way.
    UserDefaults defaults;
    defaults.setString("Straße", "PrependTextPrefix");
    defaults.setInteger(-5, "NumberUnstarredItemsToKeep");
    defaults.setData(ByteArray{0, 1}, "Archive");
    defaults.setObject(PropertyListValue::Array{PropertyListValue("a")}, "List");
    defaults.setObject(PropertyListValue::Dictionary{{"k", PropertyListValue(1)}}, "Table");

    EXPECT_EQ(defaults.stringForKey("PrependTextPrefix"), "Straße");
    // A stored integer reads as its decimal text, while data on the next line has no string form.
    EXPECT_EQ(defaults.stringForKey("NumberUnstarredItemsToKeep"), "-5");
    EXPECT_EQ(defaults.stringForKey("Archive"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("Absent"), std::nullopt);
    // Absent keys read as zero, false and a null object rather than failing.
    EXPECT_EQ(defaults.integerForKey("Absent"), 0);
    EXPECT_FALSE(defaults.boolForKey("Absent"));
    EXPECT_TRUE(defaults.objectForKey("Absent").isNull());
    EXPECT_EQ(defaults.dataForKey("Archive"), (ByteArray{0, 1}));
    EXPECT_EQ(defaults.dataForKey("PrependTextPrefix"), std::nullopt);
    EXPECT_EQ(defaults.arrayForKey("List"), PropertyListValue::Array{PropertyListValue("a")});
    // The getters for data, arrays and dictionaries answer nothing whenever the stored type
    // differs, for example a dictionary read as an array.
    EXPECT_EQ(defaults.arrayForKey("Table"), std::nullopt);
    EXPECT_EQ(defaults.dictionaryForKey("Table"),
              (PropertyListValue::Dictionary{{"k", PropertyListValue(1)}}));
    EXPECT_EQ(defaults.dictionaryForKey("List"), std::nullopt);
}

TEST(UserDefaultsTest, SavesTheWholeDomainOnEveryChangeAndOnlyThen) {
    StorageLog log;
    auto defaults = defaultsOver(log, {{"Old", PropertyListValue("kept")}});
    defaults->registerDefaults({{"DisableAutoPaste", PropertyListValue(false)}});
    // Registering defaults changes no persistent value, so nothing is saved.
    EXPECT_TRUE(log.saves.empty());

    defaults->setBool(true, "DisableAutoPaste");
    defaults->setBool(true, "DisableAutoPaste");
    defaults->removeObjectForKey("Absent");
    // Setting the same bool a second time and removing a key that is not there change nothing, so
    // the three calls together produce a single save.
    ASSERT_EQ(log.saves.size(), 1u);
    // The save holds the whole persistent domain, including the Old value loaded from storage, not
    // just the key that changed.
    EXPECT_EQ(log.saves[0],
              (PropertyListValue::Dictionary{{"DisableAutoPaste", PropertyListValue(true)},
                                             {"Old", PropertyListValue("kept")}}));

    // The same number as another type is a change.
    defaults->setInteger(1, "DisableAutoPaste");
    // The bool true and the integer 1 compare unequal, so replacing one with the other is saved.
    EXPECT_EQ(log.saves.size(), 2u);
    defaults->removeObjectForKey("Old");
    ASSERT_EQ(log.saves.size(), 3u);
    // Removing Old saves the domain without it, leaving only the integer 1.
    EXPECT_EQ(log.saves[2],
              (PropertyListValue::Dictionary{{"DisableAutoPaste", PropertyListValue(1)}}));
}

TEST(UserDefaultsTest, ObserverSeesEveryChangeOfTheEffectiveValueAndNothingElse) {
    UserDefaults defaults;
    // The observer follows the effective value, which is the persistent value if there is one and
    // otherwise the registered one; here it starts at the registered 1.
    defaults.registerDefaults({{"Key", PropertyListValue(1)}});
    std::vector<PropertyListValue> seen;
    auto connection =
        defaults.addObserver("Key", [&](const PropertyListValue& value) { seen.push_back(value); });

    defaults.setInteger(1, "Key");  // same effective value: silent
    defaults.setInteger(2, "Key");  // 2
    defaults.setInteger(2, "Key");  // silent
    defaults.registerDefaults(
        {{"Key", PropertyListValue(5)}});  // hidden by the persistent value: silent
    defaults.removeObjectForKey("Key");    // the registered 5 shows through
    defaults.registerDefaults({{"Key", PropertyListValue(6)}});  // 6
    defaults.setInteger(9, "OtherKey");                          // silent
    defaults.setDouble(6.0, "Key");  // the double 6.0 differs from the integer 6
    defaults.registerDefaults({{"Key", PropertyListValue()}});  // a registered null is no value
    defaults.removeObjectForKey("Key");                         // null

    // Five notifications: 2, the registered 5 once the persistent 2 is removed, the newly
    // registered 6, the double 6.0, and null. Registering null stays silent while 6.0 hides it, so
    // null arrives only when 6.0 is removed.
    EXPECT_EQ(seen, (std::vector<PropertyListValue>{PropertyListValue(2), PropertyListValue(5),
                                                    PropertyListValue(6), PropertyListValue(6.0),
                                                    PropertyListValue()}));

    connection.disconnect();
    defaults.setInteger(3, "Key");
    // After the disconnect the change to 3 is not delivered, so the count stays at five.
    EXPECT_EQ(seen.size(), 5u);
}

TEST(UserDefaultsTest, ObserversMayChangeTheDefaultsAndEachOtherDuringACall) {
    UserDefaults defaults;
    std::vector<std::string> calls;
    // Declared before first, so the first observer can capture it by reference and disconnect it.
    boost::signals2::scoped_connection second;
    // Exclusive keys: switching one on switches the other off, from inside the observer.
    auto first = defaults.addObserver("MakeUppercase", [&](const PropertyListValue& value) {
        calls.push_back("first");
        if (value.toBool()) {
            defaults.setBool(false, "MakeLowercase");
        }
        // Runs before the second observer's turn for the same change, so the second is never
        // called.
        second.disconnect();
    });
    second = defaults.addObserver("MakeUppercase",
                                  [&](const PropertyListValue&) { calls.push_back("second"); });
    std::vector<PropertyListValue> lowercase;
    auto lower = defaults.addObserver(
        "MakeLowercase", [&](const PropertyListValue& value) { lowercase.push_back(value); });

    defaults.setBool(true, "MakeLowercase");
    // The first call notifies only the lowercase observer, with true. The second makes the
    // uppercase observer set MakeLowercase back to false from inside its own call, which notifies
    // the lowercase observer again.
    defaults.setBool(true, "MakeUppercase");

    // Only "first" is recorded: second was disconnected before its turn, although it was connected
    // when the change began.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(lowercase,
              (std::vector<PropertyListValue>{PropertyListValue(true), PropertyListValue(false)}));
    EXPECT_FALSE(defaults.boolForKey("MakeLowercase"));
}

TEST(UserDefaultsTest, ObserverMayEndItselfAndItsConnectionMayOutliveTheDefaults) {
    auto defaults = std::make_unique<UserDefaults>();
    int calls = 0;
    // Held through a unique_ptr so the observer can destroy its own connection by resetting it.
    auto self = std::make_unique<boost::signals2::scoped_connection>();
    *self =
        defaults->addObserver("Key", [&, text = std::string(100, 'x')](const PropertyListValue&) {
            ++calls;
            // Destroying the scoped connection disconnects the observer while it is still running.
            self.reset();
            EXPECT_EQ(text.size(), 100u);  // the observer's own state is still alive here
        });
    defaults->setInteger(1, "Key");
    defaults->setInteger(2, "Key");
    // The second change is not delivered, because the observer ended its connection during the
    // first.
    EXPECT_EQ(calls, 1);

    auto outliving = defaults->addObserver("Key", [&](const PropertyListValue&) { ++calls; });
    defaults.reset();
    // Destroying the store before the connection and disconnecting afterwards must be allowed, and
    // the observer is not called again.
    outliving.disconnect();
    EXPECT_EQ(calls, 1);
}

TEST(UserDefaultsTest, FailedSaveKeepsTheValuesWarnsOnceAndIsRetried) {
    StorageLog log;
    auto defaults = defaultsOver(log);
    // Every save from here on fails until the failure is cleared.
    log.failure = "Can't save the settings to '/full/Quillbox.json': no space";

    testing::internal::CaptureStderr();
    defaults->setBool(true, "RejectDuplicates");
    defaults->setInteger(50, "NumberUnstarredItemsToKeep");
    // Two failing saves produce a single warning: the storage message with the program prefix, and
    // a note that the values stay in memory.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quillbox: Can't save the settings to '/full/Quillbox.json': no space; the settings "
              "are kept in memory and saved with the next change.\n");
    // Both values stay readable in memory although neither was saved.
    EXPECT_TRUE(defaults->boolForKey("RejectDuplicates"));
    EXPECT_EQ(defaults->integerForKey("NumberUnstarredItemsToKeep"), 50);

    // synchronize retries the pending save and returns the storage error with its message
    // unchanged.
    Tern::ErrorPtr error = defaults->synchronize();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), *log.failure);

    log.failure.reset();
    EXPECT_EQ(defaults->synchronize(), nullptr);
    // With the failure cleared, one save writes both pending values together.
    ASSERT_EQ(log.saves.size(), 1u);
    EXPECT_EQ(log.saves[0],
              (PropertyListValue::Dictionary{{"NumberUnstarredItemsToKeep", PropertyListValue(50)},
                                             {"RejectDuplicates", PropertyListValue(true)}}));
    // Nothing is pending after that save, so synchronize succeeds without saving again.
    EXPECT_EQ(defaults->synchronize(), nullptr);
    EXPECT_EQ(log.saves.size(), 1u);
}

TEST(UserDefaultsTest, DestructionSavesWhatAFailedSaveLeftBehind) {
    StorageLog log;
    auto defaults = defaultsOver(log);
    log.failure = "disk full";
    testing::internal::CaptureStderr();
    defaults->setString("x", "AppendTextSuffix");
    // Discards the captured warning so it does not reach the test's output.
    testing::internal::GetCapturedStderr();
    log.failure.reset();
    // Destroying the store performs the save that the earlier failure left pending, now that save
    // succeeds.
    defaults.reset();
    ASSERT_EQ(log.saves.size(), 1u);
    EXPECT_EQ(log.saves[0],
              (PropertyListValue::Dictionary{{"AppendTextSuffix", PropertyListValue("x")}}));
}

}  // namespace
