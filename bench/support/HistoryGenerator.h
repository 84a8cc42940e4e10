// HistoryGenerator: builds clipping stores shaped like a long-used history, for benchmarks that
// need one: text clippings of varied lengths, an image now and then, creation dates that increase,
// some clippings filed in user lists and a handful of source applications. Texts are random
// lowercase words without "z", with words planted at known rates for searches (see plantedWord in
// the source).
//
// The same shape and seed always give the same clippings (same texts, dates and checksums), so
// figures from different runs and machines compare. Building 100,000 clippings takes a while, so
// cachedHistory() keeps each generated store in a cache folder and reuses it while its marker
// (generator version, shape and file size) still matches; a changed shape or generator builds a
// new one.
//
// Not thread-safe; call from the benchmark's main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QuillboxBench {

struct HistoryShape {
    std::size_t clippings = 100'000;
    // Text lengths are spread evenly over [minTextBytes, maxTextBytes] (about 1 KiB on average).
    std::size_t minTextBytes = 200;
    std::size_t maxTextBytes = 1'850;
    // Every imageEvery-th clipping is an image ("public.png") of imageBytes random bytes.
    std::size_t imageEvery = 20;
    std::size_t imageBytes = 100 * 1024;
    // Out of every 100 clippings, this many are filed in one of `lists` user lists.
    std::size_t starredPercent = 10;
    std::size_t lists = 2;
    // When nonzero, exactly this many clippings stay unfiled: the newest, starredPercent of them
    // excepted as above, and every older clipping is filed. This is a history that already sits at
    // a history limit of this size, as after years of use with that limit.
    std::size_t unstarredClippings = 0;
    std::size_t applications = 5;
    // The first clipping's creation date (seconds since 1970) and the step between two.
    double firstCreationDate = 1.6e9;
    double secondsBetweenClippings = 60;
    std::uint64_t seed = 20261212;

    // One line naming every field, for the cache marker and benchmark labels.
    std::string describe() const;
    // The creation date given to clipping `index` (0 is the oldest).
    double creationDateOf(std::size_t index) const {
        return firstCreationDate + secondsBetweenClippings * double(index);
    }
};

// Writes a new store with the shape's clippings to `path`, which must not exist yet. Inserts in
// batches with one save per batch. Throws a Tern::Error when the store fails.
void generateHistory(const HistoryShape& shape, const std::string& path);

// The path of a store with the shape's clippings, generating it first when the cache has none. The
// cache folder is $QUILLBOX_BENCH_CACHE when set, else the one the benchmarks were built with
// (the build folder's bench-cache/), else $TMPDIR/quillbox-bench. The store is generated in a
// child process, so that the caller's memory figures do not include the generator's.
std::string cachedHistory(const HistoryShape& shape);

// Copies the store at `source` to a fresh file in the cache folder and answers its path, for
// benchmarks that change the store; the copy is removed by removeStore().
std::string scratchCopyOf(const std::string& source);
void removeStore(const std::string& path);

// Printable random text of exactly `length` bytes: words of 1 to 12 letters, spaces between them.
std::string randomText(std::uint64_t seed, std::size_t length);

}  // namespace QuillboxBench
