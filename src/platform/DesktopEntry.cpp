/*
 * Reads a desktop entry file into a map of keys to raw values and answers unescaped,
 * locale-matched lookups from it. read() checks the path's existence, type and size, loads the
 * file whole and hands the text to parse(), which walks it line by line, keeps only main-group
 * entries and throws on malformed lines. Values are unescaped only when looked up; localeString
 * tries suffixes derived from the entry's locale before the plain key. Static helpers derive the
 * messages locale from the environment and the file ID and bundle identifier from a path.
 */
#include "platform/DesktopEntry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "tern/Error.h"

namespace Quillbox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMainGroup = "Desktop Entry";
constexpr std::string_view kDesktopSuffix = ".desktop";

std::string_view trimmed(std::string_view text) {
    // Newlines never reach here since parse splits on them; stripping '\r' makes CRLF files parse
    // like LF ones.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "Key" or "Key[locale]", with at least one character in each part.
bool isValidKey(std::string_view key) {
    // Without '[', find answers npos and the whole key is the plain part. "Name[de]" passes;
    // "Name[]" fails as its locale part "]" has one character; "Name[a]b" fails the last-character
    // test; "Name[a[b]" fails because the first bracket in the locale part is not its last
    // character.
    const std::size_t bracket = key.find('[');
    const std::string_view plain = key.substr(0, bracket);
    if (plain.empty() || !std::all_of(plain.begin(), plain.end(), isKeyCharacter)) {
        return false;
    }
    if (bracket == std::string_view::npos) {
        return true;
    }
    const std::string_view locale = key.substr(bracket + 1);
    return locale.size() >= 2 && locale.back() == ']' &&
           locale.find_first_of("[]") == locale.size() - 1;
}

std::string unescaped(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash ending the value has nothing to escape and is copied as is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[i + 1]) {
            case 's':
                result += ' ';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case '\\':
                result += '\\';
                break;
            default:
                // Not ours to interpret (Exec and list values give "\;" and others meanings of
                // their own): left as written.
                result += value[i];
                result += value[i + 1];
                break;
        }
        ++i;
    }
    return result;
}

// The localized keys to try for `locale`, best first, by the XDG matching rule: for
// lang_COUNTRY.ENCODING@MODIFIER that is lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang;
// the encoding never takes part.
std::vector<std::string> localeSuffixes(const std::string& locale) {
    // These locales, and one with an empty language part, give no suffixes, so only the plain key
    // is tried. Example: "sr_RS.UTF-8@latin" gives "sr_RS@latin", "sr_RS", "sr@latin", "sr".
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return {};
    }
    std::string rest = locale;
    std::string modifier;
    if (const std::size_t at = rest.find('@'); at != std::string::npos) {
        modifier = rest.substr(at + 1);
        rest.erase(at);
    }
    if (const std::size_t dot = rest.find('.'); dot != std::string::npos) {
        rest.erase(dot);
    }
    std::string lang = rest;
    std::string country;
    if (const std::size_t underscore = rest.find('_'); underscore != std::string::npos) {
        lang = rest.substr(0, underscore);
        country = rest.substr(underscore + 1);
    }
    if (lang.empty()) {
        return {};
    }
    std::vector<std::string> suffixes;
    if (!country.empty() && !modifier.empty()) {
        suffixes.push_back(lang + "_" + country + "@" + modifier);
    }
    if (!country.empty()) {
        suffixes.push_back(lang + "_" + country);
    }
    if (!modifier.empty()) {
        suffixes.push_back(lang + "@" + modifier);
    }
    suffixes.push_back(lang);
    return suffixes;
}

Tern::Error errorAbout(const fs::path& path, const std::string& problem,
                       std::int64_t code = Tern::Error::Core) {
    return Tern::Error("the desktop entry \"" + path.string() + "\" " + problem, code);
}

}  // namespace

DesktopEntry DesktopEntry::read(const fs::path& path, const std::string& locale) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error code because fs::status reports a missing path both as not_found and
    // as an error; other errors mean the path could not be examined.
    if (status.type() == fs::file_type::not_found) {
        throw errorAbout(path, "does not exist", Tern::Error::PathNotFound);
    }
    if (error) {
        throw errorAbout(path, "cannot be read: " + error.message());
    }
    if (!fs::is_regular_file(status)) {
        throw errorAbout(path, "is not a file");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    // When the size cannot be read, the check is skipped and reading goes on.
    if (!error && size > kMaxFileSize) {
        throw errorAbout(path, "is too large (" + std::to_string(size) + " bytes)");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw errorAbout(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        throw errorAbout(path, "cannot be read");
    }
    return parse(text.str(), path, locale);
}

DesktopEntry DesktopEntry::parse(std::string_view text, const fs::path& path,
                                 const std::string& locale) {
    DesktopEntry entry(path, locale);
    bool inMainGroup = false;
    bool sawMainGroup = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // When no newline is left, the rest of the text is the last line, and the prefix removal
        // empties the text so the loop ends.
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counts every line, comments and other groups included, so messages name the line as
        // numbered in the file.
        ++lineNumber;

        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Rejects "[" and "[]" and a header without its closing bracket; the line is already
            // trimmed, so trailing spaces do not matter.
            if (line.back() != ']' || line.size() < 3) {
                throw errorAbout(
                    path, "has a malformed group header on line " + std::to_string(lineNumber));
            }
            inMainGroup = line.substr(1, line.size() - 2) == kMainGroup;
            if (inMainGroup && sawMainGroup) {
                throw errorAbout(path, "has a second [Desktop Entry] group on line " +
                                           std::to_string(lineNumber));
            }
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view key =
            trimmed(equals == std::string_view::npos ? line : line.substr(0, equals));
        if (equals == std::string_view::npos || !isValidKey(key)) {
            throw errorAbout(path, "has a line that is not a key=value entry on line " +
                                       std::to_string(lineNumber));
        }
        // try_emplace leaves an existing key untouched, so the first of two equal keys wins; the
        // value is stored trimmed but still escaped.
        entry.entries_.try_emplace(std::string(key), trimmed(line.substr(equals + 1)));
    }
    if (!sawMainGroup) {
        throw errorAbout(path, "has no [Desktop Entry] group");
    }
    return entry;
}

std::string DesktopEntry::messagesLocaleFor(const char* lcAll, const char* lcMessages,
                                            const char* lang) {
    // An empty value counts as unset: LC_ALL="" with LANG="de_DE.UTF-8" gives "de_DE.UTF-8".
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

std::string DesktopEntry::messagesLocale() {
    return messagesLocaleFor(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                             std::getenv("LANG"));
}

std::string DesktopEntry::desktopFileID(const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    std::vector<std::string> below;
    // Walks up from the file collecting names until a folder named "applications"; the non-empty
    // check keeps the file itself from counting as that folder. "x/applications/a/b.desktop"
    // collects "b.desktop", "a" and joins them reversed as "a-b.desktop". The walk stops when no
    // relative part is left.
    for (fs::path folder = normal; folder.has_relative_path(); folder = folder.parent_path()) {
        if (!below.empty() && folder.filename() == "applications") {
            std::string id;
            for (auto part = below.rbegin(); part != below.rend(); ++part) {
                id += (id.empty() ? "" : "-") + *part;
            }
            return id;
        }
        below.push_back(folder.filename().string());
    }
    return normal.filename().string();
}

std::string DesktopEntry::bundleIdentifier(const fs::path& path) {
    std::string id = desktopFileID(path);
    // The size test keeps an ID that is just ".desktop" whole instead of emptying it.
    if (id.size() > kDesktopSuffix.size() && id.ends_with(kDesktopSuffix)) {
        id.resize(id.size() - kDesktopSuffix.size());
    }
    return id;
}

std::optional<std::string> DesktopEntry::localeString(const std::string& key) const {
    // For "C" the suffix list is empty and the plain key is looked up at once.
    for (const std::string& suffix : localeSuffixes(locale_)) {
        if (auto found = entries_.find(key + "[" + suffix + "]"); found != entries_.end()) {
            return unescaped(found->second);
        }
    }
    return string(key);
}

std::optional<std::string> DesktopEntry::string(const std::string& key) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    return unescaped(found->second);
}

bool DesktopEntry::boolean(const std::string& key) const {
    auto found = entries_.find(key);
    // Compares the raw stored value, so "True" or "1" count as false.
    return found != entries_.end() && found->second == "true";
}

}  // namespace Quillbox
