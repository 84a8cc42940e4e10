/*
 * Answers requests from the script through one-shot timers on the run loop. send records the
 * request and creates a task whose constructor arms the deadline timer and then visits the URL. A
 * visit schedules either a failure or receive(); receive follows a redirect by visiting again, or
 * else builds the result. finish calls the completion at most once. Each step replaces the task's
 * single pending step timer in next_.
 */
#include "platform/memory/MemoryHttpClient.h"

#include <algorithm>

namespace Quillbox {

// One request: a timer for the deadline and one for the next answer. Both die with the task, so
// nothing runs after it is destroyed.
class MemoryHttpClient::MemoryTask final : public HttpClient::Task {
  public:
    MemoryTask(MemoryHttpClient& client, Request request, Completion completion)
        : client_(client), request_(std::move(request)), completion_(std::move(completion)) {
        // The deadline is armed before the first visit, so a server that never answers, or a slow
        // redirect chain, still ends in TimedOut.
        deadline_ = client_.runLoop_.scheduleTimer(
            request_.deadline, false, [this](Timer&) { finish({.error = Error::TimedOut}); });
        visit(request_.url, 0);
    }

  private:
    void visit(const std::string& url, TimeInterval delay) {
        if (!isFetchableURL(url)) {
            // Even an immediate failure goes through a timer, so the completion never runs while
            // send() is constructing the task.
            return after(0, [this] { finish({.error = Error::UnsupportedScheme}); });
        }
        const auto found = client_.answers_.find(url);
        if (found == client_.answers_.end()) {
            return after(delay, [this] { finish({.error = Error::Network}); });
        }
        if (!found->second.answers) {
            // No step is scheduled here, so only the deadline timer can finish the task.
            return;
        }
        // The lambda keeps its own copy, so a later setAnswer for this URL does not change an
        // answer already on its way.
        const Answer answer = found->second;
        after(answer.delay, [this, answer] { receive(answer); });
    }

    void receive(const Answer& answer) {
        ResponseHead head{answer.statusCode, answer.headers};
        const auto location = head.header("Location");
        if (answer.statusCode >= 300 && answer.statusCode < 400 && location) {
            // With maxRedirects 2, the first two redirects are followed and the third fails,
            // because the counter reaches 3.
            if (++redirects_ > request_.maxRedirects) {
                return finish({.error = Error::TooManyRedirects});
            }
            return visit(*location, 0);
        }
        if (request_.acceptsHead && !request_.acceptsHead(head)) {
            return finish({.error = Error::Refused});
        }
        Result result{.head = std::move(head)};
        const std::string_view body(answer.body);
        for (std::size_t at = 0; at < body.size() && !result.bodyCut;) {
            // The loop stops once the bound is reached. For example, with maxBodyBytes 20000 and a
            // 40000-byte body, the pieces are 16384 and then 3616 bytes, and the body is marked
            // cut.
            const auto room = request_.maxBodyBytes - result.body.size();
            const auto piece = body.substr(at, std::min(kChunkBytes, room));
            result.body += piece;
            at += piece.size();
            const bool more = at < body.size();
            result.bodyCut =
                more && (result.body.size() == request_.maxBodyBytes ||
                         (request_.bodyIsEnough && request_.bodyIsEnough(result.body)));
        }
        finish(std::move(result));
    }

    void after(TimeInterval delay, std::function<void()> step) {
        next_ = client_.runLoop_.scheduleTimer(delay, false,
                                               [step = std::move(step)](Timer&) { step(); });
    }

    void finish(Result result) {
        // The deadline and a step timer can both reach finish; whichever comes second finds the
        // completion empty and does nothing.
        if (!completion_) {
            return;
        }
        deadline_.reset();
        auto completion = std::move(completion_);
        // The member is emptied before the call, so anything the completion triggers that reaches
        // finish again returns at the guard.
        completion_ = nullptr;
        completion(std::move(result));
    }

    MemoryHttpClient& client_;
    Request request_;
    Completion completion_;
    int redirects_ = 0;
    std::unique_ptr<Timer> deadline_;
    std::unique_ptr<Timer> next_;
};

std::unique_ptr<HttpClient::Task> MemoryHttpClient::send(Request request, Completion completion) {
    requests_.push_back(request);
    return std::make_unique<MemoryTask>(*this, std::move(request), std::move(completion));
}

}  // namespace Quillbox
