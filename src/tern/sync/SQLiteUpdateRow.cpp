#include "tern/sync/SQLiteUpdateRow.h"

#include "tern/data/ByteBuffer.h"

namespace Tern::Sync {

std::unique_ptr<Update> updateFromSQLiteRow(const SQLiteRow& row) {
    std::unique_ptr<VectorClock> clock = VectorClock::fromString(row.textOrEmpty(5));
    std::shared_ptr<const Bytes> data;
    const auto blob = row.blob(7);
    if (!blob.empty()) {
        data = std::make_shared<ByteBuffer>(blob.data(), blob.size());
    }
    // Another machine may have written a type this version does not know; it is kept as it is,
    // for the merger to skip.
    const auto type = static_cast<Update::Type>(row.int64(0));
    return std::make_unique<Update>(type, row.textOrEmpty(1), row.textOrEmpty(2),
                                    row.textOrEmpty(3), static_cast<std::uint64_t>(row.int64(4)),
                                    std::move(*clock), static_cast<std::uint64_t>(row.int64(6)),
                                    std::move(data));
}

}  // namespace Tern::Sync
