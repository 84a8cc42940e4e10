/*
 * On destruction, turns an object that was a fault when the scope began back into a fault, after
 * refreshing the loaded members of each named to-many relationship.
 */
#include "store/FaultScope.h"

#include "store/ObjectContext.h"

namespace Quillbox {

FaultScope::FaultScope(std::shared_ptr<StoredObject> object, std::vector<std::string> toManyKeys)
    : object_(std::move(object)), keys_(std::move(toManyKeys)), wasFault_(object_->isFault()) {}

FaultScope::~FaultScope() {
    auto context = object_->context();
    // An object that was already loaded, or one without a context, is left as it is.
    if (!wasFault_ || !context) {
        return;
    }
    for (const auto& key : keys_) {
        const auto* relationship = object_->entity().relationship(key);
        if (relationship && relationship->toMany && object_->isLoaded(*relationship)) {
            for (const auto& member : object_->objects(*relationship)) {
                context->refresh(member);
            }
        }
    }
    context->refresh(object_);
}

}  // namespace Quillbox
