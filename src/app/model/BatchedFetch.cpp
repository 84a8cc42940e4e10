#include "app/model/BatchedFetch.h"

#include <optional>

#include "store/Key.h"

namespace Quillbox {

void forEachBatch(ObjectContext& context, const FetchRequest& request, std::size_t batchSize,
                  const std::function<bool(const ObjectContext::ObjectList& batch)>& handle) {
    std::optional<ObjectID> last;
    while (true) {
        // Without sort descriptors a fetch is in ascending row order, so "after the last row" is a
        // range of the row IDs that SQL starts at directly.
        FetchRequest next{
            .entityName = request.entityName,
            .predicate = last ? request.predicate && Key("self") > Value(*last) : request.predicate,
            .limit = batchSize};
        ObjectContext::ObjectList batch = context.fetch(next);
        if (batch.empty()) {
            return;
        }
        last = batch.back()->objectID();
        // Unsaved inserts come after every saved row: once the batch reaches them, the rows are
        // done, and a temporary ID could not bound the next fetch.
        if (!handle(batch) || batch.size() < batchSize || last->isTemporary()) {
            return;
        }
    }
}

}  // namespace Quillbox
