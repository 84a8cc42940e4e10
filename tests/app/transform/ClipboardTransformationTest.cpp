// The history's transformer and the clipboard: a change of the user's settings rewrites the
// clipboard at once (unless automatic transformation is stopped), and quitting leaves the
// clipping's own form on the clipboard without touching the settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/CaptureFixture.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "tern/richtext/RTFWriter.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using Transformer = PasteboardContentsTransformer;

class ClipboardTransformationTest : public CaptureFixture {
  protected:
    // Launches, copies one item holding RTF and plain text, lets capture settle, then clears the
    // observer so each test sees only its own calls. rtf is a member initialized before this body
    // runs, so it is ready here.
    ClipboardTransformationTest() {
        launch();
        copyFrom(101, {pasteboardItem({{PasteboardType::kRTF, rtf}, {kText, "Rich text"}})});
        settle();
        observer.calls.clear();
    }

    // Both helpers read the first clipboard item, and at() throws if the clipboard is empty;
    // clipboardText also expects that item to hold kText.
    std::vector<std::string> clipboardTypes() { return pasteboard.items().at(0).types(); }
    std::string clipboardText() {
        return std::string(stringViewOf(*pasteboard.items().at(0).data(kText)));
    }

    const std::string rtf =
        Tern::RTFWriter::write(Tern::AttributedString(u"Rich text", {{"bold", 1.0}}));
};

TEST_F(ClipboardTransformationTest, PlainTextModeRewritesTheClipboardAndQuittingRestoresIt) {
    // Each setting change rewrites the clipboard synchronously, with no run-loop time in between.
    defaults.setBool(true, Transformer::kStripTextFormats);
    EXPECT_THAT(clipboardTypes(), ElementsAre(kText));
    defaults.setBool(true, Transformer::kMakeUppercase);
    EXPECT_EQ(clipboardText(), "RICH TEXT");
    // A second of virtual time lets any copy detection run.
    runLoop.advance(1);
    EXPECT_TRUE(observer.calls.empty()) << "our rewrite is no copy";

    // Quitting puts back the clipping's RTF and text but leaves both settings on.
    quit();
    EXPECT_THAT(clipboardTypes(), ElementsAre(PasteboardType::kRTF, kText));
    EXPECT_EQ(clipboardText(), "Rich text");
    EXPECT_TRUE(defaults.boolForKey(Transformer::kStripTextFormats));
    EXPECT_TRUE(defaults.boolForKey(Transformer::kMakeUppercase));

    // The settings are still on at the next launch, and so are the transformations.
    launch();
    EXPECT_TRUE(controller->contentsTransformer()->stripsTextFormats());
    EXPECT_TRUE(controller->contentsTransformer()->makesUppercase());
}

TEST_F(ClipboardTransformationTest, SwitchingTheLastTransformationOffRestoresTheRichForm) {
    defaults.setBool(true, Transformer::kStripTextFormats);
    // With its only transformation switched off again, the clipboard gets the original types back.
    defaults.setBool(false, Transformer::kStripTextFormats);
    EXPECT_THAT(clipboardTypes(), ElementsAre(PasteboardType::kRTF, kText));
}

TEST_F(ClipboardTransformationTest, StoppedAutomaticTransformationLeavesTheClipboardAlone) {
    // While this is on, setting changes leave the clipboard as it is; switching it off applies the
    // pending plain-text setting at once.
    defaults.setBool(true, "StopAutomaticTransformationOnClipboard");
    defaults.setBool(true, Transformer::kStripTextFormats);
    EXPECT_THAT(clipboardTypes(), ElementsAre(PasteboardType::kRTF, kText));

    defaults.setBool(false, "StopAutomaticTransformationOnClipboard");
    EXPECT_THAT(clipboardTypes(), ElementsAre(kText));
}

TEST_F(ClipboardTransformationTest, ACopyWithTransformationsOnIsWrittenBackTransformed) {
    // Lowercasing is on before the copy, so capture itself writes the transformed form back to the
    // clipboard.
    defaults.setBool(true, Transformer::kMakeLowercase);
    copyText("NEW COPY");
    settle();
    EXPECT_EQ(clipboardText(), "new copy");
    EXPECT_EQ(storedTexts().front(), "NEW COPY") << "the history keeps the copy as it was";
}

}  // namespace
}  // namespace Quillbox::Testing
