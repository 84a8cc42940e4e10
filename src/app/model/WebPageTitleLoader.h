// WebPageTitleLoader: proposes a copied link's name: the title of the page it points to. A request
// is made only when the setting "DisableLoadingTitlesFromWebLinks" is off (the program registers
// it on), only for http and https addresses, with "Accept: text/html" and "Accept-Charset: utf-8",
// at most 10 redirects and 5 seconds in all. Only a 2xx answer whose "Content-Type" contains
// "text/html" (exactly so) is read, and only up to the end of its title or 1 MiB; the title is
// then that of PageTitleScan. Every failure proposes no name.
//
// The completion runs exactly once per proposal: at once when no request is made (the setting is
// on, the address is no web address, there is no HTTP client), else later on the main run loop,
// unless the loader is destroyed first: destroying it cancels what is in flight, whose completions
// then never run. The HTTP client and the settings must outlive the loader. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/HttpClient.h"

namespace Quillbox {

class UserDefaults;

class WebPageTitleLoader {
  public:
    using Completion = std::function<void(const std::optional<std::string>& title)>;

    static constexpr char kDisableKey[] = "DisableLoadingTitlesFromWebLinks";
    static constexpr TimeInterval kDeadline = 5;
    static constexpr int kMaxRedirects = 10;
    static constexpr std::size_t kMaxBodyBytes = 1 << 20;

    // Without an HTTP client no page is ever loaded and every proposal is none.
    WebPageTitleLoader(const UserDefaults& defaults, HttpClient* http);
    WebPageTitleLoader(const WebPageTitleLoader&) = delete;
    WebPageTitleLoader& operator=(const WebPageTitleLoader&) = delete;

    void proposeNameForWebLink(const std::string& address, Completion completion);

    // The requests in flight.
    std::size_t pendingCount() const { return tasks_.size(); }

  private:
    void finish(std::uint64_t id, const HttpClient::Result& result, const Completion& completion);

    const UserDefaults& defaults_;
    HttpClient* http_;
    std::uint64_t nextID_ = 0;
    std::map<std::uint64_t, std::unique_ptr<HttpClient::Task>> tasks_;
};

}  // namespace Quillbox
