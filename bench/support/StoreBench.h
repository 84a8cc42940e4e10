// StoreBench: what the store benchmarks share: the generated history they run on (its shape and
// cached path, from QUILLBOX_BENCH_CLIPPINGS), an open store over it, and the process's memory.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "store/ObjectContext.h"
#include "store/SortDescriptor.h"
#include "store/StoreCoordinator.h"
#include "support/HistoryGenerator.h"

namespace QuillboxBench {

// 100,000 clippings unless QUILLBOX_BENCH_CLIPPINGS asks for another size; larger histories hold
// fewer images (see historyShape() in StoreBench.cpp).
const HistoryShape& historyShape();
// The cached store of historyShape(), generated on first use.
const std::string& historyPath();
// The cached store of historyShape() whose unstarred clippings already number `unstarred`, the
// rest filed in lists: a history that sits at that history limit, generated on first use.
std::string historyAtLimitPath(std::size_t unstarred);
// "N clippings", for benchmark labels.
std::string historyLabel();

// The process's resident memory in MiB.
double residentMegabytes();
// Asks the kernel to forget the file's cached pages, as after a reboot, so that the next opening
// reads from the disk. Only this file is affected. (A virtual machine's host may still cache it.)
void evictFromPageCache(const std::string& path);

Quillbox::SortDescriptor byCreationDate(bool ascending);

// An open store with its main context, closed when it goes.
struct OpenHistory {
    std::shared_ptr<Quillbox::StoreCoordinator> coordinator;
    std::shared_ptr<Quillbox::ObjectContext> context;

    explicit OpenHistory(const std::string& path);
};

}  // namespace QuillboxBench
