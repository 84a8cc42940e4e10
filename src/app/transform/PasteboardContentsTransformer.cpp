/*
 * Turns clipping items into pasteboard items under the current settings. For each item: a
 * text-based item with real text work has its text read, transformed and written as a fresh item,
 * while other items are re-shared minus typesToRemove(); plain text then trims every result to its
 * plain text types. Setters guard on equality and report through the change handler, so observers
 * hear only real changes. Binding to UserDefaults routes each stored value through these same
 * setters and keeps the three case keys mutually exclusive in the defaults.
 */
#include "app/transform/PasteboardContentsTransformer.h"

#include <array>

#include "app/capture/PasteboardTransfer.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardTypes.h"
#include "app/model/RichTextDecoding.h"
#include "app/model/TextPasteboardItem.h"
#include "platform/TypeConformance.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace Quillbox {
namespace {

using Transformer = PasteboardContentsTransformer;

// The three mutually exclusive case keys; the observers compare entries by pointer, so keys must
// come from this array.
constexpr std::array<const char*, 3> kCaseKeys = {
    Transformer::kMakeUppercase, Transformer::kMakeLowercase, Transformer::kCapitalizeWords};

// The item's text: its rich text when that has characters, else its plain string.
std::unique_ptr<Tern::Text> readText(PasteboardContentsItemPairs item) {
    if (auto rich = readRichText(item, decodeRichText); rich && rich->length() > 0) {
        return std::make_unique<Tern::RichText>(std::move(*rich));
    }
    if (auto plain = readString(item)) {
        return Tern::PlainText::fromUTF8(*plain);
    }
    return nullptr;
}

// The pairs as a pasteboard item, sharing their data, without `types`.
PasteboardItem pasteboardItemWithoutTypes(PasteboardContentsItemPairs item,
                                          const PasteboardTypeSet& types) {
    // The copy shares each kept type's data through a provider that hands back the same buffer; a
    // type with no shared data keeps its type with empty data.
    PasteboardItem copy;
    for (const auto& pair : item) {
        if (types.count(pair.type()) != 0) {
            continue;
        }
        if (auto data = pair.sharedData()) {
            copy.setDataProvider(pair.type(), [data] { return data; });
        } else {
            copy.setData(pair.type(), {});
        }
    }
    return copy;
}

}  // namespace

Transformer::PasteboardContentsTransformer(PasteboardTypeSet typesToIgnore)
    : typesToIgnore_(std::move(typesToIgnore)) {}

// Only the settings travel: `onChange_` and the bindings stay empty, so a copy's setters notify
// nobody.
std::unique_ptr<Transformer> Transformer::copy() const {
    auto copy = std::make_unique<Transformer>(typesToIgnore_);
    copy->settings_ = settings_;
    return copy;
}

void Transformer::changed() const {
    if (onChange_) {
        onChange_();
    }
}

// Equal values return early, so rebinding or echoed defaults do not fire the handler.
void Transformer::setSwitch(bool& setting, bool on) {
    if (setting == on) {
        return;
    }
    setting = on;
    changed();
}

void Transformer::setCase(bool& setting, bool on) {
    if (setting == on) {
        return;
    }
    // Clearing all three before setting one keeps at most one case on: with uppercase on, turning
    // lowercase on leaves only lowercase on and calls the handler once. Turning one off leaves the
    // others untouched.
    if (on) {
        settings_.makesUppercase = settings_.makesLowercase = settings_.capitalizesWords = false;
    }
    setting = on;
    changed();
}

void Transformer::setStripsTextFormats(bool on) {
    setSwitch(settings_.stripsTextFormats, on);
}
void Transformer::setMakesUppercase(bool on) {
    setCase(settings_.makesUppercase, on);
}
void Transformer::setMakesLowercase(bool on) {
    setCase(settings_.makesLowercase, on);
}
void Transformer::setCapitalizesWords(bool on) {
    setCase(settings_.capitalizesWords, on);
}
void Transformer::setMakesSingleLine(bool on) {
    setSwitch(settings_.makesSingleLine, on);
}
void Transformer::setRemovesEmptyLines(bool on) {
    setSwitch(settings_.removesEmptyLines, on);
}
void Transformer::setStripsAllWhitespaces(bool on) {
    setSwitch(settings_.stripsAllWhitespaces, on);
}
void Transformer::setStripsSurroundingWhitespaces(bool on) {
    setSwitch(settings_.stripsSurroundingWhitespaces, on);
}
void Transformer::setPrependsText(bool on) {
    setSwitch(settings_.prependsText, on);
}
void Transformer::setAppendsText(bool on) {
    setSwitch(settings_.appendsText, on);
}

void Transformer::setPrefix(std::string prefix) {
    if (settings_.prefix == prefix) {
        return;
    }
    settings_.prefix = std::move(prefix);
    // An unused prefix changes no output, so no change is reported until prepending is on.
    if (settings_.prependsText) {
        changed();
    }
}

void Transformer::setSuffix(std::string suffix) {
    if (settings_.suffix == suffix) {
        return;
    }
    settings_.suffix = std::move(suffix);
    if (settings_.appendsText) {
        changed();
    }
}

// Each bool adds 0 or 1: uppercase plus prepending "> " gives 2, while prepending with an empty
// prefix adds nothing.
int Transformer::textTransformationCount() const {
    const Settings& s = settings_;
    return addsPrefix() + s.makesUppercase + s.makesLowercase + s.capitalizesWords +
           s.stripsAllWhitespaces + s.stripsSurroundingWhitespaces + s.makesSingleLine +
           s.removesEmptyLines + addsSuffix() + s.stripsTextFormats;
}

// Built once on first call and shared by every transformer.
const PasteboardTypeSet& Transformer::typesToRemove() {
    static const PasteboardTypeSet types = {"com.onenote.internal",
                                            PasteboardType::kMicrosoftDataObject};
    return types;
}

std::vector<PasteboardItem> Transformer::pasteboardItemsTransformedFromItems(
    const std::vector<PasteboardContentsItemPairs>& items) const {
    std::vector<PasteboardItem> transformed;
    transformed.reserve(items.size());
    for (const auto& item : items) {
        transformed.push_back(pasteboardItemTransformedFromItem(item));
    }
    return transformed;
}

PasteboardItem Transformer::pasteboardItemTransformedFromItem(
    PasteboardContentsItemPairs item) const {
    if (isTextBasedItem(item)) {
        return pasteboardItemTransformedFromTextBasedItem(item);
    }
    return pasteboardItemWithoutTypes(item, typesToRemove());
}

PasteboardItem Transformer::pasteboardItemTransformedFromTextBasedItem(
    PasteboardContentsItemPairs item) const {
    const int count = textTransformationCount();
    // Plain text alone (count 1) needs no text rewrite: the original item is only pruned and
    // stripped below. With no transformation on (count 0), no text is read either.
    const bool transformsText = count > 1 || (count == 1 && !settings_.stripsTextFormats);
    // An item whose text cannot be read is written as it is, never dropped.
    std::unique_ptr<Tern::Text> text = transformsText ? readText(item) : nullptr;
    PasteboardItem result;
    if (text) {
        transformText(*text);
        if (settings_.stripsTextFormats) {
            // Only the plain text is kept: the rich formats need not be written.
            text = text->plainText();
        }
        // The rewritten item omits the types to avoid reading, since any data under them would
        // describe the text before the change.
        result = duplicateWithoutTypes(pasteboardItemWithText(*text), typesToIgnore_);
    } else {
        result = pasteboardItemWithoutTypes(item, typesToRemove());
    }
    // Applied to both branches, so an unreadable item still loses its rich formats.
    return settings_.stripsTextFormats ? stripTextFormats(result) : result;
}

void Transformer::transformText(Tern::Text& text) const {
    const Settings& s = settings_;
    // Else-if keeps one case step even if the settings ever held two.
    if (s.makesUppercase) {
        text.uppercase();
    } else if (s.makesLowercase) {
        text.lowercase();
    } else if (s.capitalizesWords) {
        text.capitalize();
    }
    if (s.makesSingleLine) {
        text.makeSingleLine();
    }
    if (s.removesEmptyLines) {
        text.removeEmptyLines();
    }
    if (s.stripsAllWhitespaces) {
        text.removeWhitespace();
    }
    if (s.stripsSurroundingWhitespaces) {
        text.trimWhitespace();
    }
    // Prefix and suffix go last, so they keep their own case and white space.
    if (addsPrefix()) {
        text.prepend(*Tern::PlainText::fromUTF8(s.prefix));
    }
    if (addsSuffix()) {
        text.append(*Tern::PlainText::fromUTF8(s.suffix));
    }
}

PasteboardItem Transformer::stripTextFormats(const PasteboardItem& item) {
    return duplicateWithSelectedTypes(item, [](std::string_view type) {
        return typeConformsTo(type, PasteboardType::kPlainText);
    });
}

void Transformer::turnOffTransformations() {
    Settings& s = settings_;
    const bool anyOn = s.prependsText || s.appendsText || s.makesUppercase || s.makesLowercase ||
                       s.capitalizesWords || s.stripsAllWhitespaces ||
                       s.stripsSurroundingWhitespaces || s.makesSingleLine || s.removesEmptyLines ||
                       s.stripsTextFormats;
    if (!anyOn) {
        return;
    }
    // The texts survive so that turning prepending or appending back on restores them.
    const std::string prefix = s.prefix;
    const std::string suffix = s.suffix;
    s = Settings{};
    s.prefix = prefix;
    s.suffix = suffix;
    changed();
}

void Transformer::bindTransformValuesToUserDefaults(UserDefaults& defaults) {
    struct Switch {
        const char* key;
        void (Transformer::*set)(bool);
    };
    static constexpr Switch kSwitches[] = {
        {kStripTextFormats, &Transformer::setStripsTextFormats},
        {kMakeUppercase, &Transformer::setMakesUppercase},
        {kMakeLowercase, &Transformer::setMakesLowercase},
        {kCapitalizeWords, &Transformer::setCapitalizesWords},
        {kMakeSingleLine, &Transformer::setMakesSingleLine},
        {kRemoveEmptyLines, &Transformer::setRemovesEmptyLines},
        {kStripAllWhitespaces, &Transformer::setStripsAllWhitespaces},
        {kStripSurroundingWhitespaces, &Transformer::setStripsSurroundingWhitespaces},
        {kPrependText, &Transformer::setPrependsText},
        {kAppendText, &Transformer::setAppendsText},
    };
    // Clearing first lets the method be called again without doubling bindings or observers.
    switchBindings_.clear();
    textBindings_.clear();
    caseKeyConnections_.clear();
    // The bindings only ever call the setters: the user's settings are never written from here.
    for (const Switch& binding : kSwitches) {
        // Each binding pushes the stored value into its setter, so the equality guards above
        // absorb repeats.
        switchBindings_.emplace_back(
            defaults, binding.key, [this, set = binding.set](const bool& on) { (this->*set)(on); });
    }
    textBindings_.emplace_back(defaults, kPrependTextPrefix,
                               [this](const std::string& text) { setPrefix(text); });
    textBindings_.emplace_back(defaults, kAppendTextSuffix,
                               [this](const std::string& text) { setSuffix(text); });
    for (const char* key : kCaseKeys) {
        caseKeyConnections_.push_back(
            defaults.addObserver(key, [&defaults, key](const PropertyListValue& value) {
                if (!value.toBool()) {
                    return;
                }
                for (const char* other : kCaseKeys) {
                    // Writing false into the other keys fires their bindings, which turns the
                    // matching setters off in this transformer as well.
                    if (other != key && defaults.boolForKey(other)) {
                        defaults.setBool(false, other);
                    }
                }
            }));
    }
}

std::vector<PasteboardItem> Transformer::pasteboardItems(PasteboardContents& contents) {
    auto wrapper = contents.itemsWrapper();
    // Contents without an items wrapper produce no items.
    return wrapper ? wrapper->pasteboardItemsByTransformer(this) : std::vector<PasteboardItem>{};
}

}  // namespace Quillbox
