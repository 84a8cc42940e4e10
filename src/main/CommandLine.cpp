/*
 * Turns the words after `quillbox` into a JSON request, checking each command's options against a
 * table. Each table entry gives the command's usage, its flags and valued options with the request
 * keys they set, whether it takes the shared list options, and how many positional arguments it
 * wants. parseCommandLine walks the arguments once, putting list options in a nested "selection"
 * object and other options at the top level, then checks the positional count. "defaults" has a
 * different shape and bypasses the table through parseDefaults. Help returns as soon as it is
 * seen, and every error returns a ParsedCommand carrying the usage and the problem.
 */
#include "main/CommandLine.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

#include "app/command/DefaultsValue.h"

namespace Quillbox {
namespace {

// Appended, after a blank line, to the usage of each command whose syntax has selection set.
constexpr char kSelectionHelp[] =
    "CLIPPING is a row of the list that `quillbox list` shows with the same list options\n"
    "(counted from 0), or a clipping's uri (which stays valid while rows shift).\n"
    "\n"
    "List options:\n"
    "  --list NAME       the clippings of the user list NAME\n"
    "  --unstarred       the clippings in no list\n"
    "  --shortcuts       the clippings that have a shortcut\n"
    "  --search TEXT     whose name or text contains TEXT (ignoring case and accents)\n"
    "  --app BUNDLE-ID   copied from that application\n"
    "  --kind KIND       of that kind: text, image, file, link or other\n";

// None rejects any positional, One wants exactly one, OptionalOne zero or one (stored only when
// given), OneOrMore at least one and Any zero or more (both stored as an array).
enum class Positional { None, One, OneOrMore, Any, OptionalOne };

// flags maps an option's spelling to a request key set to true, and values maps a spelling to a
// key that receives the string. With selection set, the list options are accepted without being
// listed here. positionalKey names the request member that receives the positionals.
struct CommandSyntax {
    const char* usage;
    bool selection = false;
    // star: --list names the list to file into, not the rows to count.
    bool listIsTarget = false;
    std::map<std::string, std::string> flags{};
    std::map<std::string, std::string> values{};
    Positional positional = Positional::None;
    const char* positionalKey = "";
};

// Built once on first use as a function-local static; keys are the command words, and a command
// missing here is an unknown command.
const std::map<std::string, CommandSyntax>& commandSyntaxes() {
    static const std::map<std::string, CommandSyntax> syntaxes = {
        {"list",
         {.usage =
              "Usage: quillbox list [--list NAME | --unstarred | --shortcuts] [--search TEXT]\n"
              "                     [--app BUNDLE-ID] [--kind KIND] [--limit N] [--json]\n"
              "\n"
              "Prints the clippings of a list in its sort order: one line each with its\n"
              "index, kind and the first line of its name or text, or with --json one JSON\n"
              "array. Without a list option, the whole history.\n"
              "  --limit N   at most N clippings\n",
          .selection = true,
          .flags = {{"--json", "json"}},
          .values = {{"--limit", "limit"}}}},
        {"show",
         {.usage = "Usage: quillbox show CLIPPING [list options] [--json]\n\n"
                   "Prints one clipping with its items, their types and sizes.\n",
          .selection = true,
          .flags = {{"--json", "json"}},
          .positional = Positional::One,
          .positionalKey = "clipping"}},
        {"copy",
         {.usage = "Usage: quillbox copy CLIPPING [list options] [--plain]\n\n"
                   "Puts the clipping on the clipboard as a paste does (through the text\n"
                   "transformations that are on) and records its use. Needs Quillbox running.\n"
                   "  --plain   as plain text\n",
          .selection = true,
          .flags = {{"--plain", "plain"}},
          .positional = Positional::One,
          .positionalKey = "clipping"}},
        {"add",
         {.usage =
              "Usage: quillbox add [--type TYPE] [--name NAME] [-0] [TEXT...]\n\n"
              "Records the TEXTs (joined by spaces), or else standard input, as a new\n"
              "clipping, as if it had been copied.\n"
              "  --type TYPE   its type (public.utf8-plain-text by default)\n"
              "  --name NAME   its name\n"
              "  -0, --null    one clipping for each NUL-terminated record of standard input\n",
          .flags = {{"-0", "separated"}, {"--null", "separated"}},
          .values = {{"--type", "type"}, {"--name", "name"}},
          .positional = Positional::Any,
          .positionalKey = "texts"}},
        {"delete",
         {.usage = "Usage: quillbox delete CLIPPING... [list options]\n\nDeletes the clippings.\n",
          .selection = true,
          .positional = Positional::OneOrMore,
          .positionalKey = "clippings"}},
        {"star",
         {.usage = "Usage: quillbox star CLIPPING [--list NAME] [list options]\n\n"
                   "Files the clipping in the user list NAME, or in the default list.\n"
                   "(Here --list names the list to file into; CLIPPING counts in the history.)\n",
          .selection = true,
          .listIsTarget = true,
          .positional = Positional::One,
          .positionalKey = "clipping"}},
        {"unstar",
         {.usage = "Usage: quillbox unstar CLIPPING [list options]\n\n"
                   "Takes the clipping out of its list.\n",
          .selection = true,
          .positional = Positional::One,
          .positionalKey = "clipping"}},
        {"lists",
         {.usage = "Usage: quillbox lists [--json]\n\n"
                   "Prints the user lists with the number of clippings in each.\n",
          .flags = {{"--json", "json"}}}},
        {"count",
         {.usage = "Usage: quillbox count [list options]\n\n"
                   "Prints the number of clippings in the list.\n",
          .selection = true}},
        {"status",
         {.usage = "Usage: quillbox status\n\n"
                   "Says whether Quillbox runs, where the history is and how many clippings it "
                   "holds.\n"}},
        {"quit", {.usage = "Usage: quillbox quit\n\nEnds the running Quillbox.\n"}},
        // The backup commands' arguments; the backup library answers them.
        {"export",
         {.usage = "Usage: quillbox export [FILE]\n\n"
                   "Writes the whole history as JSON Lines to FILE or standard output.\n",
          .positional = Positional::OptionalOne,
          .positionalKey = "file"}},
        {"import",
         {.usage = "Usage: quillbox import FILE\n\nAdds the history written by export.\n",
          .positional = Positional::One,
          .positionalKey = "file"}},
    };
    return syntaxes;
}

// Usage for "defaults", whose action word and argument counts are checked by parseDefaults rather
// than by the table.
constexpr char kDefaultsUsage[] =
    "Usage: quillbox defaults read [KEY]\n"
    "       quillbox defaults write KEY -bool|-int|-float|-string|-json VALUE\n"
    "       quillbox defaults delete KEY\n"
    "\n"
    "Reads, writes or deletes Quillbox's settings (through the running Quillbox when there is\n"
    "one). Values are printed as JSON. Writes are raw: what a setting governs follows at its\n"
    "next use (a lower history limit at the next copy).\n";

ParsedCommand usageError(std::string usage, std::string problem) {
    ParsedCommand parsed;
    parsed.outcome = ParsedCommand::Outcome::UsageError;
    parsed.usage = std::move(usage);
    parsed.problem = std::move(problem);
    return parsed;
}

// Maps a --kind word to the number stored in selection["kind"]; any other word gives none, which
// parseCommandLine reports as an unknown kind.
std::optional<std::uint32_t> kindNumber(const std::string& kind) {
    static const std::map<std::string, std::uint32_t> kinds = {
        {"text", 1}, {"image", 2}, {"file", 3}, {"link", 4}, {"other", 255}};
    const auto found = kinds.find(kind);
    return found == kinds.end() ? std::nullopt : std::optional(found->second);
}

// Accepts only a whole decimal number that fills the text: "12" gives 12, while "12x", "-3", "+3",
// " 3", an empty text or a value too large for size_t give none. It checks --limit and spots
// negative numbers among add's arguments.
std::optional<std::size_t> count(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// arguments[0] is "defaults" and arguments[1] the action. read takes an optional key (two or three
// words), delete exactly one key (three words), and write KEY TYPE VALUE (five words). Help is
// recognized only as the action word.
ParsedCommand parseDefaults(const std::vector<std::string>& arguments) {
    ParsedCommand parsed;
    parsed.usage = kDefaultsUsage;
    auto& request = parsed.request;
    request["command"] = "defaults";
    if (arguments.size() >= 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        parsed.outcome = ParsedCommand::Outcome::Help;
        return parsed;
    }
    const std::string action = arguments.size() >= 2 ? arguments[1] : "";
    request["action"] = action;
    if (action == "read" && arguments.size() <= 3) {
        if (arguments.size() == 3) {
            request["key"] = arguments[2];
        }
        return parsed;
    }
    if (action == "delete" && arguments.size() == 3) {
        request["key"] = arguments[2];
        return parsed;
    }
    if (action == "write" && arguments.size() == 5) {
        // The type and the value are checked here, so a bad value is a usage error before any
        // instance is contacted. The request still carries the value as the original text together
        // with its type.
        if (!isDefaultsValueType(arguments[3])) {
            return usageError(kDefaultsUsage, "unknown value type " + arguments[3]);
        }
        if (!defaultsValue(arguments[3], arguments[4])) {
            // substr(1) drops the type's leading dash, so a bad "-bool" value reads "\"x\" is not
            // a bool".
            return usageError(kDefaultsUsage,
                              "\"" + arguments[4] + "\" is not a " + arguments[3].substr(1));
        }
        request["key"] = arguments[2];
        request["valueType"] = arguments[3];
        request["value"] = arguments[4];
        return parsed;
    }
    // Any other action, or a known action with the wrong number of words (such as "defaults read a
    // b"), ends here.
    return usageError(kDefaultsUsage, action.empty() ? "missing action" : "wrong arguments");
}

}  // namespace

std::string programUsage() {
    return "Usage: quillbox [--version] [--help]\n"
           "       quillbox COMMAND [ARGUMENTS]\n"
           "\n"
           "Quillbox records everything you copy into a history that you can search, file in\n"
           "lists and paste from. Started without arguments, it runs the application.\n"
           "\n"
           "Commands:\n"
           "  list      print the clippings of a list\n"
           "  show      print one clipping with its items\n"
           "  copy      put a clipping on the clipboard\n"
           "  add       record a new clipping\n"
           "  delete    delete clippings\n"
           "  star      file a clipping in a list\n"
           "  unstar    take a clipping out of its list\n"
           "  lists     print the user lists\n"
           "  count     print the number of clippings\n"
           "  status    say whether Quillbox runs, and the history's size\n"
           "  export    write the history as JSON Lines\n"
           "  import    add a history written by export\n"
           "  defaults  read and write the settings\n"
           "  quit      end the running Quillbox\n"
           "\n"
           "`quillbox COMMAND --help` describes a command. Exit status: 0 done, 1 usage error,\n"
           "2 failure.\n"
           "\n"
           "Options:\n"
           "  --version   print the version and exit\n"
           "  --help      print this help and exit\n";
}

ParsedCommand parseCommandLine(const std::vector<std::string>& arguments) {
    // Without arguments the name is empty and is reported as unknown command "".
    const std::string name = arguments.empty() ? std::string() : arguments[0];
    if (name == "defaults") {
        return parseDefaults(arguments);
    }
    const auto found = commandSyntaxes().find(name);
    if (found == commandSyntaxes().end()) {
        return usageError(programUsage(), "unknown command \"" + name + "\"");
    }
    const CommandSyntax& syntax = found->second;
    ParsedCommand parsed;
    parsed.usage = syntax.usage;
    if (syntax.selection) {
        parsed.usage += "\n";
        parsed.usage += kSelectionHelp;
    }
    Json& request = parsed.request;
    request["command"] = name;
    Json selection = Json::object();
    std::vector<std::string> positionals;
    // Counts --list (when it selects rows), --unstarred and --shortcuts. Repeating the same one
    // also counts, so "--unstarred --unstarred" is rejected after the loop.
    int memberships = 0;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // Words that do not start with '-', a lone "-", and every word after "--" are positionals.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positionals.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            parsed.outcome = ParsedCommand::Outcome::Help;
            return parsed;
        }
        // Only long options split at their first '=', so "--name=a=b" gives the value "a=b", while
        // "-0=x" stays whole and is reported as an unknown option.
        std::optional<std::string> attached;
        if (auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument.resize(equals);
        }
        const bool takesValue =
            syntax.values.count(argument) != 0 ||
            (syntax.selection && (argument == "--list" || argument == "--search" ||
                                  argument == "--app" || argument == "--kind"));
        const bool isFlag =
            syntax.flags.count(argument) != 0 ||
            (syntax.selection && (argument == "--unstarred" || argument == "--shortcuts"));
        if (!takesValue && !isFlag) {
            // A negative number or a lone "-" is a text or a row, not an option.
            if (name == "add" && (argument == "-" || count(argument.substr(1)))) {
                positionals.push_back(arguments[i]);
                continue;
            }
            return usageError(parsed.usage, "unknown option " + argument);
        }
        if (isFlag) {
            // A flag given with '=' is an error, such as "--json=1".
            if (attached) {
                return usageError(parsed.usage, argument + " takes no value");
            }
            if (argument == "--unstarred" || argument == "--shortcuts") {
                // The membership becomes "unstarred" or "shortcuts", the option without its
                // dashes.
                selection["membership"] = argument.substr(2);
                ++memberships;
            } else {
                request[syntax.flags.at(argument)] = true;
            }
            continue;
        }
        // A valued option with no '=' takes the next word whatever it is, so "--search -x"
        // searches for "-x". A repeated option overwrites the earlier value.
        if (!attached && i + 1 >= arguments.size()) {
            return usageError(parsed.usage, argument + " needs a value");
        }
        const std::string value = attached ? *attached : arguments[++i];
        // For star, --list names the target list at the top of the request and does not count as a
        // membership, so "star 3 --list Work --unstarred" passes the check.
        if (argument == "--list" && syntax.listIsTarget) {
            request["list"] = value;
        } else if (argument == "--list") {
            selection["membership"] = "list";
            selection["list"] = value;
            ++memberships;
        } else if (argument == "--search") {
            selection["search"] = value;
        } else if (argument == "--app") {
            selection["application"] = value;
        } else if (argument == "--kind") {
            const auto kind = kindNumber(value);
            if (!kind) {
                return usageError(parsed.usage, "unknown kind \"" + value +
                                                    "\" (text, image, file, link or other)");
            }
            selection["kind"] = *kind;
        } else if (argument == "--limit") {
            const auto limit = count(value);
            if (!limit) {
                return usageError(parsed.usage,
                                  "--limit needs a whole number, not \"" + value + "\"");
            }
            request["limit"] = *limit;
        } else {
            request[syntax.values.at(argument)] = value;
        }
    }
    if (memberships > 1) {
        return usageError(parsed.usage, "choose one of --list, --unstarred and --shortcuts");
    }
    // The selection member is sent only when some list option was given.
    if (!selection.empty()) {
        request["selection"] = selection;
    }
    const std::size_t given = positionals.size();
    switch (syntax.positional) {
        case Positional::None:
            if (given != 0) {
                // Only the first unexpected argument is named in the error.
                return usageError(parsed.usage, "unexpected argument \"" + positionals[0] + "\"");
            }
            break;
        case Positional::One:
        case Positional::OptionalOne:
            if (given > 1 || (given == 0 && syntax.positional == Positional::One)) {
                return usageError(parsed.usage,
                                  given == 0 ? "missing argument" : "too many arguments");
            }
            if (given == 1) {
                // OptionalOne with nothing given leaves the key out of the request entirely.
                request[syntax.positionalKey] = positionals[0];
            }
            break;
        case Positional::OneOrMore:
            if (given == 0) {
                return usageError(parsed.usage, "missing argument");
            }
            // Stored as a JSON array of strings in the order given.
            request[syntax.positionalKey] = positionals;
            break;
        case Positional::Any:
            request[syntax.positionalKey] = positionals;
            break;
    }
    if (name == "add") {
        // add reads standard input only when it has no texts, and -0 (stored as "separated")
        // applies only to standard input, so the two together are rejected.
        parsed.readsStandardInput = positionals.empty();
        if (!positionals.empty() && request.value("separated", false)) {
            return usageError(parsed.usage, "-0 reads standard input; give no TEXT with it");
        }
    }
    return parsed;
}

}  // namespace Quillbox
