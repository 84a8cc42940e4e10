// CurlHttpClient: the HttpClient of the desktop, on libcurl. One worker thread runs every transfer
// through a curl multi handle and hands each result to the main run loop, so the main thread
// never waits on the network. Redirects are followed by libcurl within the request's bound, and
// only to http and https; proxies come from the environment, as curl reads them.
//
// Lifetime: the run loop must outlive the client. Destroying the client cancels every transfer
// and joins the worker; completions never run after that, and Tasks may outlive the client.
// Threads: as HttpClient; acceptsHead and bodyIsEnough run on the worker thread.
#pragma once

#include <memory>

#include "platform/HttpClient.h"
#include "platform/RunLoop.h"

namespace Quillbox {

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(RunLoop& runLoop);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::unique_ptr<Task> send(Request request, Completion completion) override;

  private:
    struct Transfer;
    class Worker;
    class CurlTask;

    RunLoop& runLoop_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace Quillbox
