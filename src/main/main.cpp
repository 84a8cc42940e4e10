// The quillbox executable: the application, or with a command word its command-line interface.
#include <cstdio>
#include <cstring>

#include "linux/app/DesktopApplication.h"
#include "linux/qt/TerminationSignals.h"

namespace {

constexpr const char* usage =
    "Usage: quillbox [--version] [--help]\n"
    "\n"
    "Quillbox records everything you copy into a history that you can search, file in lists\n"
    "and paste from. Started without arguments, it runs the application.\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n";

// The command line's words. None exist yet; each will talk to the running instance.
int runCommand(int argc, char** argv) {
    (void)argc;
    std::fprintf(stderr, "quillbox: unknown command '%s'\n\n%s", argv[1], usage);
    return 2;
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
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "quillbox: unknown option '%s'\n\n%s", argv[i], usage);
        return 2;
    }
    return 0;
}
