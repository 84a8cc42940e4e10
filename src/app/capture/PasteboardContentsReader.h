// PasteboardContentsReader: reads the pasteboard into one clipping, again and again, because many
// applications put their content on the pasteboard in stages. A sequence reads at once, then every
// rereadTimeInterval (0.3 s) while the content keeps growing; it ends when a read is no larger than
// the content so far, after three empty reads, when the pasteboard changes again (cut short), or
// when a new sequence starts (cut short). So every capture reads at least twice.
//
// The clipping handed to onUpdate keeps its identity through a sequence: the first update creates
// it in the context, later ones give it the newer content. A smaller read never replaces what was
// read before. Content marked secret (PasteboardTransfer.h) is never read beyond that mark: the
// sequence calls onSecret and ends cut short.
//
// A re-read that gives the same types with the same bytes as the read before is nothing new: it is
// compared byte for byte (at once when the pasteboard hands out the very same buffers) instead of
// being extracted into a clipping and checksummed; any other re-read is extracted as usual.
//
// Callbacks are copied before they are called, and may start or stop sequences. Destroying the
// reader ends a running sequence without calling anything: its owner may be half destroyed.
//
// Lifetime: the pasteboard, the context and the run loop must outlive the reader. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "platform/Clock.h"
#include "platform/PasteboardItem.h"
#include "platform/Timer.h"

namespace Quillbox {

class Pasteboard;
class RunLoop;

class PasteboardContentsReader {
  public:
    using OnUpdate = std::function<void(const std::shared_ptr<PasteboardContents>& contents)>;
    // The final clipping (or none) and whether the sequence was cut short.
    using OnStop =
        std::function<void(const std::shared_ptr<PasteboardContents>& contents, bool cutShort)>;
    using OnSecret = std::function<void()>;

    static constexpr TimeInterval kRereadTimeInterval = 0.3;
    // A sequence with more empty reads than this ends.
    static constexpr std::size_t kMaximumEmptyReads = 2;

    explicit PasteboardContentsReader(RunLoop& runLoop);
    ~PasteboardContentsReader();
    PasteboardContentsReader(const PasteboardContentsReader&) = delete;
    PasteboardContentsReader& operator=(const PasteboardContentsReader&) = delete;

    void setupWithPasteboard(Pasteboard& pasteboard, ObjectContext& context,
                             PasteboardTypeSet typesToAvoid);

    // Ends a running sequence (its onStop learns it was cut short) and starts a new one at the
    // pasteboard's current change count.
    void readCurrentContents(OnUpdate onUpdate, OnStop onStop, OnSecret onSecret);
    // Ends the running sequence, if any; onStop learns whether it was cut short.
    void stopReading();

    bool readingInProgress() const { return readingInProgress_; }
    const std::shared_ptr<PasteboardContents>& contentsSoFar() const { return contentsSoFar_; }

  private:
    void readContentsAtChangeCount(std::int64_t changeCount);
    void mayUpdateContentsSoFarWith(const std::shared_ptr<PasteboardContents>& read,
                                    std::size_t readLength);
    void scheduleReread(std::int64_t changeCount);
    // The data of every type that is read, item by item, in order.
    using ReadData = std::vector<std::pair<std::string, PasteboardItem::Data>>;
    ReadData readDataOf(const std::vector<PasteboardItem>& items) const;

    RunLoop& runLoop_;
    Pasteboard* pasteboard_ = nullptr;
    ObjectContext* context_ = nullptr;
    PasteboardTypeSet typesToAvoid_;

    bool readingInProgress_ = false;
    // Counts sequences, so that a read can tell whether a callback ended its sequence.
    std::uint64_t sequence_ = 0;
    std::shared_ptr<PasteboardContents> contentsSoFar_;
    std::size_t contentsSoFarLength_ = 0;
    std::size_t noContentsReadCount_ = 0;
    // What the last read of the sequence read.
    ReadData lastRead_;
    OnUpdate onUpdate_;
    OnStop onStop_;
    OnSecret onSecret_;
    std::unique_ptr<Timer> rereadTimer_;
};

}  // namespace Quillbox
