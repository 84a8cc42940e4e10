#include "support/HistoryGenerator.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace QuillboxBench {
namespace {

namespace fs = std::filesystem;
using namespace Quillbox;

// Raise whenever the generator writes different clippings for the same shape, so that stale cached
// stores are rebuilt.
constexpr int kGeneratorVersion = 3;
constexpr std::size_t kClippingsPerSave = 1'000;

fs::path cacheFolder() {
    if (const char* folder = std::getenv("QUILLBOX_BENCH_CACHE"); folder && *folder) {
        return folder;
    }
#ifdef QUILLBOX_BENCH_CACHE_DIR
    return QUILLBOX_BENCH_CACHE_DIR;
#else
    return fs::temp_directory_path() / "quillbox-bench";
#endif
}

std::string markerText(const HistoryShape& shape, std::uintmax_t fileSize,
                       std::int64_t modelVersion = kPasteboardModelVersion) {
    std::ostringstream text;
    text << "generator " << kGeneratorVersion << "; model " << modelVersion << "; "
         << shape.describe() << "; bytes " << fileSize << "\n";
    return text.str();
}

std::string readFile(const fs::path& path) {
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

ByteArray randomBytes(std::mt19937_64& random, std::size_t size) {
    ByteArray bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t word = random();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    return bytes;
}

PasteboardItem itemWith(const char* type, ByteArray data) {
    PasteboardItem item;
    item.setData(type, std::move(data));
    return item;
}

void removeWithCompanions(const fs::path& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(path.string() + suffix, ignored);
    }
}

// Runs generateHistory in a child process: the generator's heap (a batch of clippings, SQLite's
// caches) must not count toward the memory figures of the benchmarks that follow.
// Opening a store of an older model migrates it; the upkeep then fills what the migration added.
void upgradeHistory(const std::string& path) {
    StoreCoordinator::open(pasteboardModel(), path)->waitForUpkeep();
}

// Runs `work` in a child process, so that what it allocates never weighs on the benchmarks.
void runInChild(const std::function<void()>& work, const std::string& path) {
    std::cout.flush();
    std::cerr.flush();
    pid_t child = ::fork();
    if (child < 0) {
        work();
        return;
    }
    if (child == 0) {
        int status = 0;
        try {
            work();
        } catch (const Tern::Error& error) {
            std::cerr << "Writing the store at " << path << " failed: " << error.message() << "\n";
            status = 1;
        } catch (const std::exception& error) {
            std::cerr << "Writing the store at " << path << " failed: " << error.what() << "\n";
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw Tern::Error("The store generator failed for " + path);
    }
}

// Copies are large; a run that was killed before it could remove its own leaves one behind. Those
// of processes that no longer exist go.
void removeAbandonedScratchCopies() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cacheFolder(), error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("scratch-", 0) != 0) {
            continue;
        }
        pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + 8));
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) {
            fs::remove(entry.path(), error);
        }
    }
}

}  // namespace

std::string HistoryShape::describe() const {
    std::ostringstream text;
    text << "clippings " << clippings << ", text " << minTextBytes << ".." << maxTextBytes
         << " B, image 1/" << imageEvery << " of " << imageBytes << " B, starred " << starredPercent
         << "% in " << lists << " lists, apps " << applications << ", dates " << firstCreationDate
         << "+" << secondsBetweenClippings << "s, seed " << seed;
    // Only when set, so that the stores cached before the field existed keep their names.
    if (unstarredClippings > 0) {
        text << ", unstarred " << unstarredClippings;
    }
    return text.str();
}

std::string randomText(std::uint64_t seed, std::size_t length) {
    static constexpr char kLetters[] = "etaoinshrdlucmfwypvbgkjqxz";
    std::mt19937_64 random(seed);
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        if (!text.empty()) {
            text += ' ';
        }
        std::size_t word = 1 + random() % 12;
        for (std::size_t i = 0; i < word && text.size() < length; ++i) {
            // Skewed towards the front of the table, as letters in real words are.
            std::size_t pick = random() % 26;
            text += kLetters[pick * pick / 26];
        }
    }
    text.resize(length);
    return text;
}

// The random words never hold a "z", so words with one are found exactly where they were planted,
// at known rates, for the search benchmarks: one clipping in 50, one in 200 (with diacritics), one
// in 1,000, and a two-letter token in another one in 1,000. Image clippings (index % 20 == 19) have
// no text, so no rate falls on them.
std::string plantedWord(std::size_t index) {
    if (index % 50 == 7) {
        return "zephyr";
    }
    if (index % 200 == 17) {
        return "Crème Brûlée";
    }
    if (index % 1000 == 123) {
        return "zanzibar";
    }
    if (index % 1000 == 456) {
        return "zx";
    }
    return {};
}

// Which clippings are filed in a list, by index (0 is the oldest), for a shape with a count of
// unstarred clippings; empty when the main random stream decides as it goes. Decided from the
// newest back, with a stream of its own.
std::vector<bool> filedClippings(const HistoryShape& shape) {
    if (shape.unstarredClippings == 0 || shape.lists == 0) {
        return {};
    }
    std::vector<bool> filed(shape.clippings, true);
    std::mt19937_64 random(shape.seed ^ 0x5eed0f11edULL);
    std::size_t unstarred = 0;
    for (std::size_t index = shape.clippings;
         index-- > 0 && unstarred < shape.unstarredClippings;) {
        if (random() % 100 >= shape.starredPercent) {
            filed[index] = false;
            ++unstarred;
        }
    }
    return filed;
}

void generateHistory(const HistoryShape& shape, const std::string& path) {
    auto coordinator = StoreCoordinator::open(pasteboardModel(), path);
    auto context = coordinator->makeMainContext();
    std::mt19937_64 random(shape.seed);

    std::vector<std::shared_ptr<PasteboardContentsApp>> applications;
    for (std::size_t i = 0; i < shape.applications; ++i) {
        applications.push_back(PasteboardContentsApp::createWithName(
            "Application " + std::to_string(i), "org.example.app" + std::to_string(i), {},
            *context));
    }
    std::vector<std::shared_ptr<PasteboardContentsList>> lists;
    for (std::size_t i = 0; i < shape.lists; ++i) {
        lists.push_back(PasteboardContentsList::createWithName(
            "List " + std::to_string(i), {}, *context,
            dateFromSecondsSince1970(shape.firstCreationDate)));
    }
    // The one-time tasks of a store's first launch find nothing to do in what is generated here, as
    // in a history that grew under the app; marked done, they leave a launch to time what every
    // launch does.
    for (std::uint64_t marker :
         {MarkerCRC64::kOrphanedItemsRemoved, MarkerCRC64::kLinkStringsRefreshed,
          MarkerCRC64::kIconKindsRecomputed}) {
        PasteboardContentsItemsWrapper::createWithCRC64(marker, 0, std::nullopt, *context);
    }
    context->save();

    const std::size_t textSpan = shape.maxTextBytes - shape.minTextBytes + 1;
    const std::vector<bool> filed = filedClippings(shape);
    for (std::size_t index = 0; index < shape.clippings; ++index) {
        std::vector<PasteboardItem> items;
        if (shape.imageEvery > 0 && index % shape.imageEvery == shape.imageEvery - 1) {
            items.push_back(itemWith("public.png", randomBytes(random, shape.imageBytes)));
        } else {
            std::size_t length = shape.minTextBytes + random() % textSpan;
            std::string text = randomText(random(), length);
            std::string planted = plantedWord(index);
            if (!planted.empty()) {
                // In the middle, where a search walks through some text before it finds the word.
                text.replace(length / 2, planted.size(), planted);
            }
            items.push_back(itemWith(PasteboardType::kString, byteArrayFromString(text)));
        }
        auto contents = PasteboardContents::createWithItems(
            items, *context, dateFromSecondsSince1970(shape.creationDateOf(index)));
        // The default rank, as every clipping has once the store has been opened by the app.
        contents->setRankInList(0);
        if (!applications.empty()) {
            contents->setApplication(applications[random() % applications.size()]);
        }
        // The main stream draws the list only for a filed clipping, as it always has.
        const bool starred = lists.empty()   ? false
                             : filed.empty() ? random() % 100 < shape.starredPercent
                                             : filed[index];
        if (starred) {
            contents->setList(lists[random() % lists.size()]);
        }
        if ((index + 1) % kClippingsPerSave == 0 || index + 1 == shape.clippings) {
            context->save();
            // Lists and applications gather their entries as clippings join them; turning them
            // back into faults lets go of the saved batch.
            for (const auto& list : lists) {
                context->refresh(list);
            }
            for (const auto& application : applications) {
                context->refresh(application);
            }
        }
    }
}

// A cached store of the same shape written for an older model version, if one is complete.
std::optional<fs::path> olderModelHistory(const HistoryShape& shape) {
    std::error_code error;
    std::string prefix = "history-" + std::to_string(shape.clippings) + "-";
    for (const auto& entry : fs::directory_iterator(cacheFolder(), error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !name.ends_with(".storedata")) {
            continue;
        }
        auto size = fs::file_size(entry.path(), error);
        fs::path marker = entry.path().string() + ".marker";
        if (error || !fs::exists(marker) || fs::exists(entry.path().string() + "-wal", error)) {
            continue;
        }
        std::string written = readFile(marker);
        for (std::int64_t version = 1; version < kPasteboardModelVersion; ++version) {
            if (written == markerText(shape, size, version)) {
                return entry.path();
            }
        }
    }
    return std::nullopt;
}

std::string cachedHistory(const HistoryShape& shape) {
    fs::path folder = cacheFolder();
    fs::create_directories(folder);
    std::ostringstream name;
    name << "history-" << shape.clippings << "-" << std::hex
         << std::hash<std::string>{}(markerText(shape, 0)) << ".storedata";
    fs::path path = folder / name.str();
    fs::path marker = path.string() + ".marker";

    // A log with frames holds changes the file lacks; an empty one is what a reader that could not
    // remove it (the sqlite3 shell with -readonly) leaves behind, and changes nothing.
    std::error_code error;
    std::error_code noLog;
    auto size = fs::file_size(path, error);
    auto logSize = fs::file_size(path.string() + "-wal", noLog);
    if (!error && (noLog || logSize == 0) && fs::exists(marker) &&
        readFile(marker) == markerText(shape, size)) {
        return path.string();
    }

    fs::remove(marker, error);
    removeWithCompanions(path);
    fs::path building = path.string() + ".building";
    removeWithCompanions(building);
    if (auto older = olderModelHistory(shape)) {
        // Generating a million clippings takes most of an hour; migrating them, minutes.
        std::cerr << "Upgrading the store of " << shape.describe() << " at " << *older << " ...\n";
        fs::rename(*older, building);
        fs::remove(older->string() + ".marker", error);
        runInChild([&] { upgradeHistory(building.string()); }, building.string());
    } else {
        std::cerr << "Generating a store of " << shape.describe() << " at " << path << " ...\n";
        runInChild([&] { generateHistory(shape, building.string()); }, building.string());
    }
    // The generator closed the store, which folded the log back into the file.
    fs::rename(building, path);
    removeWithCompanions(building);
    std::ofstream(marker) << markerText(shape, fs::file_size(path));
    return path.string();
}

std::string scratchCopyOf(const std::string& source) {
    removeAbandonedScratchCopies();
    fs::path copy = cacheFolder() / ("scratch-" + std::to_string(::getpid()) + "-" +
                                     fs::path(source).filename().string());
    removeWithCompanions(copy);
    fs::copy_file(source, copy);
    // Written out now, so that the kernel's write-back of the copy does not fall into the timings
    // of the benchmark that uses it.
    if (int file = ::open(copy.c_str(), O_RDONLY); file >= 0) {
        ::fsync(file);
        ::close(file);
    }
    return copy.string();
}

void removeStore(const std::string& path) {
    removeWithCompanions(path);
}

}  // namespace QuillboxBench
