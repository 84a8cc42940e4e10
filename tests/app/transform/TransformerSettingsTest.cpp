// The transformer's settings: what each setter notifies, the exclusive case changes, switching
// everything off, copies, the binding to the user's settings (which it never writes), the
// temporary transformer of the Option key and the symbols of the prefix and suffix fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/transform/ControlKeysToSymbolsTransformer.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "app/transform/TransformationManager.h"
#include "platform/UserDefaults.h"

namespace Quillbox::Testing {
namespace {

using Transformer = PasteboardContentsTransformer;

// Each test gets its own UserDefaults and an unbound transformer whose change handler counts
// notifications in changes.
class TransformerSettingsTest : public ::testing::Test {
  protected:
    TransformerSettingsTest() {
        // The handler counts every notification; tests reset changes before the step they measure.
        transformer.setChangeHandler([this] { ++changes; });
    }

    // The values of the twelve keys as stored.
    std::vector<PropertyListValue> storedSettings() const {
        // Reads each key through objectForKey in kKeys order, so two snapshots compare equal only
        // if no stored value changed.
        std::vector<PropertyListValue> values;
        for (const char* key : kKeys) {
            values.push_back(defaults.objectForKey(key));
        }
        return values;
    }

    // The keys the transformer is bound to: ten switches plus the prefix and suffix texts.
    static constexpr const char* kKeys[] = {
        Transformer::kStripTextFormats,    Transformer::kMakeUppercase,
        Transformer::kMakeLowercase,       Transformer::kCapitalizeWords,
        Transformer::kMakeSingleLine,      Transformer::kRemoveEmptyLines,
        Transformer::kStripAllWhitespaces, Transformer::kStripSurroundingWhitespaces,
        Transformer::kPrependText,         Transformer::kPrependTextPrefix,
        Transformer::kAppendText,          Transformer::kAppendTextSuffix};

    UserDefaults defaults;
    Transformer transformer;
    int changes = 0;
};

// Each step starts from the state the earlier steps left. A setter notifies only on a real change,
// and a prefix or suffix change notifies only while prepending or appending is on.
TEST_F(TransformerSettingsTest, SettersNotifyOnlyRealChanges) {
    struct Step {
        std::function<void(Transformer&)> set;
        int changes;  // notifications it makes
    };
    const std::vector<Step> steps = {
        {[](Transformer& t) { t.setMakesSingleLine(true); }, 1},
        {[](Transformer& t) { t.setMakesSingleLine(true); }, 0},
        {[](Transformer& t) { t.setPrefix("> "); }, 0},  // prepending is off
        {[](Transformer& t) { t.setPrependsText(true); }, 1},
        {[](Transformer& t) { t.setPrefix(">> "); }, 1},
        {[](Transformer& t) { t.setPrefix(">> "); }, 0},
        {[](Transformer& t) { t.setSuffix("!"); }, 0},
        {[](Transformer& t) { t.setAppendsText(true); }, 1},
        {[](Transformer& t) { t.setSuffix("?"); }, 1},
        {[](Transformer& t) { t.setMakesLowercase(false); }, 0},
    };
    // changes is reset before each step so only that step's notifications are compared; the step
    // index labels a failure.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        changes = 0;
        steps[index].set(transformer);
        EXPECT_EQ(changes, steps[index].changes) << "step " << index;
    }
}

// Turning one case change on turns the others off. Three setters give three notifications, and
// only one transformation is counted at the end.
TEST_F(TransformerSettingsTest, CaseChangesExcludeEachOther) {
    transformer.setMakesLowercase(true);
    transformer.setMakesUppercase(true);
    EXPECT_TRUE(transformer.makesUppercase());
    EXPECT_FALSE(transformer.makesLowercase());
    transformer.setCapitalizesWords(true);
    EXPECT_FALSE(transformer.makesUppercase());
    EXPECT_TRUE(transformer.capitalizesWords());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(transformer.transformationCount(), 1);
}

// An empty prefix or suffix isn't counted even when switched on. Once both have text and plain
// text mode is on, the count is 3, so plain text mode counts as a text transformation.
TEST_F(TransformerSettingsTest, CountsAPrefixOrSuffixOnlyWhenItIsAdded) {
    transformer.setPrependsText(true);
    transformer.setAppendsText(true);
    EXPECT_EQ(transformer.textTransformationCount(), 0);
    EXPECT_FALSE(transformer.hasTransformations());
    transformer.setPrefix("a");
    transformer.setSuffix("b");
    transformer.setStripsTextFormats(true);
    EXPECT_EQ(transformer.textTransformationCount(), 3);
}

// turnOffTransformations gives one notification for all switches, none if nothing was on, and
// leaves the prefix and suffix texts in place.
TEST_F(TransformerSettingsTest, TurningOffSwitchesEverythingOffOnceAndKeepsTheTexts) {
    transformer.turnOffTransformations();
    EXPECT_EQ(changes, 0) << "nothing was on";

    transformer.setStripsTextFormats(true);
    transformer.setMakesUppercase(true);
    transformer.setMakesSingleLine(true);
    transformer.setRemovesEmptyLines(true);
    transformer.setStripsAllWhitespaces(true);
    transformer.setStripsSurroundingWhitespaces(true);
    transformer.setPrependsText(true);
    transformer.setPrefix("p");
    transformer.setAppendsText(true);
    transformer.setSuffix("s");
    changes = 0;
    transformer.turnOffTransformations();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(transformer.transformationCount(), 0);
    EXPECT_FALSE(transformer.prependsText() || transformer.appendsText() ||
                 transformer.stripsTextFormats() || transformer.makesUppercase());
    EXPECT_EQ(transformer.prefix(), "p");
    EXPECT_EQ(transformer.suffix(), "s");
}

// Binding takes the stored values at once and follows later stored changes, but the transformer's
// own changes are never written back.
TEST_F(TransformerSettingsTest, FollowsTheUserSettingsAndNeverWritesThem) {
    defaults.setBool(true, Transformer::kStripTextFormats);
    defaults.setString("\t", Transformer::kPrependTextPrefix);
    transformer.bindTransformValuesToUserDefaults(defaults);
    EXPECT_TRUE(transformer.stripsTextFormats());
    EXPECT_EQ(transformer.prefix(), "\t");

    defaults.setBool(true, Transformer::kPrependText);
    defaults.setString("x", Transformer::kAppendTextSuffix);
    defaults.setBool(true, Transformer::kRemoveEmptyLines);
    EXPECT_TRUE(transformer.prependsText());
    EXPECT_TRUE(transformer.removesEmptyLines());
    EXPECT_EQ(transformer.suffix(), "x");

    // Changes on the transformer's side stay there.
    const auto stored = storedSettings();
    // Three changes on the transformer's side, including switching everything off, leave the
    // snapshot of stored values as it was.
    transformer.setMakesSingleLine(true);
    transformer.setPrefix("changed");
    transformer.turnOffTransformations();
    EXPECT_EQ(storedSettings(), stored);
    EXPECT_FALSE(transformer.stripsTextFormats());

    // And the user's next change still reaches it.
    defaults.setBool(false, Transformer::kStripTextFormats);
    // The stored value was still true, so it is set false and then true to make a real change that
    // reaches the transformer after it was switched off.
    defaults.setBool(true, Transformer::kStripTextFormats);
    EXPECT_TRUE(transformer.stripsTextFormats());
}

// Turning one case key on in the stored settings turns the other stored case keys off, and the
// bound transformer gets one notification for the swap.
TEST_F(TransformerSettingsTest, TurningOnACaseKeyTurnsTheOtherTwoOff) {
    transformer.bindTransformValuesToUserDefaults(defaults);
    defaults.setBool(true, Transformer::kMakeLowercase);
    changes = 0;
    defaults.setBool(true, Transformer::kMakeUppercase);
    EXPECT_FALSE(defaults.boolForKey(Transformer::kMakeLowercase));
    EXPECT_TRUE(transformer.makesUppercase());
    EXPECT_FALSE(transformer.makesLowercase());
    // One notification, although two stored keys changed.
    EXPECT_EQ(changes, 1);

    defaults.setBool(true, Transformer::kCapitalizeWords);
    EXPECT_FALSE(defaults.boolForKey(Transformer::kMakeUppercase));
    EXPECT_TRUE(transformer.capitalizesWords());
    // Turning one off leaves the others as they are.
    defaults.setBool(false, Transformer::kCapitalizeWords);
    // Turning capitalize off in the stored settings doesn't turn uppercase back on, so no
    // transformation is left.
    EXPECT_FALSE(defaults.boolForKey(Transformer::kMakeUppercase));
    EXPECT_EQ(transformer.transformationCount(), 0);
}

// copy() takes the current values, but the copy is unbound: stored changes don't reach it, its own
// changes aren't stored, and it doesn't call the original's handler.
TEST_F(TransformerSettingsTest, CopiesAreUnboundAndSilent) {
    transformer.bindTransformValuesToUserDefaults(defaults);
    defaults.setBool(true, Transformer::kMakeSingleLine);
    defaults.setBool(true, Transformer::kAppendText);
    defaults.setString("!", Transformer::kAppendTextSuffix);
    auto copy = transformer.copy();
    EXPECT_TRUE(copy->makesSingleLine());
    EXPECT_EQ(copy->suffix(), "!");

    changes = 0;
    copy->setMakesUppercase(true);
    defaults.setBool(false, Transformer::kMakeSingleLine);
    EXPECT_TRUE(copy->makesSingleLine());
    EXPECT_FALSE(defaults.boolForKey(Transformer::kMakeUppercase));
    EXPECT_EQ(changes, 1) << "only the bound transformer's own change";
}

// The manager gives a temporary transformer only for Option without Shift or Command. It inverts
// plain text mode and keeps the other settings, here uppercase.
TEST_F(TransformerSettingsTest, TheOptionKeyAloneInvertsPlainTextForOnePaste) {
    transformer.setMakesUppercase(true);
    const TransformationManager manager(transformer);
    struct Case {
        std::uint64_t flags;
        bool temporary;
    };
    // A device bit next to the first bit still counts as Option alone, while an added Shift or
    // Command bit, or a missing first bit, gives no temporary transformer.
    const Case cases[] = {
        {0x80000, true},
        {0x80000 | 0x20, true},       // the left Option key's own bit
        {0x80000 | 0x20000, false},   // with Shift
        {0x80000 | 0x100000, false},  // with Command
        {0x20000, false},
        {0, false},
    };
    // Both plain-text states are run, so the inversion is checked in each direction.
    for (bool plainTextMode : {false, true}) {
        transformer.setStripsTextFormats(plainTextMode);
        for (const Case& c : cases) {
            auto temporary = manager.tempTransformerForModifiers(c.flags);
            // ASSERT keeps a null temporary from being dereferenced below.
            ASSERT_EQ(temporary != nullptr, c.temporary) << std::hex << c.flags;
            if (temporary) {
                EXPECT_EQ(temporary->stripsTextFormats(), !plainTextMode);
                EXPECT_TRUE(temporary->makesUppercase());
            }
        }
    }
    // The temporary transformer from tempTransformerForOppositeOfPTM is separate: changing it
    // leaves the original's settings alone and sends no notification.
    changes = 0;
    manager.tempTransformerForOppositeOfPTM()->setMakesLowercase(true);
    EXPECT_TRUE(transformer.makesUppercase());
    EXPECT_EQ(changes, 0);
}

// Tab and line feed map to symbols for display and back again. Other text, including non-ASCII and
// the empty string, passes through unchanged both ways.
TEST(ControlKeysToSymbolsTransformerTest, TabsAndLineFeedsShowAsSymbolsBothWays) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"\t", "\u21e5"},
        {"\n", "\u21a9"},
        {"a\tb\n\nc", "a\u21e5b\u21a9\u21a9c"},
        {"no controls \u00e9", "no controls \u00e9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlKeysToSymbolsTransformer::transformedValue(c.stored), c.shown);
        EXPECT_EQ(ControlKeysToSymbolsTransformer::reverseTransformedValue(c.shown), c.stored);
    }
}

}  // namespace
}  // namespace Quillbox::Testing
