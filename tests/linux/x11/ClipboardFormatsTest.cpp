/*
 * Tests the display-free clipboard mapping. chooseTargets decides which offered X targets become
 * pasteboard types, and targetsForItems turns pasteboard items into offered targets with their
 * bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linux/x11/ClipboardFormats.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

// Renders each choice as "type <- target" in chooseTargets' order, so each case can spell its
// expectation as plain strings.
std::vector<std::string> chosenTypes(const std::vector<std::string>& targets) {
    std::vector<std::string> types;
    for (const TargetChoice& choice : chooseTargets(targets)) {
        types.push_back(choice.pasteboardType + " <- " + choice.target);
    }
    return types;
}

TEST(ClipboardFormatsTest, OneRasterImageIsKeptInThePlaceOfTheFirst) {
    // Cases: of bmp, xpixmap, jpeg and png only png survives, in bmp's slot ahead of html; jpeg
    // beats pbm and bmp; xpixmap keeps its own name when nothing better is offered; svg and gif
    // are both kept; of the meta and legacy text targets only UTF8_STRING is kept.
    const struct {
        std::vector<std::string> targets;
        std::vector<std::string> chosen;
    } cases[] = {
        {{"TARGETS", "image/bmp", "image/x-xpixmap", "text/html", "image/jpeg", "image/png"},
         {"public.png <- image/png", "public.html <- text/html"}},
        {{"image/x-portable-bitmap", "image/bmp", "image/jpeg"}, {"public.jpeg <- image/jpeg"}},
        {{"image/x-xpixmap", "image/x-portable-bitmap"}, {"image/x-xpixmap <- image/x-xpixmap"}},
        {{"image/svg+xml", "image/gif"},
         {"public.svg-image <- image/svg+xml", "com.compuserve.gif <- image/gif"}},
        {{"MULTIPLE", "TIMESTAMP", "COMPOUND_TEXT", "STRING", "UTF8_STRING", "SAVE_TARGETS"},
         {"public.utf8-plain-text <- UTF8_STRING"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosenTypes(c.targets), c.chosen);
    }
}

TEST(ClipboardFormatsTest, ItemsAreOfferedAsOneWithTheirURLsInOneList) {
    PasteboardItem first;
    first.setData("public.utf8-plain-text", byteArrayFromString("caf\xC3\xA9"));
    first.setData("public.file-url", byteArrayFromString("file:///a"));
    first.setData("com.example.private", byteArrayFromString("p"));
    PasteboardItem second;
    second.setData("public.url", byteArrayFromString("https://example.org/"));
    // Only the first item's plain text is offered, so this value must not appear.
    second.setData("public.utf8-plain-text", byteArrayFromString("ignored: the first item's"));
    std::vector<std::string> names;
    std::map<std::string, std::string> data;
    // Both items together yield one list of targets.
    for (const OfferedTarget& target : targetsForItems({first, second})) {
        names.push_back(target.name);
        data[target.name] = std::string(stringViewOf(*target.data));
    }
    // The private type is offered under its own name, and the plain text is offered under three
    // names.
    EXPECT_THAT(names, ElementsAre("text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                   "text/uri-list", "x-special/gnome-copied-files",
                                   "text/x-moz-url", "com.example.private"));
    EXPECT_EQ(data["UTF8_STRING"], "caf\xC3\xA9");
    // URLs of both items, file and web alike, each end in CRLF.
    EXPECT_EQ(data["text/uri-list"], "file:///a\r\nhttps://example.org/\r\n");
    // Only file URLs go into the GNOME list, after a "copy" line and with no trailing newline.
    EXPECT_EQ(data["x-special/gnome-copied-files"], "copy\nfile:///a") << "files only";
}

}  // namespace
}  // namespace Quillbox
