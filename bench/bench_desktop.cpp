// Benchmarks of the X11 clipboard layer on a real X server ($DISPLAY; bench/desktop/run-all starts
// a private Xvfb): 100 MiB read from another application and served to one (both through INCR),
// and the main thread's cost of an owner that never answers. The whole program's figures come from
// the scripts in bench/desktop/.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "linux/x11/X11Pasteboard.h"
#include "tern/Error.h"

namespace {

using namespace Quillbox;
using namespace std::chrono_literals;

constexpr std::size_t kTransferBytes = std::size_t{100} << 20;

bool haveDisplay(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display ($DISPLAY)");
        return false;
    }
    return true;
}

bool waitForChange(X11Pasteboard& pasteboard, std::int64_t after) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pasteboard.changeCount() <= after) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd p{pasteboard.fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    return true;
}

std::string transferFile() {
    const std::string path = "/tmp/quillbox-bench-transfer-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << std::string(kTransferBytes, 'q');
    return path;
}

void BM_ClipboardRead100MiB(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    const std::string file = transferFile();
    X11Pasteboard pasteboard({.maximumTypeBytes = 2 * kTransferBytes});
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = pasteboard.changeCount();
        // xclip keeps serving from the background until another client takes the clipboard.
        if (std::system(("xclip -selection clipboard -t text/html -i " + file).c_str()) != 0 ||
            !waitForChange(pasteboard, before)) {
            state.SkipWithError("xclip did not take the clipboard");
            break;
        }
        state.ResumeTiming();
        const auto items = pasteboard.items();
        const auto data = items.empty() ? nullptr : items[0].data("public.html");
        if (!data || data->size() != kTransferBytes) {
            state.SkipWithError("the data did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransferBytes));
    state.counters["bytes"] = static_cast<double>(kTransferBytes);
    std::remove(file.c_str());
}

void BM_ClipboardServe100MiB(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    X11Pasteboard pasteboard({});
    PasteboardItem item;
    item.setData("public.html", ByteArray(kTransferBytes, 'q'));
    if (!pasteboard.writeItems({item})) {
        state.SkipWithError("could not take the clipboard");
        return;
    }
    for (auto _ : state) {
        // Served from the pasteboard's own thread while this one waits for xclip.
        if (std::system("xclip -selection clipboard -t text/html -o > /dev/null") != 0) {
            state.SkipWithError("xclip could not read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransferBytes));
    state.counters["bytes"] = static_cast<double>(kTransferBytes);
}

// An owner that takes the clipboard and never answers: a second connection of ours that claims
// the selection and reads no events.
void BM_SilentOwnerMainThreadCost(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    X11Pasteboard pasteboard({});
    XcbConnection silent(nullptr);
    const xcb_window_t window = silent.createHiddenWindow(0);
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = pasteboard.changeCount();
        xcb_set_selection_owner(silent.get(), window, silent.atom("CLIPBOARD"), XCB_CURRENT_TIME);
        xcb_flush(silent.get());
        if (!waitForChange(pasteboard, before)) {
            state.SkipWithError("the owner change was not seen");
            break;
        }
        state.ResumeTiming();
        // What capture does with one content: its types, then its items, read twice.
        benchmark::DoNotOptimize(pasteboard.types());
        for (int read = 0; read < 2; ++read) {
            for (const auto& item : pasteboard.items()) {
                for (const auto& type : item.types()) {
                    benchmark::DoNotOptimize(item.data(type));
                }
            }
        }
        // Let the next iteration be a new change.
        state.PauseTiming();
        PasteboardItem mine;
        mine.setData("public.utf8-plain-text", byteArrayFromString("x"));
        pasteboard.writeItems({mine});
        state.ResumeTiming();
    }
}

}  // namespace

// Exceptions (a display that cannot be opened) end one benchmark, not the program.
template <void (*Benchmark)(benchmark::State&)>
void guarded(benchmark::State& state) {
    try {
        Benchmark(state);
    } catch (const Tern::Error& error) {
        state.SkipWithError(error.message().c_str());
    }
}

BENCHMARK(guarded<BM_ClipboardRead100MiB>)
    ->Name("BM_ClipboardRead100MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(guarded<BM_ClipboardServe100MiB>)
    ->Name("BM_ClipboardServe100MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(guarded<BM_SilentOwnerMainThreadCost>)
    ->Name("BM_SilentOwnerMainThreadCost")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
