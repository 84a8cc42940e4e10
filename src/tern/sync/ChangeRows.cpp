#include "tern/sync/ChangeRows.h"

#include <string>

#include "tern/data/ByteBuffer.h"

namespace Tern::Sync {

Change changeFromRow(const SQLiteRow& row, bool withPayload) {
    const auto clockText = row.text(3);
    VectorClock clock = clockText ? *VectorClock::fromString(*clockText) : VectorClock();
    std::shared_ptr<const Bytes> payload;
    if (withPayload) {
        const auto blob = row.blob(8);
        if (!blob.empty()) {
            payload = std::make_shared<ByteBuffer>(blob.data(), blob.size());
        }
    }
    // Stored types are kept as they are, even unknown ones, so that integration can recognise
    // and drop what a newer version of the program wrote.
    return Change(static_cast<Change::Type>(row.int64(0)), row.textOrEmpty(1),
                  static_cast<std::uint64_t>(row.int64(2)), std::move(clock),
                  static_cast<std::uint64_t>(row.int64(4)), row.textOrEmpty(5), row.textOrEmpty(6),
                  row.int64(7) != 0, std::move(payload));
}

}  // namespace Tern::Sync
