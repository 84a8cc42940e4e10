/*
 * Runs the command line's commands by name from a table of handlers that the constructor fills.
 * start() reads "command", calls the handler and turns a thrown CommandError, Tern::Error or other
 * std::exception into a one-line failure with status 2. Reading commands build a fresh
 * ClippingSelection from the request's "selection" object and format its rows. Changing commands
 * go through the core controller and end with saveAndRearrange(). copy writes the clipboard and
 * schedules a timer that records the use later; afterPasteTimers_ keeps each timer alive until it
 * fires and removes itself.
 */
#include "app/command/CommandProcessor.h"

#include <algorithm>
#include <cstdio>

#include "app/capture/CopyPasteController.h"
#include "app/command/ClippingLine.h"
#include "app/command/CommandError.h"
#include "app/command/DefaultsValue.h"
#include "app/command/ListRun.h"
#include "app/model/PasteboardContentsItem.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "platform/PasteboardItem.h"
#include "platform/PropertyListJson.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/Key.h"
#include "store/ObjectContext.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Gives the fallback when the key is missing or its value is not a string, so {"command": 3} reads
// as "" and start() answers unknown command "".
std::string stringOr(const Json& request, const char* key, const std::string& fallback = {}) {
    const auto found = request.find(key);
    return found != request.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// Only a JSON boolean true counts; the string "true" or the number 1 give false.
bool flag(const Json& request, const char* key) {
    const auto found = request.find(key);
    return found != request.end() && found->is_boolean() && found->get<bool>();
}

// Negative or non-integer values such as -5 or 2.5 give the fallback, so a bad "limit" means no
// limit rather than a failure.
std::size_t sizeOr(const Json& request, const char* key, std::size_t fallback) {
    const auto found = request.find(key);
    // Parsed JSON holds a count as unsigned; one built in code may hold it as signed.
    if (found == request.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0) {
        return fallback;
    }
    return found->get<std::size_t>();
}

// A complete answer with exit status 0 and nothing on standard error.
std::unique_ptr<CommandRun> answer(std::string output) {
    return std::make_unique<FinishedRun>(std::move(output));
}

// The user lists, oldest first.
std::vector<std::shared_ptr<PasteboardContentsList>> userLists(ObjectContext& context) {
    return context.fetch<PasteboardContentsList>(
        {.entityName = EntityName::kList,
         .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}}});
}

}  // namespace

// simple() adapts a member that takes only the request into a Handler that ignores the
// standard-input bytes; only add receives them, and star and unstar bind their flag in their own
// lambdas.
CommandProcessor::CommandProcessor(Environment environment) : env_(std::move(environment)) {
    const auto simple = [this](auto member) {
        return [this, member](const Json& request, const std::string&) {
            return (this->*member)(request);
        };
    };
    commands_["list"] = simple(&CommandProcessor::list);
    commands_["show"] = simple(&CommandProcessor::show);
    commands_["count"] = simple(&CommandProcessor::count);
    commands_["lists"] = simple(&CommandProcessor::lists);
    commands_["status"] = simple(&CommandProcessor::status);
    commands_["add"] = [this](const Json& request, const std::string& data) {
        return add(request, data);
    };
    commands_["delete"] = simple(&CommandProcessor::remove);
    commands_["star"] = [this](const Json& request, const std::string&) {
        return star(request, true);
    };
    commands_["unstar"] = [this](const Json& request, const std::string&) {
        return star(request, false);
    };
    commands_["copy"] = simple(&CommandProcessor::copy);
    commands_["defaults"] = simple(&CommandProcessor::defaults);
    commands_["quit"] = simple(&CommandProcessor::quit);
    // The backup library's place: it registers these two with setCommand().
    for (const char* name : {"export", "import"}) {
        // The captured pointer names a string literal, which lives for the whole program, so the
        // handler can use it whenever it runs.
        commands_[name] = [name](const Json&, const std::string&) {
            return FinishedRun::failure(std::string(name) + " is not available in this build");
        };
    }
}

CommandProcessor::~CommandProcessor() = default;

// Replaces any handler already under that name, built-in ones included.
void CommandProcessor::setCommand(const std::string& name, Handler handler) {
    commands_[name] = std::move(handler);
}

// A fixed list of names; a handler registered through setCommand() under another name is not
// covered.
bool CommandProcessor::changesHistory(const std::string& command) {
    return command == "add" || command == "delete" || command == "star" || command == "unstar" ||
           command == "import";
}

bool CommandProcessor::needsInstance(const std::string& command) {
    return command == "copy" || command == "quit";
}

// A request that is not an object gives the empty name, which the table does not hold unless one
// was registered under "", so it answers unknown command "".
std::unique_ptr<CommandRun> CommandProcessor::start(const Json& request, const std::string& data) {
    const std::string name = request.is_object() ? stringOr(request, "command") : std::string();
    const auto command = commands_.find(name);
    if (command == commands_.end()) {
        return FinishedRun::failure("unknown command \"" + name + "\"");
    }
    // Store errors get a prefix naming the history; CommandError and other standard exceptions
    // pass their message through unchanged.
    try {
        return command->second(request, data);
    } catch (const CommandError& error) {
        return FinishedRun::failure(error.what());
    } catch (const Tern::Error& error) {
        return FinishedRun::failure("the history could not be read or saved: " + error.message());
    } catch (const std::exception& error) {
        return FinishedRun::failure(error.what());
    }
}

// With no "selection" object, or one that is not an object, the defaults hold: all clippings, no
// search, any application, any type.
ClippingSelection::Options CommandProcessor::selectionOptions(const Json& request) {
    using Membership = ClippingSelection::Options::Membership;
    ClippingSelection::Options options;
    const auto found = request.find("selection");
    if (found == request.end() || !found->is_object()) {
        return options;
    }
    const Json& selection = *found;
    // A membership string other than the three matched, "starred" for instance, leaves
    // Membership::All.
    const std::string membership = stringOr(selection, "membership", "all");
    if (membership == "unstarred") {
        options.membership = Membership::Unstarred;
    } else if (membership == "shortcuts") {
        options.membership = Membership::Shortcuts;
    } else if (membership == "list") {
        options.membership = Membership::List;
        options.listName = stringOr(selection, "list");
    }
    // Presence alone decides; {"search": 5} sets an empty search string, not no search.
    if (selection.contains("search")) {
        options.search = stringOr(selection, "search");
    }
    if (selection.contains("application")) {
        options.application = stringOr(selection, "application");
    }
    // "kind" goes through sizeOr(), so a negative or missing kind gives 0, any type.
    options.contentType = static_cast<std::uint32_t>(sizeOr(selection, "kind", 0));
    return options;
}

// Built anew on each call, so every command reads the store as it is at that moment.
ClippingSelection CommandProcessor::selection(const Json& request) const {
    return ClippingSelection(*env_.context, env_.defaults, selectionOptions(request));
}

// env_.core is null when the store was opened only for reading; the message names the command that
// needed it.
CopyPasteController& CommandProcessor::core(const std::string& command) const {
    if (!env_.core) {
        throw CommandError(command + " needs the history opened for changes");
    }
    return *env_.core;
}

// The save comes first; if it throws, the queue is not rearranged. With no core or no queue only
// the save happens.
void CommandProcessor::saveAndRearrange() {
    env_.context->save();
    // The history controller lets deleted clippings go and places changed ones again.
    if (auto* queue = env_.core ? env_.core->queue() : nullptr) {
        queue->rearrangeObjects();
    }
}

// Reading.

std::unique_ptr<CommandRun> CommandProcessor::list(const Json& request) {
    // A limit of 0 takes every row; the IDs are fixed here and ListRun writes them in parts.
    const auto ids = selection(request).ids(0, sizeOr(request, "limit", 0));
    return std::make_unique<ListRun>(env_.context, ids, flag(request, "json"),
                                     sizeOr(request, "columns", 0));
}

// clipping() throws for a reference that is neither a URI nor a valid row, so by the stoul() call
// the text is a row number.
std::unique_ptr<CommandRun> CommandProcessor::show(const Json& request) {
    const std::string reference = stringOr(request, "clipping");
    auto contents = selection(request).clipping(reference);
    std::size_t index = 0;
    if (!ClippingSelection::isURI(reference)) {
        index = std::stoul(reference);
    }
    // A URI has no row, so the index passed is 0 and is replaced with null just below; the text
    // form then skips it.
    Json json = clippingJson(*contents, index);
    if (ClippingSelection::isURI(reference)) {
        json["index"] = nullptr;
    }
    if (flag(request, "json")) {
        return answer(jsonText(json, 2) + "\n");
    }
    std::string text;
    // Null fields are left out; strings pass through terminalLine(), and any other value is
    // printed as JSON text.
    const auto line = [&text](const std::string& label, const Json& value) {
        if (value.is_null()) {
            return;
        }
        text += label + ": ";
        text += value.is_string() ? terminalLine("", value.get<std::string>(), 0) : jsonText(value);
        text += '\n';
    };
    // Fields print in this fixed order whatever order clippingJson() uses.
    for (const char* key : {"uri", "name", "desc", "type", "creationDate", "lastUseDate",
                            "useCount", "crc64", "list", "shortcut"}) {
        line(key, json[key]);
    }
    // The application prints as its name followed by its bundle ID in parentheses.
    if (const Json& application = json["application"]; !application.is_null()) {
        line("application", application["name"].get<std::string>() + " (" +
                                application["bundleID"].get<std::string>() + ")");
    }
    std::size_t number = 0;
    // Items are numbered from 0, each followed by one indented line per type with its size in
    // bytes.
    for (const auto& item : json["items"]) {
        text += "item " + std::to_string(number++) + ":\n";
        for (const auto& type : item["types"]) {
            text += "  " + terminalLine("", type["type"].get<std::string>(), 0) + " (" +
                    std::to_string(type["size"].get<std::size_t>()) + " bytes)\n";
        }
    }
    // The text prints as a JSON string, quoted and escaped, so control characters cannot reach the
    // terminal raw.
    if (const Json& string = json["string"]; string.is_string()) {
        text += "text:\n" + jsonText(string) + "\n";
    }
    return answer(std::move(text));
}

std::unique_ptr<CommandRun> CommandProcessor::count(const Json& request) {
    return answer(std::to_string(selection(request).count()) + "\n");
}

// Each list's member count is a separate count query on the clippings whose "list" is that list.
std::unique_ptr<CommandRun> CommandProcessor::lists(const Json& request) {
    const bool json = flag(request, "json");
    Json array = Json::array();
    std::string text;
    for (const auto& list : userLists(*env_.context)) {
        const auto members = env_.context->count(
            {.entityName = EntityName::kContents, .predicate = Key("list") == list});
        const auto key = list->keyEquivalent();
        if (json) {
            array.push_back({{"name", list->name()},
                             {"uri", list->objectID().uriRepresentation()},
                             {"count", members},
                             {"keyEquivalent", key ? Json(*key) : Json(nullptr)}});
        } else {
            // The text form shows only name and count; the key equivalent and URI appear only in
            // JSON.
            text += terminalLine("", list->name(), 0) + "\t" + std::to_string(members) + "\n";
        }
    }
    return answer(json ? jsonText(array, 2) + "\n" : text);
}

std::unique_ptr<CommandRun> CommandProcessor::status(const Json&) {
    auto& context = *env_.context;
    const auto total = context.count({.entityName = EntityName::kContents});
    // Unstarred means no list; starred is the rest, so 120 clippings with 100 unstarred print as
    // 20 starred.
    const auto unstarred =
        context.count({.entityName = EntityName::kContents, .predicate = Key("list") == Value()});
    std::string text = env_.isInstance ? "Quillbox is running.\n" : "Quillbox is not running.\n";
    text += "Store: " + env_.storePath + "\n";
    text += "Clippings: " + std::to_string(total) + " (" + std::to_string(unstarred) +
            " unstarred, " + std::to_string(total - unstarred) + " starred)\n";
    text += "Lists: " + std::to_string(userLists(context).size()) + "\n";
    return answer(std::move(text));
}

// Changing.

std::unique_ptr<CommandRun> CommandProcessor::add(const Json& request, const std::string& data) {
    auto& controller = core("add");
    // The queue may be null while the history is still loading, and add needs it for the
    // insertion.
    auto* queue = controller.queue();
    if (!queue) {
        throw CommandError("the history is not ready");
    }
    const std::string type = stringOr(request, "type", kDefaultType);
    // One clipping, or with "separated" one per NUL-terminated record of the data.
    std::vector<std::string> records;
    // A trailing NUL makes no extra record: "a\0b\0" gives ["a", "b"], while "a\0\0b" gives an
    // empty middle record and the add fails.
    if (flag(request, "separated")) {
        std::size_t start = 0;
        while (start < data.size()) {
            auto end = data.find('\0', start);
            if (end == std::string::npos) {
                end = data.size();
            }
            records.push_back(data.substr(start, end - start));
            start = end + 1;
        }
    } else {
        records.push_back(data);
    }
    // Empty data, or separated data with no records at all, is refused before anything is created.
    if (std::any_of(records.begin(), records.end(),
                    [](const std::string& record) { return record.empty(); }) ||
        records.empty()) {
        throw CommandError("nothing to add: the clipping would be empty");
    }
    // A "name" key that is present but not a string sets an empty name.
    const auto name =
        request.contains("name") ? std::optional(stringOr(request, "name")) : std::nullopt;
    auto& context = *env_.context;
    // What the command line adds comes from no application, whatever is in front.
    const auto candidates = queue->sourceAppCandidates();
    // The candidates are restored after the batch is added, so the instance's own next capture
    // still finds them.
    queue->setSourceAppCandidates({});
    std::vector<std::shared_ptr<PasteboardContents>> batch;
    // One timestamp for the whole batch, so all records share a creation date.
    const Date now = dateFromSecondsSince1970(env_.runLoop.clock().now());
    for (const auto& record : records) {
        PasteboardItem item;
        item.setData(type, ByteArray(record.begin(), record.end()));
        auto contents = PasteboardContents::createWithItems({item}, context, now);
        if (name) {
            contents->setName(name);
        }
        batch.push_back(std::move(contents));
    }
    // One save for the whole batch; each clipping is announced as a capture is.
    queue->addContentsFromPasteboard(batch);
    // One URI per line, in record order, so a caller can address each new clipping even after rows
    // shift.
    std::string output;
    for (const auto& contents : batch) {
        output += contents->objectID().uriRepresentation() + "\n";
    }
    queue->setSourceAppCandidates(candidates);
    return answer(std::move(output));
}

std::unique_ptr<CommandRun> CommandProcessor::remove(const Json& request) {
    auto& controller = core("delete");
    const auto chosen = selection(request);
    // Every reference is resolved before anything goes, so indexes mean the rows shown now and
    // one bad reference deletes nothing.
    std::vector<std::shared_ptr<PasteboardContents>> doomed;
    // A missing "clippings" deletes nothing but still saves and rearranges.
    for (const auto& reference : request.value("clippings", Json::array())) {
        auto contents = chosen.clipping(reference.get<std::string>());
        // References that resolve to the same object pointer, say a row index and that row's URI,
        // are kept once.
        if (std::find(doomed.begin(), doomed.end(), contents) == doomed.end()) {
            doomed.push_back(std::move(contents));
        }
    }
    for (const auto& contents : doomed) {
        controller.deletePasteboardContents(contents);
    }
    saveAndRearrange();
    return answer({});
}

std::unique_ptr<CommandRun> CommandProcessor::star(const Json& request, bool starred) {
    auto& controller = core(starred ? "star" : "unstar");
    auto contents = selection(request).clipping(stringOr(request, "clipping"));
    // Unstarring leaves the list null, and assigning null takes the clipping out of every list.
    std::shared_ptr<PasteboardContentsList> list;
    if (starred) {
        if (request.contains("list")) {
            const std::string name = stringOr(request, "list");
            // Lists come oldest first, so when two share a name the older one is chosen.
            for (const auto& candidate : userLists(*env_.context)) {
                if (candidate->name() == name) {
                    list = candidate;
                    break;
                }
            }
            if (!list) {
                throw CommandError("No list named \"" + name + "\"");
            }
        } else {
            list = controller.defaultList();
            if (!list) {
                throw CommandError("there is no list to star into; name one with --list");
            }
        }
    }
    // Already in the target list, or already unstarred: nothing changes and nothing is saved.
    if (contents->list() == list) {
        return answer({});
    }
    if (auto* queue = controller.queue()) {
        // The queue is told before the assignment so it can place the clipping again after the
        // change.
        queue->willChangeSortValues({contents});
    }
    controller.assignContents(contents, list);
    saveAndRearrange();
    // A clipping unstarred joins the history's limit, as a new copy would.
    if (!starred) {
        controller.keepAtMaximum(controller.numberUnstarredItemsToKeep());
    }
    return answer({});
}

std::unique_ptr<CommandRun> CommandProcessor::copy(const Json& request) {
    if (!env_.isInstance || !env_.core || !env_.core->queue()) {
        throw CommandError("copy needs Quillbox running: start it with `quillbox`");
    }
    auto& controller = *env_.core;
    auto& queue = *controller.queue();
    auto contents = selection(request).clipping(stringOr(request, "clipping"));
    // plain must outlive the write; the queue holds only a raw pointer, which is cleared before
    // plain goes out of scope.
    std::unique_ptr<PasteboardContentsTransformer> plain;
    if (flag(request, "plain")) {
        // The configured transformer is copied so that stripping text formats changes this one
        // write and not the setting.
        if (auto* transformer = controller.contentsTransformer()) {
            plain = transformer->copy();
        } else {
            plain = std::make_unique<PasteboardContentsTransformer>();
        }
        plain->setStripsTextFormats(true);
        queue.setTempContentsTransformer(plain.get());
    }
    const bool written = queue.setCurrentPasteboardObjects(std::vector{contents}, true);
    // The temporary transformer is cleared whether or not the write succeeded, before any error is
    // thrown.
    queue.setTempContentsTransformer(nullptr);
    if (!written) {
        throw CommandError("the clipboard could not be written");
    }
    // As after a paste: the use is recorded a moment later, when the clipboard has settled.
    const TimeInterval pasteTime = env_.runLoop.clock().now();
    auto timer = env_.runLoop.scheduleTimer(
        kAfterPasteDelay, false, [this, contents, pasteTime](Timer& fired) {
            // The clipping may have been deleted during the delay; then nothing is recorded.
            if (contents->isValid()) {
                if (auto* queue = env_.core->queue()) {
                    queue->willChangeSortValues({contents});
                }
                contents->setLastUseDate(dateFromSecondsSince1970(pasteTime));
                contents->setUseCount(contents->useCount() + 1);
                try {
                    saveAndRearrange();
                } catch (const Tern::Error&) {
                    // Kept in the context for the next save.
                }
            }
            // The timer removes its own entry, so afterPasteTimers_ holds only timers still
            // pending.
            std::erase_if(afterPasteTimers_,
                          [&fired](const auto& timer) { return timer.get() == &fired; });
        });
    afterPasteTimers_.push_back(std::move(timer));
    return answer({});
}

std::unique_ptr<CommandRun> CommandProcessor::defaults(const Json& request) {
    auto& defaults = env_.defaults;
    const std::string action = stringOr(request, "action");
    const std::string key = stringOr(request, "key");
    if (action == "read") {
        // Only a missing key dumps the whole persistent domain; an empty "key" string is looked up
        // as a setting.
        if (!request.contains("key")) {
            return answer(jsonTextOf(PropertyListValue(defaults.persistentDomain())));
        }
        const auto value = defaults.objectForKey(key);
        if (value.isNull()) {
            throw CommandError("No setting \"" + key + "\"");
        }
        return answer(jsonTextOf(value));
    }
    if (action == "write") {
        // The value is parsed by its type flag; a null result means the text did not parse as that
        // type.
        const auto value =
            defaultsValue(stringOr(request, "valueType"), stringOr(request, "value"));
        if (!value) {
            throw CommandError("not a value of that type: " + stringOr(request, "value"));
        }
        // A raw write: whatever the setting governs follows at its next use (a lower history
        // limit at the next copy), never here.
        defaults.setObject(*value, key);
    } else if (action == "delete") {
        // Only a key in the persistent domain can be deleted; any other key fails, even if
        // objectForKey() would find it.
        if (defaults.persistentDomain().count(key) == 0) {
            throw CommandError("No setting \"" + key + "\"");
        }
        defaults.removeObjectForKey(key);
    } else {
        throw CommandError("unknown defaults action \"" + action + "\"");
    }
    // Reached only after a write or a delete; reads have already answered.
    if (auto error = defaults.synchronize()) {
        throw CommandError("the settings could not be saved: " + error->message());
    }
    return answer({});
}

std::unique_ptr<CommandRun> CommandProcessor::quit(const Json&) {
    if (!env_.isInstance || !env_.quit) {
        throw CommandError("Quillbox is not running");
    }
    // Posting defers the quit to the run loop, so this answer goes out first.
    env_.runLoop.post(env_.quit);
    return answer({});
}

}  // namespace Quillbox
