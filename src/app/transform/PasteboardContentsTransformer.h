// PasteboardContentsTransformer: the text transformations a clipping goes through on its way to
// the clipboard (plain text, a case change, single line, no empty lines, no white space or none
// around the text, a prefix and a suffix), and the items it becomes.
//
// A text-based item is transformed when a transformation other than plain text alone is on: its
// text (rich when the item has rich text) changes in a fixed order (case, single line, empty
// lines, all white space, surrounding white space, prefix, suffix) and is written as a new item
// (TextPasteboardItem.h) without the types to avoid reading. Any other item, or a text whose
// characters cannot be read, keeps its own types. Every item loses typesToRemove(), and with plain
// text on, keeps only its plain text types.
//
// The history's transformer follows the user's settings (bindTransformValuesToUserDefaults) and
// never writes them: switching everything off at quit leaves the settings as they were. The only
// setting it writes is the case keys' exclusivity: when the user turns one on, the other two are
// turned off. Copies (the temporary transformers of one paste) are bound to nothing and have no
// change handler.
//
// Lifetime: the UserDefaults it is bound to must outlive it. Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/capture/ContentsTransformer.h"
#include "app/model/PasteboardContentsItem.h"
#include "platform/UserDefaultsBinding.h"

namespace Tern {
class Text;
}

namespace Quillbox {

class PasteboardContentsTransformer final : public ContentsTransformer {
  public:
    static constexpr char kStripTextFormats[] = "StripTextFormats";
    static constexpr char kMakeUppercase[] = "MakeUppercase";
    static constexpr char kMakeLowercase[] = "MakeLowercase";
    static constexpr char kCapitalizeWords[] = "CapitalizeWords";
    static constexpr char kMakeSingleLine[] = "MakeSingleLine";
    static constexpr char kRemoveEmptyLines[] = "RemoveEmptyLines";
    static constexpr char kStripAllWhitespaces[] = "StripAllWhitespaces";
    static constexpr char kStripSurroundingWhitespaces[] = "StripSurroundingWhitespaces";
    static constexpr char kPrependText[] = "PrependText";
    static constexpr char kPrependTextPrefix[] = "PrependTextPrefix";
    static constexpr char kAppendText[] = "AppendText";
    static constexpr char kAppendTextSuffix[] = "AppendTextSuffix";

    // `typesToIgnore`: the types to avoid reading, which transformed text never carries.
    explicit PasteboardContentsTransformer(
        PasteboardTypeSet typesToIgnore = defaultTypesToAvoidReading());
    PasteboardContentsTransformer(const PasteboardContentsTransformer&) = delete;
    PasteboardContentsTransformer& operator=(const PasteboardContentsTransformer&) = delete;
    // A copy of the settings, bound to nothing and without a change handler.
    std::unique_ptr<PasteboardContentsTransformer> copy() const;

    // Each setter does nothing when the value is the current one; otherwise it stores the value
    // and calls the change handler. Turning a case change on turns the other two off.
    bool stripsTextFormats() const { return settings_.stripsTextFormats; }
    void setStripsTextFormats(bool on);
    bool makesUppercase() const { return settings_.makesUppercase; }
    void setMakesUppercase(bool on);
    bool makesLowercase() const { return settings_.makesLowercase; }
    void setMakesLowercase(bool on);
    bool capitalizesWords() const { return settings_.capitalizesWords; }
    void setCapitalizesWords(bool on);
    bool makesSingleLine() const { return settings_.makesSingleLine; }
    void setMakesSingleLine(bool on);
    bool removesEmptyLines() const { return settings_.removesEmptyLines; }
    void setRemovesEmptyLines(bool on);
    bool stripsAllWhitespaces() const { return settings_.stripsAllWhitespaces; }
    void setStripsAllWhitespaces(bool on);
    bool stripsSurroundingWhitespaces() const { return settings_.stripsSurroundingWhitespaces; }
    void setStripsSurroundingWhitespaces(bool on);
    bool prependsText() const { return settings_.prependsText; }
    void setPrependsText(bool on);
    bool appendsText() const { return settings_.appendsText; }
    void setAppendsText(bool on);
    // The texts, UTF-8, with real tabs and line feeds. A change calls the handler only while
    // prepending (appending) is on.
    const std::string& prefix() const { return settings_.prefix; }
    void setPrefix(std::string prefix);
    const std::string& suffix() const { return settings_.suffix; }
    void setSuffix(std::string suffix);

    bool addsPrefix() const { return settings_.prependsText && !settings_.prefix.empty(); }
    bool addsSuffix() const { return settings_.appendsText && !settings_.suffix.empty(); }
    // The transformations that are on, plain text included; a prefix or suffix counts only when
    // it is added.
    int textTransformationCount() const;
    int transformationCount() const { return textTransformationCount(); }

    // Types that no written item carries: office applications' private data, which describes
    // the content as it was before the transformation.
    static const PasteboardTypeSet& typesToRemove();

    std::vector<PasteboardItem> pasteboardItemsTransformedFromItems(
        const std::vector<PasteboardContentsItemPairs>& items) const;
    PasteboardItem pasteboardItemTransformedFromItem(PasteboardContentsItemPairs item) const;
    // Runs the text steps that are on over `text`, in their order.
    void transformText(Tern::Text& text) const;
    // A copy of `item` with only its plain text types.
    static PasteboardItem stripTextFormats(const PasteboardItem& item);

    // When anything is on: switches every transformation off (the texts stay) and calls the change
    // handler once.
    void turnOffTransformations() override;

    // Makes the settings follow the user's settings from now on.
    void bindTransformValuesToUserDefaults(UserDefaults& defaults);

    // ContentsTransformer.
    bool hasTransformations() const override { return transformationCount() > 0; }
    std::vector<PasteboardItem> pasteboardItems(PasteboardContents& contents) override;
    void setChangeHandler(ChangeHandler handler) override { onChange_ = std::move(handler); }

  private:
    struct Settings {
        bool stripsTextFormats = false;
        bool makesUppercase = false;
        bool makesLowercase = false;
        bool capitalizesWords = false;
        bool makesSingleLine = false;
        bool removesEmptyLines = false;
        bool stripsAllWhitespaces = false;
        bool stripsSurroundingWhitespaces = false;
        bool prependsText = false;
        bool appendsText = false;
        std::string prefix;
        std::string suffix;
    };

    void setSwitch(bool& setting, bool on);
    void setCase(bool& setting, bool on);
    void changed() const;
    PasteboardItem pasteboardItemTransformedFromTextBasedItem(
        PasteboardContentsItemPairs item) const;

    PasteboardTypeSet typesToIgnore_;
    ChangeHandler onChange_;
    Settings settings_;

    // Kept by the history's transformer only; copies start unbound.
    std::vector<UserDefaultsBinding<bool>> switchBindings_;
    std::vector<UserDefaultsBinding<std::string>> textBindings_;
    std::vector<boost::signals2::scoped_connection> caseKeyConnections_;
};

}  // namespace Quillbox
