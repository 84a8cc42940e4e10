// A small HTTP server on a loopback port for the tests of the real HTTP client. Each connection
// gets its own thread, which reads the request head and hands it, with the connection, to the
// test's handler for that path. Handlers that stall (a server that never answers, one that drips)
// should wait with sleepUnlessStopped, so that destroying the server ends them at once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quillbox::Testing {

class LoopbackHttpServer {
  public:
    class Connection {
      public:
        Connection(int socket, const std::atomic<bool>& stopping)
            : socket_(socket), stopping_(stopping) {}
        // False once the client has gone.
        bool send(std::string_view bytes) {
            while (!bytes.empty()) {
                const auto sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0) {
                    return false;
                }
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
            return true;
        }
        // False when the server is stopping.
        bool sleepUnlessStopped(std::chrono::milliseconds duration) {
            const auto end = std::chrono::steady_clock::now() + duration;
            while (std::chrono::steady_clock::now() < end) {
                if (stopping_) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return !stopping_;
        }

      private:
        int socket_;
        const std::atomic<bool>& stopping_;
    };

    using Handler = std::function<void(Connection&)>;

    explicit LoopbackHttpServer(std::map<std::string, Handler> handlers)
        : handlers_(std::move(handlers)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptConnections(); });
    }

    ~LoopbackHttpServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (auto& thread : connections_) {
            thread.join();
        }
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // The heads of the requests received so far.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void acceptConnections() {
        while (!stopping_) {
            const int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0) {
                return;
            }
            connections_.emplace_back([this, socket] {
                serve(socket);
                ::close(socket);
            });
        }
    }

    void serve(int socket) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const auto received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(received));
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        const auto pathStart = head.find(' ') + 1;
        const auto path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        Connection connection(socket, stopping_);
        if (const auto handler = handlers_.find(path); handler != handlers_.end()) {
            handler->second(connection);
        } else {
            connection.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    }

    std::map<std::string, Handler> handlers_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace Quillbox::Testing
