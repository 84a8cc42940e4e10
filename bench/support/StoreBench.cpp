/*
 * Gives the store benchmarks one history shape, read once from QUILLBOX_BENCH_CLIPPINGS, and the
 * cached stores built from it, plus helpers for memory and page-cache measurements. historyPath
 * and historyAtLimitPath both pass a shape to cachedHistory, so their first call may generate a
 * store.
 */
#include "support/StoreBench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/model/PasteboardModel.h"

namespace QuillboxBench {

const HistoryShape& historyShape() {
    static const HistoryShape shape = [] {
        HistoryShape shape;
        if (const char* text = std::getenv("QUILLBOX_BENCH_CLIPPINGS");
            text && std::atoll(text) > 0) {
            shape.clippings = std::size_t(std::atoll(text));
        }
        // Past 100,000 clippings images grow rarer (one in 200, not one in 20), so that a million
        // stays near 2 GB of data instead of 10.
        if (shape.clippings > 100'000) {
            shape.imageEvery = 200;
        }
        return shape;
    }();
    return shape;
}

const std::string& historyPath() {
    // Built on the first call only; later calls return the same path without checking the cache
    // again.
    static const std::string path = cachedHistory(historyShape());
    return path;
}

std::string historyAtLimitPath(std::size_t unstarred) {
    HistoryShape shape = historyShape();
    // Capped at the clipping count; describe() then names the count, so each value gets its own
    // cached store.
    shape.unstarredClippings = std::min(unstarred, shape.clippings);
    return cachedHistory(shape);
}

std::string historyLabel() {
    return std::to_string(historyShape().clippings) + " clippings";
}

double residentMegabytes() {
    // The second field of /proc/self/statm, in pages.
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // For example, 25,600 resident pages of 4,096 bytes give 100 MiB.
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void evictFromPageCache(const std::string& path) {
    int file = ::open(path.c_str(), O_RDONLY);
    if (file >= 0) {
        ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
        ::close(file);
    }
}

Quillbox::SortDescriptor byCreationDate(bool ascending) {
    return {.keyPath = "creationDate", .ascending = ascending};
}

OpenHistory::OpenHistory(const std::string& path)
    : coordinator(Quillbox::StoreCoordinator::open(Quillbox::pasteboardModel(), path)),
      context(coordinator->makeMainContext()) {}

}  // namespace QuillboxBench
