// HttpClient: one-shot HTTP GET requests whose answers come back on the main run loop. The program
// uses it to read a little of a web page (a copied link's title), so a request carries its own
// limits: a total deadline, a bound on redirects, a bound on the body, and two questions that let
// the caller stop early: whether the response head is worth a body, and whether the body received
// so far is enough. Implementations: memory/MemoryHttpClient (scripted answers on the virtual
// clock) and linux/http/CurlHttpClient (libcurl on a worker thread).
//
// Only the schemes "http" and "https" are fetched, for the first request and for every redirect;
// any other scheme ends the request with UnsupportedScheme.
//
// Threads: send() and destroying a Task on the main thread only. The completion runs on the main
// run loop, exactly once per request unless its Task was destroyed first, never inside send().
// acceptsHead and bodyIsEnough may run on another thread, one call at a time per request and never
// after the completion: they must touch nothing but their arguments and their own captures.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace Quillbox {

class HttpClient {
  public:
    using Header = std::pair<std::string, std::string>;

    struct ResponseHead {
        int statusCode = 0;
        // In the order the server sent them, names as sent.
        std::vector<Header> headers{};

        // The first header of that name, compared without regard to case.
        std::optional<std::string> header(std::string_view name) const;
    };

    struct Request {
        std::string url{};
        std::vector<Header> headers{};
        // From send() to the end of the body, redirects included; not an idle timeout.
        TimeInterval deadline = 5;
        int maxRedirects = 10;
        // The body is cut after this many bytes and the request ends as received.
        std::size_t maxBodyBytes = 1 << 20;
        // Asked once, with the head of the final (non-redirect) response; false ends the request
        // with Refused before any body is read. Absent: go on.
        std::function<bool(const ResponseHead&)> acceptsHead{};
        // Asked as the body grows, with all of it so far; true ends the request as received with
        // the body as it is. Absent: read to the end.
        std::function<bool(std::string_view body)> bodyIsEnough{};
    };

    enum class Error {
        None,
        InvalidURL,
        UnsupportedScheme,
        TooManyRedirects,
        Refused,  // acceptsHead said no
        TimedOut,
        Network,  // no connection, a broken transfer or a malformed answer
    };

    struct Result {
        Error error = Error::None;
        ResponseHead head{};
        std::string body{};
        // The body stopped before its end: bodyIsEnough said so or maxBodyBytes was reached.
        bool bodyCut = false;
    };

    using Completion = std::function<void(Result)>;

    // A request in flight. Destroying it cancels the request: its completion will not run.
    class Task {
      public:
        virtual ~Task() = default;
    };

    virtual ~HttpClient() = default;

    virtual std::unique_ptr<Task> send(Request request, Completion completion) = 0;

    // Whether the URL's scheme is one that requests may use (compared without regard to case).
    static bool isFetchableURL(std::string_view url);
};

}  // namespace Quillbox
