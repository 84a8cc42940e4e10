/*
 * Reads and checks the address once, in the constructor, so url() later only returns the kept
 * value.
 */
#include "app/model/WebRes.h"

#include "app/model/URLSyntax.h"

namespace Quillbox {

WebRes::WebRes(PropertyList::Node dict) {
    const auto text = dict["WebResourceURL"].string();
    if (text && !text->empty() && isURIReference(*text)) {
        url_ = std::string(*text);
    }
}

}  // namespace Quillbox
