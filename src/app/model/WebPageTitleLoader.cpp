/*
 * Each proposal either answers at once or starts one HTTP request, whose task is kept in tasks_
 * under a fresh ID. The client calls back into finish, which takes the task out of the map and
 * turns the result into a title or none.
 */
#include "app/model/WebPageTitleLoader.h"

#include "app/model/PageTitleScan.h"
#include "platform/UserDefaults.h"

namespace Quillbox {
namespace {

bool isHTMLResponse(const HttpClient::ResponseHead& head) {
    const auto type = head.header("Content-Type");
    // Accepts statuses 200 to 299 only. The type test is a case-sensitive substring search, so
    // "text/html; charset=utf-8" passes.
    return head.statusCode >= 200 && head.statusCode < 300 && type &&
           type->find("text/html") != std::string::npos;
}

}  // namespace

WebPageTitleLoader::WebPageTitleLoader(const UserDefaults& defaults, HttpClient* http)
    : defaults_(defaults), http_(http) {}

void WebPageTitleLoader::proposeNameForWebLink(const std::string& address, Completion completion) {
    if (defaults_.boolForKey(kDisableKey) || !http_ || !HttpClient::isFetchableURL(address)) {
        return completion(std::nullopt);
    }
    // The scan is captured by value and mutable, so each request keeps its own scan state between
    // calls of bodyIsEnough.
    HttpClient::Request request{
        .url = address,
        .headers = {{"Accept", "text/html"}, {"Accept-Charset", "utf-8"}},
        .deadline = kDeadline,
        .maxRedirects = kMaxRedirects,
        .maxBodyBytes = kMaxBodyBytes,
        .acceptsHead = isHTMLResponse,
        .bodyIsEnough = [scan = PageTitleScan()](
                            std::string_view body) mutable { return scan.isComplete(body); },
    };
    // IDs only grow, so the ID of a finished request is never reused for a later one.
    const auto id = nextID_++;
    tasks_[id] = http_->send(std::move(request),
                             [this, id, completion = std::move(completion)](
                                 HttpClient::Result result) { finish(id, result, completion); });
}

void WebPageTitleLoader::finish(std::uint64_t id, const HttpClient::Result& result,
                                const Completion& completion) {
    // Released on return: a client keeps the completion that is running alive until it returns.
    const auto task = tasks_.extract(id);
    // Any error the client reports proposes none, whatever body arrived.
    if (result.error != HttpClient::Error::None) {
        return completion(std::nullopt);
    }
    completion(PageTitleScan::title(result.body, result.bodyCut));
}

}  // namespace Quillbox
