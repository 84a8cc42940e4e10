// CommandProcessor: runs the command line's commands on the history, in the running instance or,
// when none runs, in the command line's own process. A request is the JSON object that the
// command line's parser makes (see src/main/CommandLine), with "command" naming the command, plus
// the bytes of standard input where the command reads them (add).
//
// Commands go through the program's own operations, never around them: `add` is a capture's
// insertion (announced to the history's observers, the history limit applied), `delete` the core
// controller's deletion, `star` and `unstar` its filing, `copy` the history's write of the current
// pasteboard objects through the transformer followed by the after-paste step, `list` the panel's
// display lists, filters and sort orders.
//
// The commands are a table of handlers by name. `export` and `import` belong to the backup
// library (src/app/backup), which registers its handlers with setCommand(); until it does they
// answer that they are not available.
//
// Errors: a failing command answers exit status 2 with one line on standard error; nothing is
// thrown. Lifetime: everything in Environment must outlive the processor. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command/ClippingJson.h"
#include "app/command/ClippingSelection.h"
#include "app/command/CommandRun.h"
#include "platform/Timer.h"

namespace Quillbox {

class CopyPasteController;
class ObjectContext;
class RunLoop;
class UserDefaults;

class CommandProcessor {
  public:
    struct Environment {
        std::shared_ptr<ObjectContext> context;
        UserDefaults& defaults;
        RunLoop& runLoop;
        // The core controller the changing commands go through; null when the store was opened
        // only for reading (those commands then fail).
        CopyPasteController* core = nullptr;
        // True in the running instance, which owns the clipboard.
        bool isInstance = false;
        std::string storePath{};
        // Ends the instance, after the answer went out.
        std::function<void()> quit{};
    };

    // What a handler gets: the request and the bytes of standard input.
    using Handler =
        std::function<std::unique_ptr<CommandRun>(const Json& request, const std::string& data)>;

    // The seconds between writing a clipping to the clipboard and recording its use, as after a
    // paste.
    static constexpr double kAfterPasteDelay = 0.2;
    static constexpr char kDefaultType[] = "public.utf8-plain-text";

    explicit CommandProcessor(Environment environment);
    ~CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // Answers the command's run; never null, never throws.
    std::unique_ptr<CommandRun> start(const Json& request, const std::string& data = {});
    void setCommand(const std::string& name, Handler handler);

    // Commands that change the history and so need the core controller.
    static bool changesHistory(const std::string& command);
    // Commands that need the running instance (the clipboard, or the instance itself).
    static bool needsInstance(const std::string& command);
    // The selection options of a request (its "selection" object).
    static ClippingSelection::Options selectionOptions(const Json& request);

  private:
    CopyPasteController& core(const std::string& command) const;
    ClippingSelection selection(const Json& request) const;
    void saveAndRearrange();

    std::unique_ptr<CommandRun> list(const Json& request);
    std::unique_ptr<CommandRun> show(const Json& request);
    std::unique_ptr<CommandRun> count(const Json& request);
    std::unique_ptr<CommandRun> lists(const Json& request);
    std::unique_ptr<CommandRun> status(const Json& request);
    std::unique_ptr<CommandRun> add(const Json& request, const std::string& data);
    std::unique_ptr<CommandRun> remove(const Json& request);
    std::unique_ptr<CommandRun> star(const Json& request, bool starred);
    std::unique_ptr<CommandRun> copy(const Json& request);
    std::unique_ptr<CommandRun> defaults(const Json& request);
    std::unique_ptr<CommandRun> quit(const Json& request);

    Environment env_;
    std::map<std::string, Handler, std::less<>> commands_;
    std::vector<std::unique_ptr<Timer>> afterPasteTimers_;
};

}  // namespace Quillbox
