/*
 * Serves the store from one in-memory zone: records_ holds each record's current version, and
 * namesBySequence_ and sequenceByName_ index each record by the sequence number of its last save,
 * so fetchChanges can page through saves in order. Tokens carry the generation, the epoch and the
 * last sequence delivered; generation_ grows when createZone re-creates a deleted zone,
 * tokenEpoch_ on expireTokens, and sequence_ with every saved record. Each callback runs before
 * its method returns.
 */
#include "tern/sync/memory/RecordServer.h"

#include <charconv>

namespace Tern::Sync {

namespace {

// Tokens read "<generation>:<epoch>:<sequence>"; expiring tokens starts a new epoch.
bool parseToken(const std::string& token, std::uint64_t (&parts)[3]) {
    const char* position = token.data();
    const char* const end = token.data() + token.size();
    for (int index = 0; index < 3; ++index) {
        const auto parsed = std::from_chars(position, end, parts[index]);
        // from_chars stops at the first non-digit; the first two numbers must be followed by ':',
        // so "1:0:7" gives {1, 0, 7} while "1:0" fails.
        if (parsed.ec != std::errc() || (index < 2 && (parsed.ptr == end || *parsed.ptr != ':'))) {
            return false;
        }
        // Steps past the ':' after the first two numbers only.
        position = parsed.ptr + (index < 2 ? 1 : 0);
    }
    // Trailing text fails the parse: "1:0:7x" is rejected.
    return position == end;
}

}  // namespace

void RecordServer::fetchChanges(const std::string& token, std::size_t pageSize,
                                std::function<void(FetchResult)> callback) {
    FetchResult result;
    std::uint64_t after = 0;
    if (!hasZone_) {
        result.status = Status::ZoneNotFound;
    } else if (!token.empty()) {
        std::uint64_t parts[3] = {};
        // A token that does not parse is treated like one from another generation, so the client
        // starts over as for a missing zone.
        if (!parseToken(token, parts) || parts[0] != generation_) {
            result.status = Status::ZoneNotFound;
        } else if (parts[1] != tokenEpoch_) {
            result.status = Status::TokenExpired;
        }
        after = parts[2];
    }
    if (result.status != Status::Ok) {
        callback(std::move(result));
        return;
    }
    result.generation = generation_;
    std::uint64_t last = after;
    // upper_bound skips everything saved at or before the token's sequence; each record keeps only
    // its latest sequence, so a record saved twice since the token comes once.
    for (auto entry = namesBySequence_.upper_bound(after); entry != namesBySequence_.end();
         ++entry) {
        // The check comes before each push, so moreComing is set only when a record is left over:
        // with pageSize 2, three records give a page of two and moreComing, while exactly two give
        // moreComing false.
        if (result.records.size() == pageSize) {
            result.moreComing = true;
            break;
        }
        result.records.push_back(records_.at(entry->second));
        last = entry->first;
    }
    // An empty page keeps the token's old sequence, so the next fetch resumes at the same place.
    result.token = std::to_string(generation_) + ":" + std::to_string(tokenEpoch_) + ":" +
                   std::to_string(last);
    callback(std::move(result));
}

void RecordServer::fetchRecord(const std::string& name,
                               std::function<void(Status, std::optional<StoredRecord>)> callback) {
    if (!hasZone_) {
        callback(Status::ZoneNotFound, std::nullopt);
        return;
    }
    const auto record = records_.find(name);
    callback(Status::Ok, record != records_.end() ? std::optional(record->second) : std::nullopt);
}

void RecordServer::saveRecords(std::uint64_t generation, std::vector<Save> saves,
                               std::function<void(SaveResult)> callback) {
    SaveResult result;
    if (!hasZone_ || generation != generation_) {
        result.status = Status::ZoneNotFound;
        callback(std::move(result));
        return;
    }
    // Every tag is checked before anything is written, which makes the batch all or nothing; a
    // missing record matches only a save with no expected tag.
    for (const Save& save : saves) {
        const auto current = records_.find(save.record.name);
        const std::optional<std::string> tag =
            current != records_.end() ? std::optional(current->second.changeTag) : std::nullopt;
        if (tag != save.expectedTag) {
            result.conflicts.push_back(save.record.name);
        }
    }
    if (!result.conflicts.empty()) {
        result.status = Status::Conflict;
        callback(std::move(result));
        return;
    }
    for (Save& save : saves) {
        StoredRecord& record = records_[save.record.name];
        record = std::move(save.record);
        // Each record takes its own sequence: a batch of three after sequence 4 gets 5, 6 and 7,
        // and in generation 1 tags "tag-1-5" to "tag-1-7".
        ++sequence_;
        record.changeTag = "tag-" + std::to_string(generation_) + "-" + std::to_string(sequence_);
        // Drops the record's previous sequence entry, so namesBySequence_ keeps one entry per
        // record.
        if (const auto old = sequenceByName_.find(record.name); old != sequenceByName_.end()) {
            namesBySequence_.erase(old->second);
        }
        sequenceByName_[record.name] = sequence_;
        namesBySequence_[sequence_] = record.name;
        result.saved.push_back(record);
    }
    callback(std::move(result));
}

void RecordServer::createZone(std::function<void(Status)> callback) {
    // Creating a zone that exists changes nothing, so its tokens and tags stay valid.
    if (!hasZone_) {
        hasZone_ = true;
        ++generation_;
    }
    callback(Status::Ok);
}

void RecordServer::expireTokens() {
    ++tokenEpoch_;
}

void RecordServer::deleteZone() {
    // sequence_ and tokenEpoch_ are kept; the generation that createZone adds is what turns old
    // tokens and tags away.
    hasZone_ = false;
    records_.clear();
    namesBySequence_.clear();
    sequenceByName_.clear();
}

}  // namespace Tern::Sync
