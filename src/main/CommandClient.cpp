/*
 * Sends one command to the running instance over the Unix-domain socket in the runtime folder and
 * relays its answer. The request and its data go out as one encoded message. The answer is read as
 * frames, each a kind byte and a length (read from the byte after the kind) followed by the
 * payload: output frames go to standard output, error frames to standard error, and an exit frame
 * ends the exchange with the status. No reachable socket gives none so the caller can fall back,
 * while a broken send or a reply cut off before the exit frame gives 2.
 */
#include "main/CommandClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/session/CommandProtocol.h"

namespace Quillbox {
namespace {

// Owns a descriptor and closes it when destroyed, so every return from sendToInstance closes the
// socket. A negative descriptor from a failed socket() call is never closed, and copying is
// deleted so two owners cannot close the same descriptor.
class Socket {
  public:
    explicit Socket(int descriptor) : descriptor_(descriptor) {}
    ~Socket() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

// send may write fewer bytes than asked, so this loops from the current offset until everything is
// out. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
// the process. EINTR retries, and zero or any other error gives false.
bool sendAll(int descriptor, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

// Flushes standard output first so that output already relayed appears before the message, and
// returns 2, the failure status.
int failure(const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "quillbox: %s\n", message);
    return 2;
}

}  // namespace

std::optional<int> sendToInstance(const std::filesystem::path& runtimeFolder,
                                  const std::string& requestJson, const std::string& data) {
    const auto path = runtimeFolder / CommandProtocol::kSocketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path; a longer path counts as no instance
    // (none) rather than a failure. The zeroed address keeps the last byte NUL after strncpy.
    if (path.string().size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A failed socket() or connect() (no socket file, or nobody listening) gives none, so the
    // caller may run the command itself.
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    if (!sendAll(socket.get(), CommandProtocol::encodeRequest(requestJson, data))) {
        return failure("Quillbox did not take the command");
    }
    std::string buffer;
    char chunk[64 * 1024];
    for (;;) {
        // Hand on every complete frame.
        while (buffer.size() >= CommandProtocol::kHeaderBytes) {
            // A frame is handled only once its header and whole payload are in the buffer;
            // otherwise the loop breaks to receive more bytes.
            const std::size_t length = CommandProtocol::readUint32(buffer.data() + 1);
            if (buffer.size() < CommandProtocol::kHeaderBytes + length) {
                break;
            }
            const char kind = buffer[0];
            const char* payload = buffer.data() + CommandProtocol::kHeaderBytes;
            if (kind == CommandProtocol::kExit) {
                std::fflush(stdout);
                // The exit payload must be exactly one byte, read as unsigned so the status is 0
                // to 255; any other length gives 2.
                return length == 1 ? static_cast<unsigned char>(payload[0]) : 2;
            }
            if (kind == CommandProtocol::kOutput) {
                std::fwrite(payload, 1, length, stdout);
            } else if (kind == CommandProtocol::kError) {
                // Standard output is flushed before writing to standard error so the two streams
                // keep the order the instance sent them in.
                std::fflush(stdout);
                std::fwrite(payload, 1, length, stderr);
            }
            buffer.erase(0, CommandProtocol::kHeaderBytes + length);
        }
        const ssize_t received = ::recv(socket.get(), chunk, sizeof chunk, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        // End of stream or an error before any exit frame means the instance went away
        // mid-command.
        if (received <= 0) {
            return failure("Quillbox ended before it answered");
        }
        buffer.append(chunk, static_cast<std::size_t>(received));
    }
}

}  // namespace Quillbox
