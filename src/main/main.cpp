// The quillbox executable: the application, or with a command word its command-line interface.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "Usage: quillbox [--version] [--help]\n"
    "\n"
    "Quillbox records everything you copy into a history that you can search, file in lists\n"
    "and paste from.\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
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
    std::fputs(usage, stdout);
    return 0;
}
