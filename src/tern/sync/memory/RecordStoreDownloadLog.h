// RecordStoreDownloadLog: the download log of a RecordStoreClient: a change log that also keeps
// where the client stands with the store: the change token, the zone generation it belongs to,
// and the change tag of every record the client has seen. They live in the same file as the
// downloaded changes and the store's clock, so that all of them are written together and survive
// a restart together; a client that forgot its tags would see its own records as changed on the
// store at every upload, and one that forgot its generation would trust a clock of a zone that is
// gone.
//
// Same contracts as ChangeLog; failures are thrown as Tern::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tern/sync/ChangeLog.h"

namespace Tern::Sync {

class RecordStoreDownloadLog final : public ChangeLog {
  public:
    RecordStoreDownloadLog(const std::string& path, const SQLiteLogOptions& options);

    // Empty before the first download.
    std::string token();
    // 0 before the first download.
    std::uint64_t generation();
    void setPosition(const std::string& token, std::uint64_t generation);

    std::optional<std::string> tag(const std::string& recordName);
    void setTag(const std::string& recordName, const std::string& tag);
};

}  // namespace Tern::Sync
