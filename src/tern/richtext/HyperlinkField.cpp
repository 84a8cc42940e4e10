/*
 * Reads and writes the instruction text of an RTF HYPERLINK field. hyperlinkTarget splits the
 * instruction into quoted and bare arguments and requires the first to be the bare field name, in
 * any letter case. It then takes the first non-switch argument as the target and the argument
 * after \l as the anchor, and joins them with "#". hyperlinkInstruction goes the other way: it
 * writes the target as one quoted argument, with quotation marks percent-encoded so splitArguments
 * reads it back whole.
 */
#include "tern/richtext/HyperlinkField.h"

#include <cctype>
#include <vector>

namespace Tern {

namespace {

constexpr std::string_view kFieldName = "HYPERLINK";

struct Argument {
    std::string_view text;
    bool quoted = false;
};

// Spaces separate arguments. A quoted one runs to the next quotation mark, or to the end when
// unclosed. A bare one stops at a space or a quotation mark, so `a"b"` yields bare "a" then quoted
// "b". Example: `HYPERLINK "x y" \l z` gives HYPERLINK, quoted "x y", \l and z.
std::vector<Argument> splitArguments(std::string_view instruction) {
    std::vector<Argument> arguments;
    std::size_t position = 0;
    while (position < instruction.size()) {
        if (instruction[position] == ' ') {
            ++position;
        } else if (instruction[position] == '"') {
            const std::size_t end = instruction.find('"', position + 1);
            const std::size_t stop = end == std::string_view::npos ? instruction.size() : end;
            arguments.push_back({instruction.substr(position + 1, stop - position - 1), true});
            // Skips the closing quotation mark. When it was missing, stop is the size, so position
            // passes the end and the loop stops.
            position = stop + 1;
        } else {
            const std::size_t end = instruction.find_first_of(" \"", position);
            const std::size_t stop = end == std::string_view::npos ? instruction.size() : end;
            arguments.push_back({instruction.substr(position, stop - position), false});
            position = stop;
        }
    }
    return arguments;
}

// Only `text` is upper-cased, so `name` must already be in capitals, as kFieldName is.
bool equalsIgnoringCase(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (std::toupper(static_cast<unsigned char>(text[index])) != name[index]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> hyperlinkTarget(std::string_view instruction) {
    const std::vector<Argument> arguments = splitArguments(instruction);
    if (arguments.empty() || arguments.front().quoted ||
        !equalsIgnoringCase(arguments.front().text, kFieldName)) {
        return std::nullopt;
    }
    std::string_view target;
    std::string_view anchor;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const Argument& argument = arguments[index];
        // Only a bare two-character word starting with a backslash is a switch; a quoted "\l" is
        // taken as a target.
        const bool isSwitch =
            !argument.quoted && argument.text.size() == 2 && argument.text.front() == '\\';
        if (!isSwitch) {
            // Later non-switch arguments are ignored once a target is set.
            if (target.empty()) {
                target = argument.text;
            }
            continue;
        }
        const char name =
            static_cast<char>(std::tolower(static_cast<unsigned char>(argument.text[1])));
        // \l names an anchor, \o a tip and \t a frame; the other switches take no argument.
        if ((name == 'l' || name == 'o' || name == 't') && index + 1 < arguments.size()) {
            ++index;
            if (name == 'l') {
                anchor = arguments[index].text;
            }
        }
    }
    // An anchor alone still makes a link: `HYPERLINK \l "top"` gives "#top".
    if (target.empty() && anchor.empty()) {
        return std::nullopt;
    }
    std::string link(target);
    if (!anchor.empty()) {
        link.append("#").append(anchor);
    }
    return link;
}

// Example: target a"b gives `HYPERLINK "a%22b"`.
std::string hyperlinkInstruction(std::string_view target) {
    std::string instruction = "HYPERLINK \"";
    for (const char c : target) {
        if (c == '"') {
            instruction += "%22";
        } else {
            instruction += c;
        }
    }
    instruction += '"';
    return instruction;
}

}  // namespace Tern
