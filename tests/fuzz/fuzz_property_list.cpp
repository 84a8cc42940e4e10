// Feeds any bytes to the property-list reader and to the readers built on it (web archives, the
// video editor's clipboard data), walking whatever parses; crashes, leaks, hangs and undefined
// behaviour are faults.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/model/FCPXClippingUnarchiver.h"
#include "app/model/PropertyList.h"
#include "app/model/WebArch.h"

namespace {

// Visits a bounded number of nodes, a few levels down: the reader hands out nodes of any tree
// that passed its limits, and reading them must be safe.
void walk(Quillbox::PropertyList::Node node, int levels) {
    if (levels == 0) {
        return;
    }
    node.string();
    node.data();
    node.uid();
    for (const char* key : {"ffpasteboardobject", "WebMainResource", "WebResourceURL", "$objects",
                            "$top", "root", "$class", "NS.keys", "NS.objects"}) {
        walk(node[key], levels - 1);
    }
    for (const auto element : node.elements()) {
        walk(element, levels - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (const auto list = Quillbox::PropertyList::parse(input)) {
        walk(list->root(), 4);
    }
    if (const auto resource = Quillbox::WebArch(input).mainResource()) {
        resource->url();
    }
    if (const auto unarchiver = Quillbox::FCPXClippingUnarchiver::createWithData(input)) {
        unarchiver->displayNames();
    }
    return 0;
}
