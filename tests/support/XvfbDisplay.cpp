/*
 * Starts Xvfb with -displayfd pointing at a pipe, reads the display number it writes up to a
 * newline, and makes name_ ":N". The ChildProcess held in server_ stops the server when the
 * display object goes away.
 */
#include "support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace Quillbox::Testing {

XvfbDisplay::XvfbDisplay() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                                 "640x480x24", "-nolisten", "tcp", "-noreset"},
        ChildProcess::Options{.inheritedDescriptors = {pipe[1]}});
    ::close(pipe[1]);
    std::string number;
    for (;;) {
        pollfd p{pipe[0], POLLIN, 0};
        char c = 0;
        // Reads one byte at a time with up to 20 s per byte; a timeout, end of file or newline
        // ends the number, so "12\n" gives ":12".
        if (::poll(&p, 1, 20'000) <= 0 || ::read(pipe[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    ::close(pipe[0]);
    // Throwing here destroys server_, which ends the Xvfb process.
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
}

}  // namespace Quillbox::Testing
