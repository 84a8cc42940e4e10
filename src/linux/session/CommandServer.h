// CommandServer: the running instance's end of the command line: a Unix stream socket,
// "quillbox.socket" in the runtime folder (mode 0700, which SingleInstanceLock makes), served on
// the Qt event loop. Only processes of this user are answered (SO_PEERCRED); others are cut off at
// once.
//
// Each connection carries one request (CommandProtocol). The handler's answer is written as the
// client takes it: never more than kBufferedBytes ahead, so that a long answer to a slow reader
// holds neither memory nor the run loop. A client that goes away (`quillbox list | head -1`) only
// ends its connection: writes use MSG_NOSIGNAL and EPIPE closes the connection. A client that sends
// no complete request within kRequestTimeout is dropped; at most kMaximumConnections are served
// at a time.
//
// Lifetime: make it after the instance lock is held (it replaces a leftover socket file) and
// while a QCoreApplication exists; destroying it closes every connection and removes the socket
// file. Errors: the constructor throws Tern::Error when the socket cannot be made. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command/CommandRun.h"

class QSocketNotifier;

namespace Quillbox {

class CommandServer {
  public:
    using Handler = std::function<std::unique_ptr<CommandRun>(const nlohmann::ordered_json& request,
                                                              const std::string& data)>;

    static constexpr std::size_t kBufferedBytes = 256 * 1024;
    static constexpr int kRequestTimeoutMilliseconds = 30'000;
    static constexpr std::size_t kMaximumConnections = 32;

    CommandServer(const std::filesystem::path& runtimeFolder, Handler handler);
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::size_t connectionCount() const { return connections_.size(); }

  private:
    class Connection;

    void accept();
    void close(Connection* connection);

    std::filesystem::path path_;
    Handler handler_;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace Quillbox
