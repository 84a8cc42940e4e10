// MemoryHttpClient: an HTTP client for tests and headless runs that answers from a script on the
// run loop's virtual clock. Each URL gets an Answer; a URL without one fails as a network error.
// An answer arrives `delay` seconds after its request (or never); a redirect (a 3xx answer whose
// "Location" is an absolute address) is followed to the answer of that URL; the deadline, the
// redirect bound, the head and body questions and the body bound apply as for a real client. The
// body is handed to bodyIsEnough in pieces of kChunkBytes.
//
// Every request sent is recorded, so tests can check what was asked and that nothing was.
// Threads: main thread only. The run loop must outlive the client and its tasks.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/RunLoop.h"

namespace Quillbox {

class MemoryHttpClient final : public HttpClient {
  public:
    static constexpr std::size_t kChunkBytes = 16 * 1024;

    struct Answer {
        int statusCode = 200;
        std::vector<Header> headers{};
        std::string body{};
        // Seconds from the request (or the redirect that led here) to the whole answer.
        TimeInterval delay = 0;
        // False: the server never answers.
        bool answers = true;
    };

    explicit MemoryHttpClient(RunLoop& runLoop) : runLoop_(runLoop) {}

    void setAnswer(const std::string& url, Answer answer) { answers_[url] = std::move(answer); }

    // The requests sent, in order (redirects are not new requests).
    const std::vector<Request>& requests() const { return requests_; }

    std::unique_ptr<Task> send(Request request, Completion completion) override;

  private:
    class MemoryTask;

    RunLoop& runLoop_;
    std::map<std::string, Answer, std::less<>> answers_;
    std::vector<Request> requests_;
};

}  // namespace Quillbox
