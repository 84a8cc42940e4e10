/*
 * Runs the real quillbox program inside a private temporary folder on a private X display, and
 * lets tests drive it from outside. The constructor makes the folder tree that environment()
 * points HOME and the XDG variables at, so start(), startAnother(), command() and shell() all
 * share one session and one store, including across a stop and a later start. command() and
 * shell() go through run(), which starts a shell and collects standard output directly and
 * standard error through a numbered file. clippings(), waitForClippings() and integrityCheck()
 * open the store read-only with query(), so they work beside a running program and after it has
 * ended. process() and stop() need a successful start() first.
 */
#include "integration/QuillboxProgram.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace Quillbox::Testing {
namespace {

using namespace std::chrono_literals;

// start() searches the program's output for this text to know that capture has begun.
constexpr char kReadyLine[] = "quillbox: recording the clipboard";

// Runs `sql` on the store opened read-only; each row's columns joined by tabs.
std::vector<std::vector<std::string>> query(const std::filesystem::path& path,
                                            const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // A failed open can still leave a handle behind, so it is closed before returning no rows;
    // callers cannot tell a missing store from an empty result.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    // The running program may hold a write lock; a query waits up to five seconds for it rather
    // than failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // Each column is read as a blob and sized with sqlite3_column_bytes, so embedded
                // NUL bytes survive, and numbers come back as their text.
                const auto* text = sqlite3_column_blob(statement, i);
                row.emplace_back(static_cast<const char*>(text),
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
            }
            rows.push_back(std::move(row));
        }
    }
    // When prepare failed, the statement is still null; finalizing null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

}  // namespace

QuillboxProgram::QuillboxProgram() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillbox-test-XXXXXX");
    // mkdtemp replaces the XXXXXX in the buffer, which makes the folder name unique; the filled-in
    // pattern becomes root_.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
        std::filesystem::create_directory(root_ / folder);
    }
    ::chmod((root_ / "runtime").c_str(), 0700);
}

// The program and the xclip helpers are released before the folder that they use is removed. The
// error_code overload is used so that removal failures cannot throw from the destructor.
QuillboxProgram::~QuillboxProgram() {
    process_.reset();
    helpers_.clear();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::map<std::string, std::string> QuillboxProgram::environment() const {
    return {{"DISPLAY", display_.name()},
            {"HOME", (root_ / "home").string()},
            {"XDG_DATA_HOME", (root_ / "data").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_CACHE_HOME", (root_ / "cache").string()},
            {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
            {"XDG_DATA_DIRS", (root_ / "data").string()},
            // No session bus: the toolkit would otherwise try to start one for itself.
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
            {"XDG_SESSION_TYPE", "x11"},
            {"WAYLAND_DISPLAY", ""}};
}

bool QuillboxProgram::start() {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{QUILLBOX_PROGRAM},
        ChildProcess::Options{.environment = environment(), .captureOutput = true});
    // The output is polled in 50 ms waits for up to 60 seconds. The early false when the process
    // has ended keeps a crashed start from using the full wait.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (process_->output(50ms).find(kReadyLine) != std::string::npos) {
            return true;
        }
        if (!process_->running()) {
            return false;
        }
    }
    return false;
}

std::unique_ptr<ChildProcess> QuillboxProgram::startAnother() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{QUILLBOX_PROGRAM},
        ChildProcess::Options{.environment = environment(), .captureOutput = true});
}

int QuillboxProgram::stop(int signalNumber) {
    process_->signal(signalNumber);
    // A process that does not end within 60 seconds reports -1. A killed process reports 128 plus
    // the signal, as the SIGKILL test expects.
    return process_->wait(60s).value_or(-1);
}

std::filesystem::path QuillboxProgram::storePath() const {
    return root_ / "data" / "Quillbox" / "Quillbox.storedata";
}

std::vector<QuillboxProgram::Clipping> QuillboxProgram::clippings() const {
    // Each item's stored pairs begin with their type names; the types are read from the blob by
    // the test as text, so only names that appear whole in it count.
    const auto rows = query(storePath(),
                            "SELECT w.string, "
                            "  (SELECT group_concat(CAST(t.value AS TEXT), ' ') "
                            "     FROM PasteboardContentsItem i "
                            "     JOIN PasteboardContentsItem__typesAndData t ON t._owner = i._id "
                            "    WHERE i.wrapper = w._id), "
                            "  a.bundleID "
                            "FROM PasteboardContents c "
                            "LEFT JOIN PasteboardContentsItemsWrapper w ON w._id = c.itemsWrapper "
                            "LEFT JOIN PasteboardContentsApp a ON a._id = c.application "
                            "ORDER BY c._id");
    std::vector<Clipping> clippings;
    for (const auto& row : rows) {
        clippings.push_back({row[0], row[1], row[2]});
    }
    return clippings;
}

bool QuillboxProgram::waitForClippings(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto rows = query(storePath(), "SELECT count(*) FROM PasteboardContents");
        // An empty result can mean that the store is not there yet, so polling simply goes on. The
        // >= comparison means that surplus clippings also count as done.
        if (!rows.empty() && std::stoul(rows[0][0]) >= count) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string QuillboxProgram::integrityCheck() const {
    const auto rows = query(storePath(), "PRAGMA integrity_check");
    // When the check passes, SQLite answers "ok". When the store cannot be opened, the answer is
    // "(no answer)".
    return rows.empty() ? "(no answer)" : rows[0][0];
}

QuillboxProgram::CommandResult QuillboxProgram::command(
    const std::vector<std::string>& arguments, const std::optional<std::string>& input) const {
    // The arguments are handed to sh as positional parameters after "sh", which becomes $0, and
    // are never pasted into the script. For {"add", "--name", "Piped"} the script becomes exec
    // "$QUILLBOX" "${1}" "${2}" "${3}" 2>"$ERRORS". The exec makes the exit status the program's
    // own.
    std::string script = "exec \"$QUILLBOX\"";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        script += " \"${" + std::to_string(i + 1) + "}\"";
    }
    std::vector<std::string> argv = {"sh", "-c", script + " 2>\"$ERRORS\"", "sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, input);
}

QuillboxProgram::CommandResult QuillboxProgram::shell(const std::string& script) const {
    // The braces group the whole script, pipelines included, so that a single redirection sends
    // all of its standard error to the errors file.
    return run({"sh", "-c", "{ " + script + "; } 2>\"$ERRORS\""}, std::nullopt);
}

QuillboxProgram::CommandResult QuillboxProgram::run(const std::vector<std::string>& argv,
                                                    const std::optional<std::string>& input) const {
    // The counter is static, so each run in this test process gets its own errors file, even
    // across QuillboxProgram objects.
    static std::atomic<int> serial = 0;
    const auto errors = root_ / ("errors-" + std::to_string(++serial));
    auto environment = this->environment();
    environment["QUILLBOX"] = QUILLBOX_PROGRAM;
    environment["ERRORS"] = errors.string();
    ChildProcess child(
        argv,
        ChildProcess::Options{.environment = environment, .input = input, .captureOutput = true});
    CommandResult result;
    result.out = child.output(120s);
    result.status = child.wait(120s).value_or(-1);
    // Standard error is read only after the child has ended. If the file was never created, err
    // stays empty.
    std::ifstream file(errors, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(file), {});
    return result;
}

void QuillboxProgram::xclipCopy(const std::string& target, const std::string& data) {
    // The helper is kept in helpers_, so it keeps serving the clipboard until this object goes.
    // -quiet keeps xclip in the foreground, and `data` reaches it on standard input.
    helpers_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"xclip", "-selection", "clipboard", "-quiet", "-t", target, "-i"},
        ChildProcess::Options{.environment = {{"DISPLAY", display_.name()}}, .input = data}));
}

}  // namespace Quillbox::Testing
