/*
 * Implements the HTTP client on libcurl. send wraps each request in a shared Transfer and queues
 * it for a Worker thread. The worker drives all transfers through one curl multi handle and posts
 * each finished result back to the main run loop. Header and body callbacks run on the worker;
 * they ask the request whether to keep the head or end the body early, and record a deliberate
 * stop so it is reported as an outcome rather than a curl error. Destroying a CurlTask cancels its
 * transfer; destroying the client stops and joins the worker, after which posted results are
 * dropped.
 */
#include "linux/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Quillbox {
namespace {

// How long the worker waits for its transfers' sockets; curl shortens it to its own time-outs. With
// no transfer it waits until woken (a new request, a cancellation, the stop), so an idle client
// costs no wake-ups.
constexpr int kPollMilliseconds = 1000;
// Passed to curl_multi_poll when no transfer is active; only curl_multi_wakeup from start, cancel
// or stop ends that wait.
constexpr int kIdleMilliseconds = std::numeric_limits<int>::max();
constexpr char kAllowedProtocols[] = "http,https";

// Strips spaces, tabs, CR and LF at both ends. All-blank text gives an empty view, which onHeader
// reads as the end of a head.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Codes with no closer match become Network, including a callback's stop when none was recorded.
HttpClient::Error errorOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpClient::Error::None;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpClient::Error::TimedOut;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpClient::Error::UnsupportedScheme;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpClient::Error::TooManyRedirects;
        case CURLE_URL_MALFORMAT:
            return HttpClient::Error::InvalidURL;
        default:
            return HttpClient::Error::Network;
    }
}

}  // namespace

// One request. The main thread owns `completion` and `cancelled`; the worker owns everything
// else until it posts the result, after which it never touches the transfer again.
struct CurlHttpClient::Transfer {
    Request request;
    Completion completion;
    bool cancelled = false;

    // easy and headers are made on the worker in add and freed by the destructor, on whichever
    // thread drops the last reference.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Result result;
    bool headAsked = false;
    // Set when a callback stopped the transfer on purpose, so its "error" is the outcome.
    std::optional<Error> stoppedWith;

    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }

    // Asks the request about the final response's head; false stops the transfer.
    bool acceptHead() {
        // Recorded so that onBody does not ask again about a head already judged.
        headAsked = true;
        if (request.acceptsHead && !request.acceptsHead(result.head)) {
            stoppedWith = Error::Refused;
            return false;
        }
        return true;
    }

    bool isRedirect() const {
        const auto& head = result.head;
        // A 3xx counts as a redirect only with a Location header; a 3xx without one is treated as
        // the final response and is asked about.
        return head.statusCode >= 300 && head.statusCode < 400 && head.header("Location");
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        auto& head = transfer.result.head;
        // Each status line starts a new head, so after redirects or a 100 Continue only the last
        // response's headers remain. The code is parsed after the first space: "HTTP/1.1 404 Not
        // Found" gives 404.
        if (line.starts_with("HTTP/")) {
            head = {};
            const auto space = line.find(' ');
            if (space != std::string_view::npos) {
                std::from_chars(line.data() + space + 1, line.data() + line.size(),
                                head.statusCode);
            }
        } else if (trimmed(line).empty()) {
            // The blank line ends a head. Informational and redirect heads are passed over, since
            // another head follows them.
            const bool informational = head.statusCode >= 100 && head.statusCode < 200;
            if (!transfer.isRedirect() && !informational && !transfer.acceptHead()) {
                // Returning fewer bytes than given makes curl abort the transfer.
                return 0;
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            // Header names and values are trimmed; lines with no colon, other than status lines,
            // are ignored.
            head.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                      std::string(trimmed(line.substr(colon + 1))));
        }
        return line.size();
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        // Body data can arrive before the head has been judged.
        if (!transfer.headAsked) {
            // The body of a redirect that is being followed is nobody's business.
            if (transfer.isRedirect()) {
                return length;
            }
            if (!transfer.acceptHead()) {
                return 0;
            }
        }
        auto& result = transfer.result;
        // The body never exceeds maxBodyBytes, so room is its space left. With maxBodyBytes 100,
        // 90 bytes held and a 20-byte chunk, room is 10: 10 bytes are appended, the body is cut at
        // 100 and the transfer stops.
        const auto room = transfer.request.maxBodyBytes - result.body.size();
        result.body.append(data, std::min(length, room));
        // Reaching the bound exactly also counts as cut. stoppedWith None makes finish report
        // success and keep the partial body.
        if (length > room || result.body.size() == transfer.request.maxBodyBytes ||
            (transfer.request.bodyIsEnough && transfer.request.bodyIsEnough(result.body))) {
            result.bodyCut = true;
            transfer.stoppedWith = Error::None;
            return 0;
        }
        return length;
    }
};

// The worker thread and what the main thread hands it. Shared with the tasks, so that a task
// that outlives the client can still say it is cancelled.
class CurlHttpClient::Worker {
  public:
    // Members initialise in declaration order, so multi_ exists before the thread starts.
    explicit Worker(RunLoop& runLoop) : runLoop_(runLoop), multi_(curl_multi_init()) {
        thread_ = std::thread([this] { run(); });
    }

    // Main thread: stops the worker; no completion runs after this.
    void stop() {
        // Cleared first so that results already posted but not yet run are dropped.
        alive_ = false;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        // After the join nothing else uses the multi handle, so it can be cleaned up.
        thread_.join();
        curl_multi_cleanup(multi_);
    }

    void start(std::shared_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

    void cancel(const std::shared_ptr<Transfer>& transfer) {
        // After stop the thread is gone, so only the flag is set; deliver's closure checks it.
        transfer->cancelled = true;
        if (!alive_) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            cancelled_.push_back(transfer);
        }
        curl_multi_wakeup(multi_);
    }

    // Hands the finished transfer to the main thread.
    void deliver(std::shared_ptr<Transfer> transfer, std::shared_ptr<Worker> self) {
        // The closure holds the Worker, so alive_ can still be read after the client has let go of
        // it. The completion is moved out and cleared, so it runs at most once.
        runLoop_.post([transfer = std::move(transfer), self = std::move(self)] {
            if (!self->alive_ || transfer->cancelled || !transfer->completion) {
                return;
            }
            auto completion = std::move(transfer->completion);
            transfer->completion = nullptr;
            completion(std::move(transfer->result));
        });
    }

    std::weak_ptr<Worker> weakSelf;

  private:
    void run() {
        // Holds each running transfer, keyed by its easy handle, so the Transfer that curl's
        // callbacks point at stays alive until it is removed.
        std::map<CURL*, std::shared_ptr<Transfer>> active;
        while (true) {
            std::vector<std::shared_ptr<Transfer>> incoming, cancelled;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    break;
                }
                incoming.swap(incoming_);
                cancelled.swap(cancelled_);
            }
            for (auto& transfer : incoming) {
                if (add(*transfer)) {
                    active[transfer->easy] = transfer;
                } else {
                    // A transfer curl would not take is reported as a network error.
                    transfer->result = {.error = Error::Network};
                    deliver(transfer, weakSelf.lock());
                }
            }
            for (const auto& transfer : cancelled) {
                // A cancelled transfer leaves the multi handle and is never delivered. One that
                // has finished or was never added is not in active and is skipped.
                if (transfer->easy && active.erase(transfer->easy) > 0) {
                    curl_multi_remove_handle(multi_, transfer->easy);
                }
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            // Only completed transfers are handled; messages for handles no longer in active are
            // ignored.
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                const auto found = active.find(message->easy_handle);
                if (found == active.end()) {
                    continue;
                }
                auto transfer = found->second;
                active.erase(found);
                curl_multi_remove_handle(multi_, transfer->easy);
                finish(*transfer, message->data.result);
                deliver(std::move(transfer), weakSelf.lock());
            }
            curl_multi_poll(multi_, nullptr, 0,
                            active.empty() ? kIdleMilliseconds : kPollMilliseconds, nullptr);
        }
        // On stop, running transfers are detached from the multi handle before active is
        // destroyed, and with it the Transfers and their easy handles.
        for (const auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi_, easy);
        }
    }

    bool add(Transfer& transfer) {
        transfer.easy = curl_easy_init();
        if (!transfer.easy) {
            return false;
        }
        for (const auto& [name, value] : transfer.request.headers) {
            // Each header is sent as "name: value"; the list lives in the Transfer until its
            // destructor.
            transfer.headers = curl_slist_append(transfer.headers, (name + ": " + value).c_str());
        }
        CURL* easy = transfer.easy;
        // The deadline in seconds becomes milliseconds, at least 1: 2.5 gives 2500 and 0.0004
        // gives 1, since curl reads a timeout of 0 as none.
        const auto deadline = static_cast<long>(std::max(1.0, transfer.request.deadline * 1000));
        // Only the URL and protocol options decide whether add succeeds; the rest are set
        // unchecked.
        bool ok = curl_easy_setopt(easy, CURLOPT_URL, transfer.request.url.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK;
        ok = ok &&
             curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK;
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(transfer.request.maxRedirects));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, deadline);
        // Tells libcurl not to use signals, since it runs on a worker thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        return ok && curl_multi_add_handle(multi_, easy) == CURLM_OK;
    }

    static void finish(Transfer& transfer, CURLcode code) {
        // A stop that a callback chose takes precedence over the curl code the stop produced.
        if (transfer.stoppedWith) {
            transfer.result.error = *transfer.stoppedWith;
        } else {
            transfer.result.error = errorOf(code);
        }
        if (transfer.result.error != Error::None) {
            // A failed transfer never hands over a partial body.
            transfer.result.body.clear();
        }
    }

    RunLoop& runLoop_;
    CURLM* multi_;
    std::thread thread_;
    // Main thread only.
    bool alive_ = true;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Transfer>> incoming_;
    std::vector<std::shared_ptr<Transfer>> cancelled_;
};

class CurlHttpClient::CurlTask final : public HttpClient::Task {
  public:
    CurlTask(std::shared_ptr<Worker> worker, std::shared_ptr<Transfer> transfer)
        : worker_(std::move(worker)), transfer_(std::move(transfer)) {}
    // Dropping the task cancels its transfer. The task's share of the Worker keeps cancel usable
    // after the client is gone.
    ~CurlTask() override { worker_->cancel(transfer_); }

  private:
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<Transfer> transfer_;
};

CurlHttpClient::CurlHttpClient(RunLoop& runLoop) : runLoop_(runLoop) {
    static std::once_flag initialised;
    // libcurl's global setup runs once per process, however many clients are made.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    worker_ = std::make_shared<Worker>(runLoop_);
    // weakSelf lets the worker thread hand a reference to itself to deliver without the Worker
    // owning itself.
    worker_->weakSelf = worker_;
}

CurlHttpClient::~CurlHttpClient() {
    worker_->stop();
}

// An unfetchable URL never reaches the worker, but its result is still posted, so the completion
// runs later from the run loop and not inside send.
std::unique_ptr<HttpClient::Task> CurlHttpClient::send(Request request, Completion completion) {
    auto transfer = std::make_shared<Transfer>();
    const bool fetchable = isFetchableURL(request.url);
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    if (fetchable) {
        worker_->start(transfer);
    } else {
        transfer->result.error = Error::UnsupportedScheme;
        worker_->deliver(transfer, worker_);
    }
    // The task shares the transfer so that destroying the task can mark it cancelled.
    return std::make_unique<CurlTask>(worker_, std::move(transfer));
}

}  // namespace Quillbox
