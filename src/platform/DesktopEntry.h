// DesktopEntry: what a desktop entry file (".desktop", the XDG Desktop Entry format) says about an
// application: the names the user sees, its icon's name, its command line and whether menus show
// it. On Linux the user picks an application by its desktop entry, the way other systems pick an
// application bundle.
//
// Only the "[Desktop Entry]" group is read; other groups (desktop actions and the like) are
// skipped whatever they hold. Inside it, blank lines and lines starting with "#" are comments and
// every other line must be "Key=Value" or "Key[locale]=Value", with spaces around "=" ignored; when
// a key is given twice, the first one counts. In string values the escapes \s, \n, \t, \r and
// the doubled backslash are replaced; an unknown escape is kept as written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Quillbox {

class DesktopEntry {
  public:
    // Files larger than this are refused unread: no desktop entry comes near it, and the user may
    // pick any file.
    static constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

    // Reads the file at `path`. Localized keys ("Name[de]") are matched against `locale`, a
    // POSIX locale name such as "de_DE.UTF-8@euro" (see messagesLocale). Throws Tern::Error,
    // its message naming the file, when the file cannot be read (code PathNotFound when it does
    // not exist), is not a regular file, is too large, or is not a desktop entry: no
    // "[Desktop Entry]" group, that group given twice, or a line in it that is not an entry.
    static DesktopEntry read(const std::filesystem::path& path,
                             const std::string& locale = messagesLocale());
    // The same for text already in memory; `path` is only used for messages and path().
    static DesktopEntry parse(std::string_view text, const std::filesystem::path& path,
                              const std::string& locale);

    // The locale that messages are shown in, from the values of LC_ALL, LC_MESSAGES and LANG (any
    // may be null): the first that is set and not empty, else "C".
    static std::string messagesLocaleFor(const char* lcAll, const char* lcMessages,
                                         const char* lang);
    // messagesLocaleFor with this process's environment.
    static std::string messagesLocale();

    // The desktop-file ID of the entry at `path`, by the XDG rule: its path relative to the nearest
    // enclosing folder named "applications", with each "/" replaced by "-"
    // ("/usr/share/applications/kde/org.kde.Kate.desktop" is "kde-org.kde.Kate.desktop"); for a
    // file in no such folder, its file name. The ID keeps the ".desktop" ending.
    static std::string desktopFileID(const std::filesystem::path& path);
    // The form in which this program stores an application's identity (its bundle identifier, see
    // RunningApplication): the desktop-file ID without its ".desktop" ending, so
    // "org.gnome.TextEditor" for ".../applications/org.gnome.TextEditor.desktop". An ID without
    // that ending is kept whole.
    static std::string bundleIdentifier(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }

    // The value of `key` in the best match for the locale ("Name[de_DE]", then "Name[de]", then
    // "Name"), escapes replaced; nothing when no form of the key is present.
    std::optional<std::string> localeString(const std::string& key) const;
    // The value of `key` itself, ignoring localized forms, escapes replaced.
    std::optional<std::string> string(const std::string& key) const;
    // True only for the value "true".
    bool boolean(const std::string& key) const;

    // The standard keys; empty when absent.
    std::string type() const { return string("Type").value_or(""); }
    std::string name() const { return localeString("Name").value_or(""); }
    std::string genericName() const { return localeString("GenericName").value_or(""); }
    // A name to look up in the icon theme, or an absolute path of an image.
    std::string iconName() const { return localeString("Icon").value_or(""); }
    // The command line, still with its quoting and field codes (%f, %U, ...).
    std::string exec() const { return string("Exec").value_or(""); }
    bool noDisplay() const { return boolean("NoDisplay"); }
    bool hidden() const { return boolean("Hidden"); }

  private:
    DesktopEntry(std::filesystem::path path, std::string locale)
        : path_(std::move(path)), locale_(std::move(locale)) {}

    std::filesystem::path path_;
    std::string locale_;
    // Keys as written, localized ones with their "[locale]"; values with their escapes.
    std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace Quillbox
