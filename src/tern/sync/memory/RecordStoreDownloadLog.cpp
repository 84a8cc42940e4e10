/*
 * Adds two tables to ChangeLog's database: StorePosition, one row at rowid 1 with the change token
 * and generation, and RecordTags, one tag per record name. Every access runs inside ChangeLog's
 * withPrefix and goes through its statement; reads return an empty token, 0 or no tag when the row
 * is missing, and writes replace what was there.
 */
#include "tern/sync/memory/RecordStoreDownloadLog.h"

namespace Tern::Sync {

RecordStoreDownloadLog::RecordStoreDownloadLog(const std::string& path,
                                               const SQLiteLogOptions& options)
    : ChangeLog(path, options) {
    withPrefix([&] {
        // "if not exists" leaves the tables of an existing file as they are, with their rows.
        database().exec(
            "create table if not exists StorePosition (token text not null, generation integer "
            "not null); create table if not exists RecordTags (name text primary key, tag text "
            "not null)");
    });
}

std::string RecordStoreDownloadLog::token() {
    std::string token;
    withPrefix([&] {
        statement("select token from StorePosition where rowid = 1")
            .execute([&](const SQLiteRow& row, bool& stop) {
                // A null token reads as empty, the same as no download yet.
                token = std::string(row.text(0).value_or(""));
                stop = true;
            });
    });
    return token;
}

std::uint64_t RecordStoreDownloadLog::generation() {
    std::uint64_t generation = 0;
    withPrefix([&] {
        statement("select generation from StorePosition where rowid = 1")
            .execute([&](const SQLiteRow& row, bool& stop) {
                // Stored as a signed 64-bit integer and cast back.
                generation = static_cast<std::uint64_t>(row.int64(0));
                stop = true;
            });
    });
    return generation;
}

void RecordStoreDownloadLog::setPosition(const std::string& token, std::uint64_t generation) {
    withPrefix([&] {
        SQLiteStatement& replace =
            statement("replace into StorePosition (rowid, token, generation) values (1, ?, ?)");
        replace.bindText(1, token);
        replace.bindInt64(2, static_cast<std::int64_t>(generation));
        replace.execute();
    });
}

std::optional<std::string> RecordStoreDownloadLog::tag(const std::string& recordName) {
    std::optional<std::string> tag;
    withPrefix([&] {
        SQLiteStatement& select = statement("select tag from RecordTags where name = ?");
        select.bindText(1, recordName);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            // Any row gives a value, even an empty one; no row gives none, which the client takes
            // for a record it has never seen.
            tag = std::string(row.text(0).value_or(""));
            stop = true;
        });
    });
    return tag;
}

void RecordStoreDownloadLog::setTag(const std::string& recordName, const std::string& tag) {
    withPrefix([&] {
        // name is the primary key, so replace overwrites the record's previous tag.
        SQLiteStatement& replace = statement("replace into RecordTags (name, tag) values (?, ?)");
        replace.bindText(1, recordName);
        replace.bindText(2, tag);
        replace.execute();
    });
}

}  // namespace Tern::Sync
