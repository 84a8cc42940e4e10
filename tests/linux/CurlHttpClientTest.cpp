/*
 * Runs WebPageTitleLoader over the real CurlHttpClient against a LoopbackHttpServer on this
 * machine, and checks which titles come back and how long that takes. Completions arrive through a
 * ManualRunLoop that the test pumps itself in titleOf(), which records the title and the elapsed
 * time. The fixture's fields are initialised in the order in which they are declared, so the run
 * loop and the defaults exist before the client and the loader that take them. The cases cover
 * entity decoding, content types and charsets, error statuses, redirect limits, a 1 MiB body cap,
 * an overall deadline of about five seconds, and cancellation.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/model/WebPageTitleLoader.h"
#include "linux/LoopbackHttpServer.h"
#include "linux/http/CurlHttpClient.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"

namespace Quillbox::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Connection = LoopbackHttpServer::Connection;

std::string response(const std::string& status, const std::string& headers,
                     const std::string& body) {
    // Content-Length and Connection: close make each answer complete and end its connection.
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

LoopbackHttpServer::Handler answer(std::string status, std::string headers, std::string body) {
    // The lambda captures its strings by value, so the handler keeps them after answer() returns.
    return [=](Connection& connection) { connection.send(response(status, headers, body)); };
}

constexpr char kHTML[] = "Content-Type: text/html; charset=utf-8\r\n";

// The real client against a server on this machine. These tests take real time: the deadline
// cases about five seconds each.
class CurlHttpClientTest : public ::testing::Test {
  protected:
    CurlHttpClientTest() {
        // Title loading is disabled by default; the setBool call turns it on for these tests.
        defaults.registerDefaults({{WebPageTitleLoader::kDisableKey, true}});
        defaults.setBool(false, WebPageTitleLoader::kDisableKey);
    }

    struct Outcome {
        std::optional<std::string> title;
        std::chrono::duration<double> took;
    };

    // Loads the title of `url` and runs the run loop until it comes (at most 15 seconds).
    Outcome titleOf(const std::string& url) {
        // The outer optional records whether the completion came, and the inner one holds the
        // title or nothing. A completion without a title still sets the outer optional, which ends
        // the loop.
        std::optional<std::optional<std::string>> title;
        const auto start = Clock::now();
        loader.proposeNameForWebLink(url, [&](const auto& proposed) { title = proposed; });
        // The run loop is pumped every 5 ms, since completions arrive only through it. The
        // 15-second cap lies well beyond the client's deadline.
        while (!title && Clock::now() - start < 15s) {
            runLoop.runPending();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(title) << "no completion for " << url;
        // Without a completion, the reported title is nothing and the EXPECT above records the
        // failure.
        return {title.value_or(std::nullopt), Clock::now() - start};
    }

    ManualRunLoop runLoop;
    UserDefaults defaults;
    CurlHttpClient http{runLoop};
    WebPageTitleLoader loader{defaults, &http};
};

TEST_F(CurlHttpClientTest, TitlesOfPagesServedOnLoopback) {
    std::string endless = "<title>";
    LoopbackHttpServer server({
        {"/page", answer("200 OK", kHTML,
                         "<html><head><TITLE>\r\n  Caf\xc3\xa9 &amp; &#x263a; "
                         "&notit;</TITLE></head>")},
        {"/plain", answer("200 OK", "Content-Type: text/plain\r\n", "<title>Plain</title>")},
        {"/missing", answer("200 OK", kHTML, "<html><body>No title</body></html>")},
        {"/latin1", answer("200 OK", "Content-Type: text/html; charset=iso-8859-1\r\n",
                           "<title>Caf\xe9</title>")},
        {"/gone", answer("404 Not Found", kHTML, "<title>Not Found</title>")},
        {"/moved", answer("301 Moved", "Location: /page\r\n", "")},
        {"/to-ftp", answer("302 Found", "Location: ftp://127.0.0.1/page.html\r\n", "")},
    });
    struct Case {
        const char* path;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases = {
        {"/page", "Caf\u00e9 & \u263a \u00acit;"},
        {"/plain", std::nullopt},
        {"/missing", std::nullopt},
        {"/latin1", std::nullopt},
        {"/gone", std::nullopt},
        {"/moved", "Caf\u00e9 & \u263a \u00acit;"},
        {"/to-ftp", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleOf(server.url(c.path)).title, c.title) << c.path;
    }
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // Only the first request is checked for the Accept and Accept-Charset headers.
    EXPECT_NE(requests.front().find("\r\nAccept: text/html\r\n"), std::string::npos);
    EXPECT_NE(requests.front().find("\r\nAccept-Charset: utf-8\r\n"), std::string::npos);
}

TEST_F(CurlHttpClientTest, RedirectsStopAfterTen) {
    std::map<std::string, LoopbackHttpServer::Handler> handlers;
    for (int hop = 0; hop < 11; ++hop) {
        handlers["/" + std::to_string(hop)] =
            answer("302 Found", "Location: /" + std::to_string(hop + 1) + "\r\n", "");
    }
    handlers["/11"] = answer("200 OK", kHTML, "<title>Far</title>");
    LoopbackHttpServer server(std::move(handlers));
    // From /1, reaching /11 takes 10 redirects, so the title is read; from /0 it takes 11, one too
    // many, so no title comes.
    EXPECT_EQ(titleOf(server.url("/1")).title, "Far");
    EXPECT_EQ(titleOf(server.url("/0")).title, std::nullopt);
}

TEST_F(CurlHttpClientTest, AnEndlessBodyIsReadOnlyToOneMebibyte) {
    LoopbackHttpServer server({{"/endless", [](Connection& connection) {
                                    connection.send(std::string("HTTP/1.1 200 OK\r\n") + kHTML +
                                                    "\r\n<title>");
                                    const std::string chunk(64 * 1024, 'a');
                                    while (connection.send(chunk)) {
                                    }
                                }}});
    const auto outcome = titleOf(server.url("/endless"));
    ASSERT_TRUE(outcome.title);
    // The body is cut at 1,048,576 bytes. Less the 7 bytes of "<title>", that leaves 1,048,569
    // letters of title. The time limit shows that the cap, not the deadline, ended the read.
    EXPECT_EQ(outcome.title->size(), (1u << 20) - 7);
    EXPECT_LT(outcome.took, 4s);
}

TEST_F(CurlHttpClientTest, SlowServersAreGivenFiveSecondsInAll) {
    LoopbackHttpServer server({
        {"/silent", [](Connection& connection) { connection.sleepUnlessStopped(60s); }},
        // A byte a second keeps the connection busy but never ends the title.
        {"/drip",
         [](Connection& connection) {
             connection.send(std::string("HTTP/1.1 200 OK\r\n") + kHTML + "\r\n<title>");
             // The server sends one byte a second until it is stopped or the send fails.
             while (connection.sleepUnlessStopped(1s) && connection.send("x")) {
             }
         }},
    });
    for (const char* path : {"/silent", "/drip"}) {
        const auto outcome = titleOf(server.url(path));
        EXPECT_EQ(outcome.title, std::nullopt) << path;
        // Both paths must end between 4.5 and 8 seconds, so a byte arriving each second does not
        // extend the deadline.
        EXPECT_GT(outcome.took, 4.5s) << path;
        EXPECT_LT(outcome.took, 8s) << path;
    }
}

TEST_F(CurlHttpClientTest, ACancelledRequestNeverCompletes) {
    LoopbackHttpServer server({{"/slow", [](Connection& connection) {
                                    if (connection.sleepUnlessStopped(300ms)) {
                                        connection.send(
                                            response("200 OK", kHTML, "<title>Late</title>"));
                                    }
                                }}});
    bool called = false;
    {
        // The loader is destroyed after 100 ms, while the server is still in its 300 ms pause, and
        // its completion must never run.
        WebPageTitleLoader shortLived(defaults, &http);
        shortLived.proposeNameForWebLink(server.url("/slow"), [&](const auto&) { called = true; });
        std::this_thread::sleep_for(100ms);
    }
    // The run loop is pumped for a second, well past the moment the server answers, so that a late
    // completion would have had its chance to run.
    const auto end = Clock::now() + 1s;
    while (Clock::now() < end) {
        runLoop.runPending();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(called);
    // The client still works afterwards.
    EXPECT_EQ(titleOf(server.url("/slow")).title, "Late");
}

}  // namespace
}  // namespace Quillbox::Testing
