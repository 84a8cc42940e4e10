// The quillbox executable: the application, or with a command word its command-line interface.
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "linux/app/DesktopApplication.h"
#include "linux/qt/TerminationSignals.h"
#include "main/CommandLine.h"
#include "main/CommandMain.h"

namespace {

int runCommand(int argc, char** argv) {
    return Quillbox::runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        // Before any thread exists, so that every thread leaves the signals to the event loop.
        Quillbox::TerminationSignals::blockInThisProcess();
        return Quillbox::runDesktopApplication(argc, argv);
    }
    if (argv[1][0] != '-') {
        return runCommand(argc, argv);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillbox %s\n", QUILLBOX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Quillbox::programUsage().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "quillbox: unknown option '%s'\n\n%s", argv[i],
                     Quillbox::programUsage().c_str());
        return 1;
    }
    return 0;
}
