/*
 * Runs one command from the command line. It prints help (status 0) or a usage error (status 1),
 * gathers add's data from its texts or standard input, and adds the terminal width for list. It
 * then tries the running instance first and, when none answers, runs the command in this process
 * unless it needs an instance. It retries every 50 ms while an instance seems to be starting,
 * giving up with status 2 once kStartingInstanceWait has passed.
 */
#include "main/CommandMain.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <thread>

#include "app/command/CommandProcessor.h"
#include "linux/session/SingleInstanceLock.h"
#include "main/CommandClient.h"
#include "main/CommandLine.h"
#include "main/LocalCommand.h"

namespace Quillbox {
namespace {

// How long a command waits for an instance that holds the lock but does not answer yet (it is
// starting, and opens its socket once the history is ready).
constexpr auto kStartingInstanceWait = std::chrono::seconds(10);

// Uses the window width of standard output when it is a terminal, else the COLUMNS variable (a
// non-number gives 0 through strtoul), else 0.
std::size_t terminalColumns() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
        return size.ws_col;
    }
    if (const char* columns = std::getenv("COLUMNS")) {
        return std::strtoul(columns, nullptr, 10);
    }
    return 0;
}

// Reads to end of file in binary-safe pieces, so NUL bytes survive for `add -0`; a read error
// simply ends the data.
std::string readStandardInput() {
    std::string data;
    char buffer[64 * 1024];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        data.append(buffer, read);
    }
    return data;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommand parsed = parseCommandLine(arguments);
    if (parsed.outcome == ParsedCommand::Outcome::Help) {
        std::fputs(parsed.usage.c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == ParsedCommand::Outcome::UsageError) {
        std::fprintf(stderr, "quillbox: %s\n\n%s", parsed.problem.c_str(), parsed.usage.c_str());
        return 1;
    }
    Json& request = parsed.request;
    const std::string command = request.value("command", "");
    std::string data;
    if (command == "add") {
        if (parsed.readsStandardInput) {
            data = readStandardInput();
        } else {
            // The texts are joined with single spaces, so ["a", "b c"] becomes "a b c". They
            // travel as data, so they are erased from the request either way.
            for (const auto& text : request["texts"]) {
                data += (data.empty() ? "" : " ") + text.get<std::string>();
            }
        }
        request.erase("texts");
    }
    if (command == "list") {
        request["columns"] = terminalColumns();
    }
    // Serialized once and reused by every retry.
    const std::string requestText = jsonText(request);
    const auto folder = SingleInstanceLock::runtimeFolder();
    const auto deadline = std::chrono::steady_clock::now() + kStartingInstanceWait;
    for (;;) {
        if (auto status = sendToInstance(folder, requestText, data)) {
            return *status;
        }
        if (CommandProcessor::needsInstance(command)) {
            std::fprintf(stderr, "quillbox: %s needs Quillbox running; start it with `quillbox`\n",
                         command.c_str());
            return 2;
        }
        // A none from runLocally, like no answer on the socket, leads to another attempt after a
        // pause.
        if (auto status = runLocally(folder, request, data)) {
            return *status;
        }
        // The deadline is checked only after a full attempt, so at least one attempt is always
        // made. With 50 ms pauses that is roughly 200 rounds in ten seconds, fewer when the
        // attempts themselves take time.
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "quillbox: Quillbox runs but does not answer\n");
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace Quillbox
