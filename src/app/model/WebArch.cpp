/*
 * Parses the data once, when the object is made, and answers later questions from the kept
 * property list.
 */
#include "app/model/WebArch.h"

namespace Quillbox {

WebArch::WebArch(std::span<const std::uint8_t> data) : list_(PropertyList::parse(data)) {}

PropertyList::Node WebArch::dict() const {
    if (!list_ || !list_->root().isDictionary()) {
        // An empty node stands for the absent dictionary.
        return {};
    }
    return list_->root();
}

std::optional<WebRes> WebArch::mainResource() const {
    const auto resource = dict()["WebMainResource"];
    // Reached through dict().
    return resource.isDictionary() ? std::optional(WebRes(resource)) : std::nullopt;
}

}  // namespace Quillbox
