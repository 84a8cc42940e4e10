/*
 * Writes the list command's rows in parts: each writeNext call turns up to kRowsPerPart of the
 * stored IDs into text lines or JSON elements, writes them, and answers whether another call is
 * needed. The position next_ and the flags opened_ and wroteRow_ carry the progress and the JSON
 * brackets and commas from one call to the next.
 */
#include "app/command/ListRun.h"

#include <algorithm>

#include "app/command/ClippingJson.h"
#include "app/command/ClippingLine.h"
#include "app/model/PasteboardContents.h"
#include "store/ObjectContext.h"
#include "tern/Error.h"

namespace Quillbox {

ListRun::ListRun(std::shared_ptr<ObjectContext> context, std::vector<ObjectID> ids, bool json,
                 std::size_t columns)
    : context_(std::move(context)), ids_(std::move(ids)), json_(json), columns_(columns) {}

bool ListRun::writeNext(CommandOutput& output) {
    std::string part;
    // Only the first part gets the opening bracket; with no IDs, "[" and the closing "]\n"
    // together make "[]\n".
    if (json_ && !opened_) {
        part = ids_.empty() ? "[" : "[\n";
    }
    opened_ = true;
    const std::size_t end = std::min(ids_.size(), next_ + kRowsPerPart);
    try {
        for (; next_ < end; ++next_) {
            auto contents = std::dynamic_pointer_cast<PasteboardContents>(
                context_->existingObjectWithID(ids_[next_]));
            if (!contents || !contents->isValid()) {
                continue;
            }
            if (json_) {
                // wroteRow_, not next_, decides the comma, because skipped IDs write nothing.
                if (wroteRow_) {
                    part += ",\n";
                }
                part += jsonText(clippingJson(*contents, next_));
            } else {
                part += clippingLine(*contents, next_, columns_);
                part += '\n';
            }
            wroteRow_ = true;
            // Rows already written need not stay in memory.
            context_->refresh(contents);
        }
    } catch (const Tern::Error& error) {
        // The rows built before the failure are still written, then the error; status 2 and false
        // ask for no further call.
        output.write(part);
        output.writeError("quillbox: the history could not be read: " + error.message() + "\n");
        status_ = 2;
        return false;
    }
    // With 450 IDs, three calls write rows 0–199, 200–399 and 400–449, and only the third closes
    // the array.
    const bool done = next_ >= ids_.size();
    if (done && json_) {
        part += ids_.empty() ? "]\n" : "\n]\n";
    }
    output.write(part);
    return !done;
}

}  // namespace Quillbox
