/*
 * Reads a backup stream line by line, parses each line as a JSON object with nlohmann::json, and
 * adds what it describes to the store through one thread context. The first nonblank line must be
 * the header. Application and list records are remembered by their file id, and clipping records
 * are parsed, checksummed and gathered into batches that writeBatch writes and saves together.
 * Lists are written before the batch that follows them, excluded applications the same way, and
 * other applications when a clipping first uses them. Secret clippings, clippings the store
 * already has and clippings repeated within a batch are counted and skipped, and the counts go
 * into the returned ImportReport or into the ImportError thrown.
 */
#include "app/backup/HistoryImport.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "app/capture/PasteboardTransfer.h"
#include "app/model/ItemsWrapperContents.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "platform/Base64.h"
#include "store/Key.h"
#include "store/ObjectContext.h"
#include "store/StoreCoordinator.h"

namespace Quillbox {
namespace {

using Json = nlohmann::json;

// What is wrong with the line being read; the caller adds the line number.
struct LineError {
    // Thrown by the field helpers and caught in run, which wraps the message with the line number.
    std::string message;
};

// A field that is absent or null is none; any other value must have the expected type.
const Json* field(const Json& object, const char* key) {
    // Null is treated as absent, so "name":null and no name at all give the same result.
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Every helper reports a type mismatch through this, so a message reads e.g. "useCount" must be a
// whole number, not negative.
[[noreturn]] void fail(const char* key, const char* expected) {
    throw LineError{"\"" + std::string(key) + "\" must be " + expected};
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(key, "a string");
    }
    return value->get<std::string>();
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        fail(key, "a number");
    }
    // Integers are accepted too and widened to double.
    return value->get<double>();
}

std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value) {
        return std::nullopt;
    }
    // nlohmann stores a nonnegative integer literal as unsigned, so both kinds are accepted here.
    // An unsigned value above 9223372036854775807, a fractional number or a non-number fails.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    }
    fail(key, "a whole number");
}

std::uint64_t unsignedOr(const Json& object, const char* key, std::uint64_t fallback) {
    const Json* value = field(object, key);
    if (!value) {
        return fallback;
    }
    // Only unsigned integers pass, so a negative, fractional or string value fails; e.g.
    // "useCount":-1 is rejected.
    if (!value->is_number_unsigned()) {
        fail(key, "a whole number, not negative");
    }
    return value->get<std::uint64_t>();
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    const Json* value = field(object, key);
    if (!value) {
        return fallback;
    }
    if (!value->is_boolean()) {
        fail(key, "true or false");
    }
    return value->get<bool>();
}

std::optional<ByteArray> optionalData(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(key, "base64 data");
    }
    ByteArray bytes;
    // Any result other than Base64Error::None rejects the field; a partly decoded result is never
    // kept.
    if (appendBytesOfBase64(bytes, value->get_ref<const std::string&>()) != Base64Error::None) {
        fail(key, "base64 data");
    }
    return bytes;
}

// An id of an application or list: names it in the records that follow.
std::int64_t recordID(const Json& object) {
    // Absent, null and negative ids all fail.
    auto id = optionalInteger(object, "id");
    if (!id || *id < 0) {
        fail("id", "a whole number, not negative");
    }
    return *id;
}

struct ParsedItem {
    std::vector<PasteboardContentsItemTypeAndData> pairs;
    std::optional<ByteArray> bookmark;
};

// The identity of a clipping: its checksum and creation date (none is a value of its own).
struct Identity {
    std::uint64_t crc64 = 0;
    std::optional<double> creationDate;
    // The defaulted comparison orders by crc64, then by creationDate, with an empty date before
    // any date; std::set relies on it.
    auto operator<=>(const Identity&) const = default;
};

struct ParsedClipping {
    std::uint64_t line = 0;
    std::optional<double> creationDate;
    std::optional<double> lastUseDate;
    std::uint64_t useCount = 0;
    std::optional<std::string> name;
    std::optional<std::string> desc;
    std::optional<std::string> shortcut;
    std::optional<std::int64_t> rankInList;
    std::optional<std::int64_t> list;
    std::optional<std::int64_t> application;
    std::vector<ParsedItem> items;
    // Computed from the items.
    std::uint64_t crc64 = 0;
    bool secret = false;

    Identity identity() const { return {crc64, creationDate}; }
};

struct ParsedApplication {
    std::optional<std::string> name;
    std::string bundleID;
    std::optional<ByteArray> icon;
    bool blacklisted = false;
    // Once written: the store's application.
    std::shared_ptr<PasteboardContentsApp> object;
};

struct ParsedList {
    // An absent name becomes an empty string, which can still match an existing list named "".
    std::string name;
    std::optional<ByteArray> icon;
    std::optional<double> creationDate;
    std::optional<std::string> keyEquivalent;
    std::int64_t keyEquivalentModifierMask = 0;
    std::shared_ptr<PasteboardContentsList> object;
};

// True when any item carries the password-manager hint type with data exactly "secret"; writeBatch
// counts such clippings and never writes them.
bool isSecret(const std::vector<ParsedItem>& items) {
    for (const auto& item : items) {
        for (const auto& pair : item.pairs) {
            if (pair.type() == kPasswordManagerHintType && stringViewOf(pair.data()) == "secret") {
                return true;
            }
        }
    }
    return false;
}

class Importer {
  public:
    Importer(StoreCoordinator& store, std::istream& in, const ImportOptions& options,
             const BackupProgress& progress)
        : in_(in), options_(options), progress_(progress) {
        try {
            context_ = store.newThreadContext();
            findExistingApplicationsAndLists();
        } catch (const Tern::Error& error) {
            throw ImportError("Could not open the store: " + error.message(), 0, report_);
        }
    }

    ImportReport run() {
        std::string text;
        bool ended = false;
        while (std::getline(in_, text)) {
            ++line_;
            // getline stops at the end of the input as well as at a line break.
            const bool complete = !in_.eof();
            // Lines holding only spaces, tabs or carriage returns are skipped anywhere, even after
            // the end record, and still advance line_.
            if (text.find_first_not_of(" \t\r") == std::string::npos) {
                continue;
            }
            if (ended) {
                throw lineError("the file goes on after its end record");
            }
            // The non-throwing parse: with exceptions turned off, invalid JSON gives a discarded
            // value instead of throwing.
            Json record = Json::parse(text, nullptr, false);
            if (record.is_discarded() || !record.is_object()) {
                // complete is false only for a final line with no line break, so a parse failure
                // there is reported as a cut-off file.
                throw lineError(complete ? "this line is not a JSON object"
                                         : "the file ends in the middle of this line");
            }
            try {
                ended = read(record);
            } catch (const LineError& error) {
                throw lineError(error.message);
            }
        }
        // bad() marks a real read failure; reaching the end of the input also ends the loop, but
        // normally.
        if (in_.bad()) {
            throw ImportError("Could not read the backup after line " + std::to_string(line_), 0,
                              report_);
        }
        if (!sawHeader_) {
            throw ImportError("The file is empty: it is not a Quillbox history backup", 0, report_);
        }
        // Batches saved before this point stay in the store; only the clippings of the unsaved
        // tail are lost.
        if (!ended) {
            throw ImportError("The file ends after line " + std::to_string(line_) +
                                  " without its end record: it is incomplete, and nothing after "
                                  "the last whole batch was imported",
                              line_, report_);
        }
        try {
            // Taken after the last save, so the count includes the clippings this import added.
            report_.unstarredClippings = static_cast<std::uint64_t>(
                context_->storedAbsentCount(EntityName::kContents, "list"));
        } catch (const Tern::Error& error) {
            throw ImportError("Could not count the unstarred clippings: " + error.message(), 0,
                              report_);
        }
        // A historyLimit of 0 means no limit; e.g. a limit of 500 with 620 unlisted clippings sets
        // the flag. Nothing is removed here; the flag only informs the caller.
        report_.exceedsHistoryLimit =
            options_.historyLimit > 0 &&
            report_.unstarredClippings > static_cast<std::uint64_t>(options_.historyLimit);
        return report_;
    }

  private:
    ImportError lineError(const std::string& message) const {
        return ImportError("Line " + std::to_string(line_) + ": " + message, line_, report_);
    }

    // Takes one record in; answers whether it was the end record.
    bool read(const Json& record) {
        // Whatever the first nonblank line is, it is read as the header, so a file that starts
        // with another record fails its format check.
        if (!sawHeader_) {
            readHeader(record);
            return false;
        }
        auto kind = optionalString(record, "record");
        if (!kind) {
            throw LineError{"the line has no \"record\" type"};
        }
        if (*kind == BackupFormat::kClipping) {
            readClipping(record);
        } else if (*kind == BackupFormat::kApplication) {
            readApplication(record);
        } else if (*kind == BackupFormat::kList) {
            readList(record);
        } else if (*kind == BackupFormat::kEnd) {
            readEnd(record);
            return true;
        }
        // Records of a later version that this one does not know are left out.
        return false;
    }

    void readHeader(const Json& record) {
        // An absent format gives an empty optional, which compares unequal, so it fails the same
        // way a wrong name does.
        if (optionalString(record, "format") != std::string(BackupFormat::kFormatName)) {
            throw LineError{"this is not a Quillbox history backup"};
        }
        auto version = optionalInteger(record, "version");
        if (!version || *version < 1) {
            fail("version", "a whole number from 1");
        }
        // Older versions down to 1 are accepted; only a newer one is refused.
        if (*version > BackupFormat::kVersion) {
            throw LineError{"this backup was written by a newer version of Quillbox (format " +
                            std::to_string(*version) + "); this version reads format " +
                            std::to_string(BackupFormat::kVersion) + " and older"};
        }
        // An absent or negative count leaves total_ empty; it is used only for progress reports.
        auto clippings = optionalInteger(record, "clippings");
        if (clippings && *clippings >= 0) {
            total_ = static_cast<std::uint64_t>(*clippings);
        }
        sawHeader_ = true;
    }

    void readApplication(const Json& record) {
        // Ids need not be contiguous or in order. Each must be unique and appear before any
        // clipping that uses it.
        const auto id = recordID(record);
        if (applications_.count(id)) {
            throw LineError{"application " + std::to_string(id) + " is defined twice"};
        }
        ParsedApplication application;
        application.name = optionalString(record, "name");
        // An absent bundle ID becomes empty, which makes storedApplication match the application
        // by name instead.
        application.bundleID = optionalString(record, "bundleID").value_or("");
        application.icon = optionalData(record, "icon");
        application.blacklisted = boolOr(record, "blacklisted", false);
        applications_.emplace(id, std::move(application));
        // An excluded application is imported even without clippings; the others with their
        // first clipping, as an application without clippings is not kept.
        if (applications_.at(id).blacklisted) {
            pendingApplications_.push_back(id);
        }
    }

    void readList(const Json& record) {
        const auto id = recordID(record);
        if (lists_.count(id)) {
            throw LineError{"list " + std::to_string(id) + " is defined twice"};
        }
        ParsedList list;
        list.name = optionalString(record, "name").value_or("");
        list.icon = optionalData(record, "icon");
        list.creationDate = optionalNumber(record, "creationDate");
        list.keyEquivalent = optionalString(record, "keyEquivalent");
        list.keyEquivalentModifierMask =
            optionalInteger(record, "keyEquivalentModifierMask").value_or(0);
        lists_.emplace(id, std::move(list));
        // Every list is queued, even one without clippings, and is matched or created at the next
        // writeBatch.
        pendingLists_.push_back(id);
    }

    void readClipping(const Json& record) {
        ParsedClipping clipping;
        // Kept for the record; the errors a batch raises cite line_ at write time instead.
        clipping.line = line_;
        clipping.creationDate = optionalNumber(record, "creationDate");
        clipping.lastUseDate = optionalNumber(record, "lastUseDate");
        clipping.useCount = unsignedOr(record, "useCount", 0);
        clipping.name = optionalString(record, "name");
        clipping.desc = optionalString(record, "desc");
        clipping.shortcut = optionalString(record, "shortcut");
        clipping.rankInList = optionalInteger(record, "rankInList");
        clipping.list = optionalInteger(record, "list");
        // References are checked against records already read, so a file must define its lists and
        // applications before their clippings, as the export writes them.
        if (clipping.list && !lists_.count(*clipping.list)) {
            throw LineError{"list " + std::to_string(*clipping.list) +
                            " is not defined by a line before"};
        }
        clipping.application = optionalInteger(record, "application");
        if (clipping.application && !applications_.count(*clipping.application)) {
            throw LineError{"application " + std::to_string(*clipping.application) +
                            " is not defined by a line before"};
        }
        const Json* items = field(record, "items");
        // A clipping needs at least one item; absence, a non-array and an empty array all fail.
        if (!items || !items->is_array() || items->empty()) {
            fail("items", "a list of at least one item");
        }
        // Sums only the decoded data sizes; bookmarks and type strings do not count toward
        // batchDataBytes.
        std::size_t bytes = 0;
        for (const auto& item : *items) {
            const Json* types = item.is_object() ? field(item, "types") : nullptr;
            if (!types || !types->is_array()) {
                fail("items", "a list of objects, each with a list of \"types\"");
            }
            ParsedItem parsed;
            parsed.pairs.reserve(types->size());
            for (const auto& pair : *types) {
                if (!pair.is_object()) {
                    fail("types", "a list of objects with \"type\" and \"data\"");
                }
                auto type = optionalString(pair, "type");
                if (!type) {
                    fail("type", "a string");
                }
                // A missing or null data field gives an empty byte array, not an error.
                auto data = optionalData(pair, "data").value_or(ByteArray{});
                bytes += data.size();
                parsed.pairs.emplace_back(std::move(*type), std::move(data));
            }
            parsed.bookmark = optionalData(item, "bookmark");
            clipping.items.push_back(std::move(parsed));
        }
        std::vector<PasteboardContentsItemPairs> pairs;
        pairs.reserve(clipping.items.size());
        for (const auto& item : clipping.items) {
            pairs.emplace_back(item.pairs);
        }
        // Computed from the parsed type and data pairs; the file's own "crc64" field is never
        // read.
        clipping.crc64 = computeCRC64(pairs);
        clipping.secret = isSecret(clipping.items);
        batch_.push_back(std::move(clipping));
        batchBytes_ += bytes;
        ++read_;
        // The batch is written when either limit is reached; e.g. with batchClippings 100, the
        // 100th clipping triggers writeBatch unless the byte limit did so earlier.
        if (batch_.size() >= options_.batchClippings || batchBytes_ >= options_.batchDataBytes) {
            writeBatch();
        }
    }

    void readEnd(const Json& record) {
        // A missing count defaults to read_ and so always passes; a different count means records
        // were lost from the file or added to it.
        auto count = unsignedOr(record, "clippings", read_);
        if (count != read_) {
            throw LineError{"the end record counts " + std::to_string(count) +
                            " clippings, but the file holds " + std::to_string(read_) +
                            ": it is damaged"};
        }
        // Writes the last, possibly partial, batch together with any lists or excluded
        // applications still pending.
        writeBatch();
    }

    void findExistingApplicationsAndLists() {
        for (const auto& application :
             context_->fetch<PasteboardContentsApp>({.entityName = EntityName::kApp})) {
            rememberApplication(application);
        }
        // The oldest list of a name is the one the import adds to.
        for (const auto& list :
             context_->fetch<PasteboardContentsList>({.entityName = EntityName::kList,
             .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}}})) {
            // emplace leaves an existing key alone, so with the ascending date sort the first and
            // oldest list of each name stays.
            existingLists_.emplace(list->name(), list);
        }
    }

    // An application with a bundle ID can be found only by it; one without can be found only by
    // name. emplace keeps the first entry for each key.
    void rememberApplication(const std::shared_ptr<PasteboardContentsApp>& application) {
        const std::string bundleID = application->bundleID();
        if (!bundleID.empty()) {
            applicationsByBundleID_.emplace(bundleID, application);
        } else {
            applicationsByName_.emplace(application->name(), application);
        }
    }

    // Matches an existing application by bundle ID, or by name when the file's bundle ID is empty,
    // or inserts a new one, and caches the result in parsed.object. A match can only turn
    // exclusion on, never off, and it keeps its own name and icon.
    std::shared_ptr<PasteboardContentsApp> storedApplication(std::int64_t id) {
        auto& parsed = applications_.at(id);
        if (parsed.object) {
            return parsed.object;
        }
        std::shared_ptr<PasteboardContentsApp> found;
        if (!parsed.bundleID.empty()) {
            if (auto it = applicationsByBundleID_.find(parsed.bundleID);
                it != applicationsByBundleID_.end()) {
                found = it->second;
            }
        } else if (auto it = applicationsByName_.find(parsed.name.value_or(""));
                   it != applicationsByName_.end()) {
            found = it->second;
        }
        if (found) {
            ++report_.applicationsMatched;
            if (parsed.blacklisted && !found->blacklisted()) {
                found->setBlacklisted(true);
            }
        } else {
            found = context_->insert<PasteboardContentsApp>(EntityName::kApp);
            if (parsed.name) {
                found->setName(*parsed.name);
            }
            found->setBundleID(parsed.bundleID);
            if (parsed.icon) {
                found->setIcon(*parsed.icon);
            }
            found->setBlacklisted(parsed.blacklisted);
            // Registered so that a later file application with the same key matches this one.
            rememberApplication(found);
            ++report_.applicationsAdded;
        }
        parsed.object = found;
        return found;
    }

    // A file list whose name matches an existing list is mapped to it, and its icon, date and key
    // equivalent from the file are not applied.
    void writePendingLists() {
        for (auto id : pendingLists_) {
            auto& parsed = lists_.at(id);
            if (auto it = existingLists_.find(parsed.name); it != existingLists_.end()) {
                parsed.object = it->second;
                ++report_.listsMatched;
                continue;
            }
            auto list = context_->insert<PasteboardContentsList>(EntityName::kList);
            list->setName(parsed.name);
            if (parsed.icon) {
                list->setIcon(*parsed.icon);
            }
            if (parsed.creationDate) {
                list->setCreationDate(dateFromSecondsSince1970(*parsed.creationDate));
            }
            list->setKeyEquivalent(parsed.keyEquivalent);
            list->setKeyEquivalentModifierMask(parsed.keyEquivalentModifierMask);
            parsed.object = list;
            ++report_.listsAdded;
        }
        pendingLists_.clear();
    }

    // The identities among the batch's that the store has: one query for the whole batch.
    std::set<Identity> presentIdentities() {
        std::vector<Value> dates;
        std::vector<Value> checksums;
        bool undated = false;
        for (const auto& clipping : batch_) {
            if (clipping.creationDate) {
                dates.emplace_back(dateFromSecondsSince1970(*clipping.creationDate));
            } else {
                undated = true;
            }
            checksums.emplace_back(clipping.crc64);
        }
        Predicate sameDate = Key("creationDate").in(std::move(dates));
        if (undated) {
            // A null date never matches IN, so undated clippings need their own equality clause.
            sameDate = sameDate || Key("creationDate") == Value();
        }
        std::set<Identity> present;
        const auto candidates = context_->fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .predicate = sameDate && Key("itemsWrapper.crc64").in(std::move(checksums))});
        for (const auto& candidate : candidates) {
            auto date = candidate->creationDate();
            // Stored dates are turned back into seconds so they compare with the numbers read from
            // the file.
            present.insert(
                {candidate->crc64(), date ? std::optional(secondsSince1970(*date)) : std::nullopt});
        }
        return present;
    }

    // Builds a wrapper holding one item per parsed item, then the contents that points to it.
    void writeClipping(const ParsedClipping& parsed) {
        auto wrapper = context_->insert<PasteboardContentsItemsWrapper>(EntityName::kItemsWrapper);
        for (const auto& parsedItem : parsed.items) {
            auto item = context_->insert<PasteboardContentsItem>(EntityName::kItem);
            item->setTypesAndData(parsedItem.pairs);
            if (parsedItem.bookmark) {
                item->setBookmarkForFileURL(parsedItem.bookmark);
            }
            wrapper->addObject("items", item);
        }
        // Derived as a capture derives them, in the same order.
        wrapper->readKindsAndRefresh();
        wrapper->refreshString();
        // The stored checksum is recomputed from the inserted items, not copied from parsed.crc64.
        wrapper->setCRC64(wrapper->computeCRC64());

        auto contents = PasteboardContents::createInMOC(*context_);
        contents->setItemsWrapper(wrapper);
        if (parsed.creationDate) {
            contents->setCreationDate(dateFromSecondsSince1970(*parsed.creationDate));
        }
        if (parsed.lastUseDate) {
            contents->setLastUseDate(dateFromSecondsSince1970(*parsed.lastUseDate));
        }
        contents->setUseCount(parsed.useCount);
        contents->setName(parsed.name);
        contents->setDesc(parsed.desc);
        contents->setRankInList(parsed.rankInList);
        if (parsed.shortcut) {
            // A shortcut that contentsInMOC finds already taken in the context is dropped and
            // counted instead of being set a second time.
            if (PasteboardContents::contentsInMOC(*context_, *parsed.shortcut)) {
                ++report_.shortcutsDropped;
            } else {
                contents->setShortcut(parsed.shortcut);
            }
        }
        if (parsed.application) {
            contents->setApplication(storedApplication(*parsed.application));
        }
        if (parsed.list) {
            // The list object exists because writePendingLists ran at the start of this batch for
            // every list read so far.
            contents->setList(lists_.at(*parsed.list).object);
        }
    }

    // The steps run in a fixed order: pending lists first so clippings can point at them, then the
    // excluded applications, then the duplicate check and the inserts, then one save. On a store
    // error the ImportError carries the report from before the batch, so its counts cover only
    // saved batches.
    void writeBatch() {
        ImportReport before = report_;
        try {
            writePendingLists();
            for (auto id : pendingApplications_) {
                storedApplication(id);
            }
            pendingApplications_.clear();
            // A batch left empty, e.g. when the end record follows a save, skips the fetch.
            const auto present = batch_.empty() ? std::set<Identity>{} : presentIdentities();
            for (const auto& clipping : batch_) {
                if (clipping.secret) {
                    ++report_.secretClippingsSkipped;
                } else if (present.count(clipping.identity()) ||
                           !written_.insert(clipping.identity()).second) {
                    ++report_.clippingsAlreadyPresent;
                } else {
                    writeClipping(clipping);
                    ++report_.clippingsAdded;
                }
            }
            context_->save();
        } catch (const Tern::Error& error) {
            // The batch is not in the store, and the context that holds it is dropped with the
            // importer.
            throw ImportError("Could not write the clippings of lines up to " +
                                  std::to_string(line_) + " to the store: " + error.message(),
                              0, before);
        }
        // Cleared only after a successful save; the store query covers repeats across batches.
        written_.clear();
        batch_.clear();
        batchBytes_ = 0;
        // Lists and applications gather the saved clippings as members; as faults they let go.
        for (auto& [id, list] : lists_) {
            if (list.object) {
                context_->refresh(list.object);
            }
        }
        for (auto& [id, application] : applications_) {
            if (application.object) {
                context_->refresh(application.object);
            }
        }
        // Reports records read against the header's count, which may be empty.
        if (progress_) {
            progress_(read_, total_);
        }
    }

    std::istream& in_;
    const ImportOptions& options_;
    const BackupProgress& progress_;
    std::shared_ptr<ObjectContext> context_;
    ImportReport report_;

    // Counts every line read, blank ones included, so messages cite the line's place in the file.
    std::uint64_t line_ = 0;
    bool sawHeader_ = false;
    std::optional<std::uint64_t> total_;
    // Clipping records read so far.
    std::uint64_t read_ = 0;

    // Keyed by the id in the file, not by any store ID.
    std::map<std::int64_t, ParsedApplication> applications_;
    std::map<std::int64_t, ParsedList> lists_;
    // Only excluded applications wait here; the others are written when a clipping first uses
    // them.
    std::vector<std::int64_t> pendingApplications_;
    std::vector<std::int64_t> pendingLists_;
    std::map<std::string, std::shared_ptr<PasteboardContentsApp>> applicationsByBundleID_;
    std::map<std::string, std::shared_ptr<PasteboardContentsApp>> applicationsByName_;
    // Lists the store held before the import, by name; lists this import creates are never added
    // to it.
    std::map<std::string, std::shared_ptr<PasteboardContentsList>> existingLists_;

    std::vector<ParsedClipping> batch_;
    std::size_t batchBytes_ = 0;
    // Identities written in the current batch, so that a file's repeated clipping is added once.
    std::set<Identity> written_;
};

}  // namespace

// Builds a temporary Importer and runs it; the thread context it opened goes with it when the call
// returns or throws.
ImportReport importHistory(StoreCoordinator& store, std::istream& in, const ImportOptions& options,
                           const BackupProgress& progress) {
    return Importer(store, in, options, progress).run();
}

}  // namespace Quillbox
