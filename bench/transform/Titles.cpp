// Reading a page title: the scan of a 1 MiB UTF-8 body (markup and text, one character in 20
// outside ASCII) whose title, with character references, stands at its very end, so the whole
// body is validated and searched.
#include <benchmark/benchmark.h>

#include <string>

#include "app/model/PageTitleScan.h"

namespace {

const std::string& body() {
    static const std::string page = [] {
        std::string text = "<!doctype html><html><head><meta charset=\"utf-8\">";
        const std::string paragraph =
            "<p class=\"c\">Clipboard <b>history</b> &amp; paste, caf\xc3\xa9 <a href=\"/x\">"
            "link</a> text and more words of an ordinary page.</p>\n";
        while (text.size() < (1u << 20) - 64) {
            text += paragraph;
        }
        text += "<title>  Caf&eacute; &amp; &#x263A; news</title></head>";
        return text;
    }();
    return page;
}

void BM_TitleScan(benchmark::State& state) {
    const auto& page = body();
    for (auto _ : state) {
        auto title = Quillbox::PageTitleScan::title(page, false);
        benchmark::DoNotOptimize(title);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.SetLabel(std::to_string(page.size()) + " bytes");
}
BENCHMARK(BM_TitleScan)->Unit(benchmark::kMillisecond);

}  // namespace
