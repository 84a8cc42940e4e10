/*
 * Streams the store's saved history to `out` as newline-separated JSON records. The order is a
 * header, then applications, then lists, then each list's clippings, then the clippings without a
 * list, then an end record holding the number of clippings written. Exporter opens its own read
 * connection, and run wraps every query in one deferred transaction so the counts and the rows
 * agree. Records are built in line_, a text buffer shared by every write method, and handed to the
 * stream by flush. Applications and lists are renumbered from zero in output order, so
 * writeApplications and writeLists must run before any writeClippings, which refers to those
 * numbers.
 */
#include "app/backup/HistoryExport.h"

#include <unordered_map>
#include <vector>

#include "app/backup/JsonText.h"
#include "app/model/PasteboardModel.h"
#include "app/model/TypesAndDataEncoding.h"
#include "platform/Base64.h"
#include "store/EntityTable.h"
#include "store/StoreConnection.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteCursor.h"
#include "tern/sqlite/SQLiteRow.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {
namespace {

// How many clippings pass between calls to flush(false) and to the progress callback; flush still
// writes nothing until the buffer holds kFlushBytes.
constexpr std::uint64_t kProgressEvery = 1'000;
// Lines gather in a buffer that goes to the stream once it holds this much.
constexpr std::size_t kFlushBytes = 1 << 20;

using Row = Tern::SQLiteRow;

// The SQL names of the store's tables and columns, from the model.
struct Schema {
    // Each entity is looked up once and held by reference, so the model must outlive the Schema;
    // the dereference requires every one of these five entities to exist in it.
    explicit Schema(const Model& model)
        : contents(*model.entity(EntityName::kContents)),
          wrapper(*model.entity(EntityName::kItemsWrapper)),
          item(*model.entity(EntityName::kItem)),
          app(*model.entity(EntityName::kApp)),
          list(*model.entity(EntityName::kList)) {}

    std::string table(const EntityDescription& entity) const { return EntityTable::table(entity); }
    // Qualifies a key's SQL column with a table alias, e.g. alias "c" and key "name" give "c."
    // plus the attribute's column; a key that is not an attribute is taken as a relationship, and
    // EntityTable gives its column.
    static std::string column(const EntityDescription& entity, std::string_view key,
                              const std::string& alias) {
        if (const auto* attribute = entity.attribute(key)) {
            return alias + "." + EntityTable::column(*attribute);
        }
        return alias + "." + EntityTable::column(*entity.relationship(key));
    }
    // The column EntityTable gives for a relationship's order, qualified by the alias; the queries
    // sort on it so rows come out in their stored order within that relationship.
    static std::string orderColumn(const EntityDescription& entity, std::string_view key,
                                   const std::string& alias) {
        return alias + "." + EntityTable::orderColumn(*entity.relationship(key));
    }
    // Such an attribute lives in a table of its own whose rows point back through "_owner", as
    // itemQuery's joins show.
    std::string lazyTable(const EntityDescription& entity, std::string_view key) const {
        return EntityTable::lazyTable(entity, *entity.attribute(key));
    }

    const EntityDescription& contents;
    const EntityDescription& wrapper;
    const EntityDescription& item;
    const EntityDescription& app;
    const EntityDescription& list;
};

// Columns of the clipping query, in this order.
enum ClippingColumn {
    // These values are the column indexes handed to the Row getters, so they must stay in step
    // with the SELECT list in clippingQuery; kWrapperID is w."_id", the key that writeItems binds.
    kName,
    kCreationDate,
    kLastUseDate,
    kUseCount,
    kDesc,
    kRankInList,
    kShortcut,
    kApplication,
    kWrapperID,
    kCRC64,
    kKinds,
};

// With inList, the list's row ID is bound as ?1 and rows sort by the list's order column; without
// it, only rows with no list come out, sorted by row ID. The inner join drops contents without a
// wrapper, as countClippings does, and the row ID is the last sort key in both cases, so equal
// stores give equal output.
std::string clippingQuery(const Schema& s, bool inList) {
    const auto& c = s.contents;
    std::string sql =
        "SELECT " + Schema::column(c, "name", "c") + ", " + Schema::column(c, "creationDate", "c") +
        ", " + Schema::column(c, "lastUseDate", "c") + ", " + Schema::column(c, "useCount", "c") +
        ", " + Schema::column(c, "desc", "c") + ", " + Schema::column(c, "rankInList", "c") + ", " +
        Schema::column(c, "shortcut", "c") + ", " + Schema::column(c, "application", "c") +
        ", w.\"_id\", " + Schema::column(s.wrapper, "crc64", "w") + ", " +
        Schema::column(s.wrapper, "kinds", "w") + " FROM " + s.table(c) + " c JOIN " +
        s.table(s.wrapper) + " w ON w.\"_id\" = " + Schema::column(c, "itemsWrapper", "c");
    if (inList) {
        return sql + " WHERE " + Schema::column(c, "list", "c") + " = ?1 ORDER BY " +
               Schema::orderColumn(c, "list", "c") + ", c.\"_id\"";
    }
    return sql + " WHERE " + Schema::column(c, "list", "c") + " IS NULL ORDER BY c.\"_id\"";
}

// Left joins keep an item that has no lazy row for typesAndData or for the bookmark; that column
// is then NULL, and writeItems writes an empty types list or a null bookmark.
std::string itemQuery(const Schema& s) {
    const auto& i = s.item;
    return "SELECT t.\"value\", b.\"value\" FROM " + s.table(i) + " i LEFT JOIN " +
           s.lazyTable(i, "typesAndData") + " t ON t.\"_owner\" = i.\"_id\" LEFT JOIN " +
           s.lazyTable(i, "bookmarkForFileURL") + " b ON b.\"_owner\" = i.\"_id\" WHERE " +
           Schema::column(i, "wrapper", "i") + " = ?1 ORDER BY " +
           Schema::orderColumn(i, "wrapper", "i") + ", i.\"_id\"";
}

// Writes the column as an escaped JSON string, or null when row.text yields no value.
void appendOptionalString(std::string& out, const Row& row, int column) {
    if (auto text = row.text(column)) {
        appendJsonString(out, *text);
    } else {
        out += "null";
    }
}

// Icons and bookmarks are written as quoted base64, encoded straight into `out`.
void appendOptionalBase64(std::string& out, const Row& row, int column) {
    if (row.isNull(column)) {
        out += "null";
        return;
    }
    out += '"';
    appendBase64(out, row.blob(column));
    out += '"';
}

// The stored number is written unchanged; the importer reads it back as seconds since 1970 through
// dateFromSecondsSince1970.
void appendOptionalDate(std::string& out, const Row& row, int column) {
    if (row.isNull(column)) {
        out += "null";
    } else {
        appendJsonNumber(out, row.doubleValue(column));
    }
}

void appendOptionalInteger(std::string& out, const Row& row, int column) {
    if (row.isNull(column)) {
        out += "null";
    } else {
        appendJsonNumber(out, row.int64(column));
    }
}

// Always writes exactly sixteen lowercase hex digits, most significant nibble first and
// zero-padded: 255 gives "00000000000000ff". The shift steps down from 60 to 0, taking one nibble
// each time.
void appendHex16(std::string& out, std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
    out += '"';
}

// Holds the state of one export. The ID maps and counters it fills are never reset, so run is
// called once per Exporter.
class Exporter {
  public:
    // Members are initialised in declaration order, so schema_ is ready before itemQuery_ and
    // connection_ before database_, which is taken from it. The item query is built once because
    // its text does not depend on the clipping.
    Exporter(StoreCoordinator& store, std::ostream& out, const BackupProgress& progress)
        : schema_(store.model()),
          connection_(store.openReadConnection()),
          database_(connection_->database()),
          out_(out),
          progress_(progress),
          itemQuery_(itemQuery(schema_)) {}

    // The order of the steps matters. The header needs total_, and the clipping records need the
    // ID maps that writeApplications and writeLists fill. The end record holds the number actually
    // written, which the importer checks against the clippings it read.
    ExportSummary run() {
        // One read transaction: every query below sees the same saved history.
        Tern::SQLiteTransaction snapshot(database_, Tern::SQLiteTransaction::Mode::Deferred);
        total_ = countClippings();
        writeHeader();
        writeApplications();
        writeLists();
        for (const auto& [rowID, id] : listIDs_) {
            writeClippings(rowID, id);
        }
        // The clippings without a list come last, each with "list":null.
        writeClippings(std::nullopt, std::nullopt);
        line_ += "{\"record\":\"";
        line_ += BackupFormat::kEnd;
        line_ += "\",\"clippings\":";
        appendJsonNumber(line_, summary_.clippings);
        line_ += "}\n";
        // Forces out whatever is buffered and flushes the stream; a stream failure throws here,
        // before commit is reached.
        flush(true);
        snapshot.commit();
        // A final report, so the caller sees the end even when the count is not a multiple of
        // kProgressEvery; e.g. 2,500 clippings give reports at 1,000, 2,000 and 2,500.
        if (progress_) {
            progress_(summary_.clippings, total_);
        }
        return summary_;
    }

  private:
    // Returns the first column of the first row, or 0 when the query gives no row.
    std::uint64_t countOf(const std::string& sql) {
        auto statement = database_.prepare(sql);
        Tern::SQLiteCursor cursor(*statement);
        auto row = cursor.next();
        return row ? static_cast<std::uint64_t>(row->int64(0)) : 0;
    }

    // Uses the same join as clippingQuery, so total_ counts the same rows the export will write,
    // listed and unlisted together.
    std::uint64_t countClippings() {
        return countOf("SELECT COUNT(*) FROM " + schema_.table(schema_.contents) + " c JOIN " +
                       schema_.table(schema_.wrapper) + " w ON w.\"_id\" = " +
                       Schema::column(schema_.contents, "itemsWrapper", "c"));
    }

    // Both counts are taken inside the run's transaction, so they match the records that follow.
    void writeHeader() {
        const std::uint64_t lists = countOf("SELECT COUNT(*) FROM " + schema_.table(schema_.list));
        const std::uint64_t apps = countOf("SELECT COUNT(*) FROM " + schema_.table(schema_.app));
        line_ += "{\"format\":";
        appendJsonString(line_, BackupFormat::kFormatName);
        line_ += ",\"version\":";
        appendJsonNumber(line_, BackupFormat::kVersion);
        line_ += ",\"clippings\":";
        appendJsonNumber(line_, total_);
        line_ += ",\"lists\":";
        appendJsonNumber(line_, lists);
        line_ += ",\"applications\":";
        appendJsonNumber(line_, apps);
        line_ += "}\n";
    }

    // Row ID is the final tiebreak after bundle ID and name, so two applications with equal keys
    // still come out in a fixed order.
    void writeApplications() {
        const auto& a = schema_.app;
        auto statement = database_.prepare(
            "SELECT a.\"_id\", " + Schema::column(a, "name", "a") + ", " +
            Schema::column(a, "bundleID", "a") + ", " + Schema::column(a, "icon", "a") + ", " +
            Schema::column(a, "blacklisted", "a") + " FROM " + schema_.table(a) + " a ORDER BY " +
            Schema::column(a, "bundleID", "a") + ", " + Schema::column(a, "name", "a") +
            ", a.\"_id\"");
        Tern::SQLiteCursor cursor(*statement);
        while (auto row = cursor.next()) {
            // The file id is the record's position: the first application gets 0, the second 1,
            // and so on. appIDs_ maps the store row ID to it for writeClipping.
            const std::int64_t id = static_cast<std::int64_t>(appIDs_.size());
            appIDs_.emplace(row->int64(0), id);
            line_ += "{\"record\":\"";
            line_ += BackupFormat::kApplication;
            line_ += "\",\"id\":";
            appendJsonNumber(line_, id);
            line_ += ",\"name\":";
            appendOptionalString(line_, *row, 1);
            line_ += ",\"bundleID\":";
            appendOptionalString(line_, *row, 2);
            line_ += ",\"icon\":";
            appendOptionalBase64(line_, *row, 3);
            line_ += ",\"blacklisted\":";
            // Any nonzero stored value is written as true.
            line_ += row->int64(4) != 0 ? "true" : "false";
            line_ += "}\n";
            ++summary_.applications;
        }
    }

    void writeLists() {
        const auto& l = schema_.list;
        auto statement = database_.prepare(
            "SELECT l.\"_id\", " + Schema::column(l, "name", "l") + ", " +
            Schema::column(l, "icon", "l") + ", " + Schema::column(l, "creationDate", "l") + ", " +
            Schema::column(l, "keyEquivalent", "l") + ", " +
            Schema::column(l, "keyEquivalentModifierMask", "l") + " FROM " + schema_.table(l) +
            " l ORDER BY " + Schema::column(l, "creationDate", "l") + ", " +
            Schema::column(l, "name", "l") + ", l.\"_id\"");
        Tern::SQLiteCursor cursor(*statement);
        while (auto row = cursor.next()) {
            // Numbered like applications. listIDs_ keeps this order, and run writes each list's
            // clippings in it.
            const std::int64_t id = static_cast<std::int64_t>(listIDs_.size());
            listIDs_.emplace_back(row->int64(0), id);
            line_ += "{\"record\":\"";
            line_ += BackupFormat::kList;
            line_ += "\",\"id\":";
            appendJsonNumber(line_, id);
            line_ += ",\"name\":";
            appendOptionalString(line_, *row, 1);
            line_ += ",\"icon\":";
            appendOptionalBase64(line_, *row, 2);
            line_ += ",\"creationDate\":";
            appendOptionalDate(line_, *row, 3);
            line_ += ",\"keyEquivalent\":";
            appendOptionalString(line_, *row, 4);
            line_ += ",\"keyEquivalentModifierMask\":";
            appendJsonNumber(line_, row->int64(5));
            line_ += "}\n";
            ++summary_.lists;
        }
    }

    // The clippings of the list with this row ID and id in the file, or the unstarred ones.
    void writeClippings(std::optional<std::int64_t> list, std::optional<std::int64_t> listID) {
        auto& statement = connection_->statement(clippingQuery(schema_, list.has_value()));
        // For a list, its store row ID fills ?1; the unlisted query has no parameter.
        if (list) {
            statement.bindInt64(1, *list);
        }
        Tern::SQLiteCursor cursor(statement);
        while (auto row = cursor.next()) {
            // listID is the id in the file, not the store row ID, so the record refers to the list
            // record written earlier.
            writeClipping(*row, listID);
            // The count goes up before the test, so the 1,000th, 2,000th, ... clipping triggers a
            // flush attempt and a progress report.
            if (++summary_.clippings % kProgressEvery == 0) {
                flush(false);
                if (progress_) {
                    progress_(summary_.clippings, total_);
                }
            }
        }
    }

    void writeClipping(const Row& row, std::optional<std::int64_t> listID) {
        line_ += "{\"record\":\"";
        line_ += BackupFormat::kClipping;
        line_ += "\",\"creationDate\":";
        appendOptionalDate(line_, row, kCreationDate);
        line_ += ",\"lastUseDate\":";
        appendOptionalDate(line_, row, kLastUseDate);
        line_ += ",\"useCount\":";
        // The stored signed value is cast to unsigned, so the number keeps its bits.
        appendJsonNumber(line_, static_cast<std::uint64_t>(row.int64(kUseCount)));
        line_ += ",\"name\":";
        appendOptionalString(line_, row, kName);
        line_ += ",\"desc\":";
        appendOptionalString(line_, row, kDesc);
        line_ += ",\"rankInList\":";
        appendOptionalInteger(line_, row, kRankInList);
        line_ += ",\"shortcut\":";
        appendOptionalString(line_, row, kShortcut);
        line_ += ",\"list\":";
        if (listID) {
            appendJsonNumber(line_, *listID);
        } else {
            line_ += "null";
        }
        line_ += ",\"application\":";
        // A NULL application and a row ID that no exported application has both become null.
        auto app = row.isNull(kApplication) ? appIDs_.end() : appIDs_.find(row.int64(kApplication));
        if (app != appIDs_.end()) {
            appendJsonNumber(line_, app->second);
        } else {
            line_ += "null";
        }
        line_ += ",\"crc64\":";
        // The checksum is stored as a signed 64-bit integer; the cast to unsigned keeps its bits,
        // so appendHex16 writes the full 16 digits.
        appendHex16(line_, static_cast<std::uint64_t>(row.int64(kCRC64)));
        line_ += ",\"kinds\":";
        appendJsonNumber(line_, static_cast<std::uint64_t>(row.int64(kKinds)));
        line_ += ",\"items\":[";
        // The item query runs while the clipping cursor is still open, on a second prepared
        // statement of the same connection.
        writeItems(row.int64(kWrapperID));
        line_ += "]}\n";
    }

    // Writes the item objects of one wrapper, separated by commas, in the wrapper's order.
    void writeItems(std::int64_t wrapperID) {
        auto& statement = connection_->statement(itemQuery_);
        statement.bindInt64(1, wrapperID);
        Tern::SQLiteCursor cursor(statement);
        bool first = true;
        while (auto row = cursor.next()) {
            line_ += first ? "{\"types\":[" : ",{\"types\":[";
            first = false;
            std::vector<PasteboardContentsItemTypeAndData> pairs;
            // A NULL typesAndData leaves pairs empty and writes "types":[]; only a decode failure
            // counts as unreadable.
            if (!row->isNull(0)) {
                try {
                    pairs = decodeTypesAndData(row->blob(0));
                } catch (const Tern::Error&) {
                    // The program reads such an item as one without types; so does the backup.
                    ++summary_.unreadableItems;
                }
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                line_ += i == 0 ? "{\"type\":" : ",{\"type\":";
                appendJsonString(line_, pairs[i].type());
                line_ += ",\"data\":\"";
                appendBase64(line_, pairs[i].data());
                line_ += "\"}";
            }
            line_ += "],\"bookmark\":";
            appendOptionalBase64(line_, *row, 1);
            line_ += '}';
        }
    }

    // With always false, it writes only once line_ holds kFlushBytes (1,048,576 bytes). With
    // always true, it writes whatever is buffered and flushes the stream. The stream state is
    // checked each time something is written, so a failed write is thrown as an error instead of
    // being lost.
    void flush(bool always) {
        if (!always && line_.size() < kFlushBytes) {
            return;
        }
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
        line_.clear();
        if (always) {
            out_.flush();
        }
        if (!out_) {
            throw Tern::Error("Could not write the backup (is the disk full?)");
        }
    }

    Schema schema_;
    std::unique_ptr<StoreConnection> connection_;
    Tern::SQLite& database_;
    std::ostream& out_;
    // Held by reference, so the caller's callback must outlive the export; an empty callback is
    // never called.
    const BackupProgress& progress_;
    const std::string itemQuery_;
    // Holds whole records between flushes; a record is never split across two writes of one flush.
    std::string line_;
    std::uint64_t total_ = 0;
    ExportSummary summary_;
    // Row IDs of the store to the ids of the file.
    std::unordered_map<std::int64_t, std::int64_t> appIDs_;
    // Pairs of store row ID and file id, kept in a vector so run visits the lists in the order
    // their records were written.
    std::vector<std::pair<std::int64_t, std::int64_t>> listIDs_;
};

}  // namespace

// Builds a temporary Exporter and runs it; the read connection it opened goes with it when the
// call returns.
ExportSummary exportHistory(StoreCoordinator& store, std::ostream& out,
                            const BackupProgress& progress) {
    return Exporter(store, out, progress).run();
}

}  // namespace Quillbox
