/*
 * Serves command requests on a Unix socket on the Qt loop. accept() gives each waiting client of
 * the same user a Connection, up to the connection limit. The Connection reads its request with
 * RequestReader and calls the handler once for a CommandRun. It then alternates fill() and send(),
 * so the framed output stays at most about kBufferedBytes ahead of what the client has taken.
 * Every end, whether finished, failed or timed out, goes through close(), which silences the
 * connection at once and frees it on a later turn of the loop.
 */
#include "linux/session/CommandServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "linux/session/CommandProtocol.h"
#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Where a run's parts go: frames appended to the connection's output.
class FrameOutput final : public CommandOutput {
  public:
    // Keeps a reference to the connection's output string. Each write appends one frame of its
    // kind, and empty text adds no frame.
    explicit FrameOutput(std::string& out) : out_(out) {}
    void write(std::string_view text) override {
        if (!text.empty()) {
            out_ += CommandProtocol::encodeFrame(CommandProtocol::kOutput, text);
        }
    }
    void writeError(std::string_view text) override {
        if (!text.empty()) {
            out_ += CommandProtocol::encodeFrame(CommandProtocol::kError, text);
        }
    }

  private:
    std::string& out_;
};

}  // namespace

class CommandServer::Connection {
  public:
    Connection(CommandServer& server, int descriptor)
        : server_(server),
          descriptor_(descriptor),
          reading_(descriptor, QSocketNotifier::Read),
          writing_(descriptor, QSocketNotifier::Write) {
        // Write readiness is watched only while a send would block. A write notifier left on would
        // fire on every loop turn while the socket is writable.
        writing_.setEnabled(false);
        QObject::connect(&reading_, &QSocketNotifier::activated, [this] { readable(); });
        QObject::connect(&writing_, &QSocketNotifier::activated, [this] {
            // The notifier is turned off before progress() runs, so it comes back on only if
            // progress() meets EAGAIN again.
            writing_.setEnabled(false);
            progress();
        });
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, [this] {
            // The deadline only limits the time to a complete request; once a run exists, the
            // connection is not dropped.
            if (!run_) {
                server_.close(this);
            }
        });
        // kRequestTimeoutMilliseconds is 30'000, so a client has 30 seconds from being accepted to
        // send its whole request.
        deadline_.start(kRequestTimeoutMilliseconds);
    }
    ~Connection() {
        // The notifiers and the deadline are stopped before the descriptor is closed.
        stop();
        ::close(descriptor_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void stop() {
        reading_.setEnabled(false);
        writing_.setEnabled(false);
        deadline_.stop();
    }

  private:
    void readable() {
        // The loop reads until the request is complete or malformed, the socket would block, or
        // the peer ends the stream.
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t received = ::recv(descriptor_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received > 0) {
                // Both Complete and Malformed end reading. A malformed request is still answered,
                // with a failure run made by start().
                if (reader_.feed({buffer, static_cast<std::size_t>(received)}) !=
                    CommandProtocol::RequestReader::State::Incomplete) {
                    break;
                }
                continue;
            }
            if (received < 0 && errno == EINTR) {
                continue;
            }
            // When the read would block, the request stays Incomplete and the read notifier
            // resumes it.
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            // The client hung up (or failed) before its request was complete.
            server_.close(this);
            return;
        }
        // Reading stops for good because nothing may follow a request, and the deadline ends
        // because an answer is now coming.
        reading_.setEnabled(false);
        deadline_.stop();
        start();
        progress();
    }

    void start() {
        using State = CommandProtocol::RequestReader::State;
        nlohmann::ordered_json request;
        // parse with allow_exceptions set to false answers a discarded value on bad JSON instead
        // of throwing. is_object() then rejects that value and any non-object, such as an array.
        if (reader_.state() == State::Complete) {
            request = nlohmann::ordered_json::parse(reader_.json(), nullptr, false);
        }
        if (reader_.state() != State::Complete || !request.is_object()) {
            run_ = FinishedRun::failure("the request could not be read");
            return;
        }
        try {
            // A throw from the handler becomes a failure run, so a failing command ends only its
            // own connection.
            run_ = server_.handler_(request, reader_.data());
        } catch (const std::exception& error) {
            run_ = FinishedRun::failure(error.what());
        }
        // A null run from the handler is replaced by a failure run, so fill() can always use run_.
        if (!run_) {
            run_ = FinishedRun::failure("the command gave no answer");
        }
    }

    // Fills the output from the run, no further than kBufferedBytes ahead of the client.
    void fill() {
        FrameOutput output(out_);
        // fill() starts with out_ empty and asks for parts until at least 256 KiB are waiting. One
        // part may go past that: 200 KiB then 100 KiB gives 300 KiB before sending.
        while (!finished_ && out_.size() - sent_ < kBufferedBytes) {
            bool more = false;
            try {
                // A throw from writeNext is sent as an error frame and leaves `more` false, so the
                // run ends with its exit status.
                more = run_->writeNext(output);
            } catch (const std::exception& error) {
                output.writeError(std::string("quillbox: ") + error.what() + "\n");
            }
            if (!more) {
                // The exit status goes as a single byte. finished_ makes the exit frame the last
                // one.
                const char status = static_cast<char>(run_->exitStatus());
                out_ += CommandProtocol::encodeFrame(CommandProtocol::kExit, {&status, 1});
                finished_ = true;
            }
        }
    }

    void progress() {
        // Each turn fills up to the limit, sends all of it, then empties out_. The loop ends on
        // EAGAIN, on a failed send, or once the exit frame has been sent.
        for (;;) {
            fill();
            while (sent_ < out_.size()) {
                const ssize_t written = ::send(descriptor_, out_.data() + sent_,
                                               out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (written > 0) {
                    sent_ += static_cast<std::size_t>(written);
                    continue;
                }
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // out_ and sent_ keep the unsent rest until the socket is writable again.
                    writing_.setEnabled(true);
                    return;
                }
                // EPIPE, ECONNRESET: the client went away; only its connection ends.
                server_.close(this);
                return;
            }
            out_.clear();
            sent_ = 0;
            if (finished_) {
                // The connection is closed only after the exit frame is fully sent, so the client
                // receives it before the stream ends.
                server_.close(this);
                return;
            }
        }
    }

    CommandServer& server_;
    int descriptor_;
    QSocketNotifier reading_;
    QSocketNotifier writing_;
    QTimer deadline_;
    CommandProtocol::RequestReader reader_;
    std::unique_ptr<CommandRun> run_;
    std::string out_;
    std::size_t sent_ = 0;
    bool finished_ = false;
};

CommandServer::CommandServer(const std::filesystem::path& runtimeFolder, Handler handler)
    : path_(runtimeFolder / CommandProtocol::kSocketName), handler_(std::move(handler)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path of exactly its size is refused.
    if (path_.string().size() >= sizeof address.sun_path) {
        throw Tern::Error("the socket path is too long: " + path_.string());
    }
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        throw Tern::Error(std::string("cannot make the command socket: ") + std::strerror(errno));
    }
    // The instance lock is held, so a file left here is a dead instance's.
    ::unlink(path_.c_str());
    // The chmod right after bind limits the socket file to its owner. listen keeps up to 16
    // clients waiting to be accepted.
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path_.c_str(), 0600) != 0 || ::listen(descriptor_, 16) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(descriptor_);
        throw Tern::Error("cannot serve the command socket " + path_.string() + ": " + reason);
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { accept(); });
}

CommandServer::~CommandServer() {
    // Connections go first, each closing its own descriptor. The listening notifier and socket
    // follow, and the file is unlinked last.
    connections_.clear();
    notifier_.reset();
    ::close(descriptor_);
    ::unlink(path_.c_str());
}

void CommandServer::accept() {
    for (;;) {
        // The listening socket is non-blocking, so this loop takes clients until none is waiting
        // or accept fails for a reason other than EINTR.
        const int client = ::accept4(descriptor_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // SO_PEERCRED gives the uid of the connecting process. A client of another user, or one
        // whose lookup fails, is closed without an answer.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            ::close(client);
            continue;
        }
        // Beyond 32 live connections, new clients are closed at once, not queued.
        if (connections_.size() >= kMaximumConnections) {
            ::close(client);
            continue;
        }
        connections_.push_back(std::make_unique<Connection>(*this, client));
    }
}

void CommandServer::close(Connection* connection) {
    // stop() silences the connection at once, so none of its notifiers or timers run before it is
    // removed.
    connection->stop();
    // Not from inside the connection's own notifier: it goes on the next turn of the loop.
    QTimer::singleShot(0, notifier_.get(), [this, connection] {
        // The single-shot call is tied to the listening notifier, so Qt drops it if that notifier
        // is destroyed first.
        connections_.remove_if([connection](const auto& held) { return held.get() == connection; });
    });
}

}  // namespace Quillbox
