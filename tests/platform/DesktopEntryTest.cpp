/*
 * Exercises DesktopEntry, which reads key=value files containing a [Desktop Entry] group, through
 * a fixture that writes each case into a temporary folder and reads it back. The tests cover value
 * unescaping and whitespace, lookup of locale-suffixed keys, and parse errors that embed the file
 * path and a line number. They also cover refusals of files that cannot be read, the mapping from
 * a path to a desktop file ID and a bundle identifier, and the choice of messages locale from
 * three variables. Every read passes an explicit locale, so no case depends on the process
 * environment.
 */
#include "platform/DesktopEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tern/Error.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using Quillbox::DesktopEntry;
using testing::HasSubstr;

// One temporary folder serves all the cases of a test; cases that reuse a file name overwrite the
// previous file before reading it.
class DesktopEntryTest : public testing::Test {
  protected:
    // Writes `text` to `name` in the temporary folder and returns its path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any reader opens the path; binary mode keeps the "\r\n" in case texts
        // untranslated.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The error that reading `path` throws; fails the test when it reads.
    Tern::Error errorReading(const std::string& path) {
        try {
            // The locale is irrelevant here because only the thrown error is inspected.
            DesktopEntry::read(path, "C");
            ADD_FAILURE() << path << " was read";
        } catch (const Tern::Error& error) {
            return error;
        }
        // Reached only after ADD_FAILURE has already failed the test; returning a default error
        // lets the caller's remaining checks run.
        return Tern::Error();
    }

    TernTest::TemporaryFolder folder;
};

// The standard keys of one entry; "-" where the key is to be empty.
struct Expected {
    std::string name;
    std::string genericName;
    std::string iconName;
    std::string exec;
    // Defaults to false, so cases that list only the four strings expect the key unset.
    bool noDisplay = false;
};

TEST_F(DesktopEntryTest, ReadsTheKeysOfTheDesktopEntryGroup) {
    const struct {
        const char* what;
        std::string text;
        std::string locale;
        Expected expected;
    } cases[] = {
        {"plain",
         "[Desktop Entry]\nType=Application\nName=Text Editor\nGenericName=Editor\n"
         "Icon=org.example.Editor\nExec=editor %U\n",
         "C",
         {"Text Editor", "Editor", "org.example.Editor", "editor %U"}},
        {"escapes",
         "[Desktop Entry]\nName=Two\\sWords\\tand\\nlines\\r\\\\ \\q\nExec=run \\\\ \\\"x\\\"\n",
         "C",
         {"Two Words\tand\nlines\r\\ \\q", "", "", "run \\ \\\"x\\\""}},
        {"spaces around the equals sign, carriage returns and a trailing backslash",
         "[Desktop Entry]\r\nName = Spaced \r\nIcon\t=\t/usr/share/icon.png\\\r\n",
         "C",
         {"Spaced", "", "/usr/share/icon.png\\", ""}},
        {"comments and blank lines",
         "# a comment before the group\n\n[Desktop Entry]\n# Name=Commented\n  # indented\n\n"
         "Name=Shown\n",
         "C",
         {"Shown", "", "", ""}},
        {"other groups before and after",
         "[Other]\nName=Before\nnot an entry at all\n[Desktop Entry]\nName=Main\n"
         "[Desktop Action new]\nName=After\nExec=after\n",
         "C",
         {"Main", "", "", ""}},
        {"the first of a repeated key",
         "[Desktop Entry]\nName=First\nName=Second\n",
         "C",
         {"First", "", "", ""}},
        {"no display",
         "[Desktop Entry]\nName=Hidden\nNoDisplay=true\n",
         "C",
         {"Hidden", "", "", "", true}},
        {"no display only when true",
         "[Desktop Entry]\nName=Shown\nNoDisplay=True\n",
         "C",
         {"Shown", "", "", "", false}},
        {"an empty value",
         "[Desktop Entry]\nName=\nGenericName=Generic\n",
         "C",
         {"", "Generic", "", ""}},
    };
    // Every assertion streams the case description, because the loop alone would not say which
    // file text failed.
    for (const auto& test : cases) {
        const DesktopEntry entry =
            DesktopEntry::read(write("entry.desktop", test.text), test.locale);
        // name() is the locale-aware Name, so "C" reads the plain key here.
        EXPECT_EQ(entry.name(), test.expected.name) << test.what;
        EXPECT_EQ(entry.genericName(), test.expected.genericName) << test.what;
        EXPECT_EQ(entry.iconName(), test.expected.iconName) << test.what;
        EXPECT_EQ(entry.exec(), test.expected.exec) << test.what;
        // Only the exact lowercase value "true" sets NoDisplay; "True" reads as false.
        EXPECT_EQ(entry.noDisplay(), test.expected.noDisplay) << test.what;
    }
}

TEST_F(DesktopEntryTest, LocalizedKeysMatchTheLocale) {
    const std::string path = write("localized.desktop",
                                   "[Desktop Entry]\n"
                                   "Name=Editor\n"
                                   "Name[de]=Bearbeiter\n"
                                   "Name[de_AT]=Bearbeiter (AT)\n"
                                   "Name[sr@latin]=Uredjivac\n"
                                   "Name[sr_RS@latin]=Uredjivac (RS)\n"
                                   "Name[fr_CA]=Editeur (CA)\n"
                                   "GenericName=Text\n");
    const struct {
        std::string locale;
        std::string name;
    } cases[] = {
        {"C", "Editor"},
        {"POSIX", "Editor"},
        {"", "Editor"},
        {"en_GB.UTF-8", "Editor"},
        {"de", "Bearbeiter"},
        {"de_DE.UTF-8", "Bearbeiter"},
        {"de_AT.UTF-8", "Bearbeiter (AT)"},
        {"de_AT", "Bearbeiter (AT)"},
        {"sr_RS.UTF-8@latin", "Uredjivac (RS)"},
        {"sr_ME@latin", "Uredjivac"},
        {"sr_RS", "Editor"},
        {"fr_FR.UTF-8", "Editor"},
        {"fr_CA", "Editeur (CA)"},
    };
    // The cases show the matching order: the encoding (".UTF-8") is ignored, and then
    // lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER and lang are tried before the plain key.
    // So "sr_ME@latin" falls back to Name[sr@latin], "sr_RS" without a modifier reaches neither
    // @latin key, and "fr_FR" does not match Name[fr_CA].
    for (const auto& test : cases) {
        const DesktopEntry entry = DesktopEntry::read(path, test.locale);
        EXPECT_EQ(entry.name(), test.name) << test.locale;
        EXPECT_EQ(entry.genericName(), "Text") << test.locale;
        // string() reads the unlocalized key whatever the locale, unlike name().
        EXPECT_EQ(entry.string("Name"), "Editor") << test.locale;
    }
}

TEST_F(DesktopEntryTest, AbsentKeysAreNothing) {
    const DesktopEntry entry = DesktopEntry::read(write("bare.desktop", "[Desktop Entry]\n"), "de");
    // Absent keys are nullopt from the lookup methods, while the convenience getter name() turns
    // the absence into an empty string.
    EXPECT_EQ(entry.localeString("Name"), std::nullopt);
    EXPECT_EQ(entry.string("Exec"), std::nullopt);
    EXPECT_EQ(entry.name(), "");
    EXPECT_FALSE(entry.hidden());
    // path() keeps the path exactly as it was passed to read().
    EXPECT_EQ(entry.path().string(), folder.file("bare.desktop"));
}

TEST_F(DesktopEntryTest, FilesThatAreNoDesktopEntryAreErrorsNamingTheFile) {
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"no group at all", "Name=Editor\n", "has no [Desktop Entry] group"},
        {"only other groups", "[Desktop Action new]\nName=New\n", "has no [Desktop Entry] group"},
        {"an empty file", "", "has no [Desktop Entry] group"},
        {"a line that is no entry", "[Desktop Entry]\nName=Editor\njust words\n",
         "not a key=value entry on line 3"},
        {"a key with a space", "[Desktop Entry]\nThe Name=Editor\n", "on line 2"},
        {"an empty key", "[Desktop Entry]\n=Editor\n", "on line 2"},
        {"an unclosed locale", "[Desktop Entry]\nName[de=Editor\n", "on line 2"},
        {"an unclosed group header", "[Desktop Entry\nName=Editor\n", "group header on line 1"},
        {"the group twice", "[Desktop Entry]\nName=A\n[Desktop Entry]\nName=B\n",
         "second [Desktop Entry] group on line 3"},
    };
    for (const auto& test : cases) {
        const std::string path = write("broken.desktop", test.text);
        const Tern::Error error = errorReading(path);
        EXPECT_THAT(error.message(), HasSubstr(test.message)) << test.what;
        EXPECT_THAT(error.message(), HasSubstr(path)) << test.what;
        // Malformed content is a Core error, unlike a missing file, which below is PathNotFound.
        EXPECT_EQ(error.code(), Tern::Error::Core) << test.what;
    }
}

TEST_F(DesktopEntryTest, FilesThatCannotBeReadAreErrorsNamingTheFile) {
    const std::string missing = folder.file("missing.desktop");
    Tern::Error error = errorReading(missing);
    EXPECT_THAT(error.message(), HasSubstr("\"" + missing + "\" does not exist"));
    EXPECT_EQ(error.code(), Tern::Error::PathNotFound);

    // A directory with a .desktop name must be refused as not a file rather than being reported as
    // missing.
    fs::create_directory(folder.file("folder.desktop"));
    error = errorReading(folder.file("folder.desktop"));
    EXPECT_THAT(error.message(), HasSubstr("folder.desktop\" is not a file"));

    // The comment line alone is kMaxFileSize bytes, so the file is larger than the limit while
    // still parsing as a valid entry; the refusal must therefore come from its size.
    const std::string large =
        write("large.desktop", "[Desktop Entry]\nName=Large\n#" +
                                   std::string(DesktopEntry::kMaxFileSize, 'x') + "\n");
    EXPECT_THAT(errorReading(large).message(), HasSubstr("large.desktop\" is too large"));
}

// The ID is the path below the nearest enclosing "applications" folder, after "." and ".." are
// resolved, with subfolders joined by '-'. Without such a folder it is just the file name, and
// "applications.desktop" is a file, not that folder. The bundle identifier drops a ".desktop"
// suffix only when a stem is left, so ".desktop" stays whole.
TEST(DesktopEntryIdentityTest, DesktopFileIDsFollowTheApplicationsFolder) {
    const struct {
        std::string path;
        std::string desktopFileID;
        std::string bundleIdentifier;
    } cases[] = {
        {"/usr/share/applications/org.gnome.TextEditor.desktop", "org.gnome.TextEditor.desktop",
         "org.gnome.TextEditor"},
        {"/usr/share/applications/kde/org.kde.Kate.desktop", "kde-org.kde.Kate.desktop",
         "kde-org.kde.Kate"},
        {"/home/me/.local/share/applications/a/b/c.desktop", "a-b-c.desktop", "a-b-c"},
        {"/home/me/applications/x/.local/share/applications/near.desktop", "near.desktop", "near"},
        {"/usr/share/applications/../applications/./editor.desktop", "editor.desktop", "editor"},
        {"/home/me/Downloads/tool.desktop", "tool.desktop", "tool"},
        {"tool.desktop", "tool.desktop", "tool"},
        {"applications/sub/tool.desktop", "sub-tool.desktop", "sub-tool"},
        {"/opt/tool/launcher", "launcher", "launcher"},
        {"/opt/tool/.desktop", ".desktop", ".desktop"},
        {"/usr/share/applications.desktop", "applications.desktop", "applications"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DesktopEntry::desktopFileID(test.path), test.desktopFileID) << test.path;
        EXPECT_EQ(DesktopEntry::bundleIdentifier(test.path), test.bundleIdentifier) << test.path;
    }
}

// The first variable that is both non-null and non-empty wins, in the order LC_ALL, LC_MESSAGES,
// LANG; when none qualifies the result is "C".
TEST(DesktopEntryIdentityTest, TheMessagesLocaleComesFromTheFirstSetVariable) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::string locale;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR", "en_GB", "de_DE.UTF-8"},
        {"", "fr_FR", "en_GB", "fr_FR"},
        {nullptr, nullptr, "en_GB", "en_GB"},
        {nullptr, "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DesktopEntry::messagesLocaleFor(test.lcAll, test.lcMessages, test.lang),
                  test.locale);
    }
}

}  // namespace
