/*
 * Holds the type-identifier hierarchy as a static table of direct-parent declarations and answers
 * conformance questions against it. On its first call, typeConformsTo builds a map from each
 * declared identifier to the set of all its transitive parents, walking the table's parent lists.
 * Later calls are hash lookups. Both the table and the map are function-local statics, and their
 * string_views point at string literals, so every view stays valid for the program's life.
 */
#include "platform/TypeConformance.h"

#include <unordered_map>
#include <unordered_set>

namespace Quillbox {

// Entries list only direct parents, and a type may have several, as com.apple.application-bundle
// does; computeAncestors merges them.
const std::vector<TypeDeclaration>& typeDeclarations() {
    // The uniform type identifiers' own hierarchy, restricted to the types the program tests for
    // and the pasteboard types it meets.
    static const std::vector<TypeDeclaration> table = {
        // Roots: the physical hierarchy (items, data, directories) and the functional one.
        {"public.item", {}},
        {"public.content", {}},
        {"public.data", {"public.item"}},
        {"public.composite-content", {"public.content"}},
        {"public.directory", {"public.item"}},
        {"public.folder", {"public.directory"}},
        {"com.apple.package", {"public.directory"}},
        {"com.apple.bundle", {"public.directory"}},
        {"public.executable", {"public.item"}},
        {"com.apple.application", {"public.executable"}},
        {"com.apple.application-bundle",
         {"com.apple.application", "com.apple.bundle", "com.apple.package"}},

        // Text.
        {"public.text", {"public.data", "public.content"}},
        {"public.plain-text", {"public.text"}},
        {"public.utf8-plain-text", {"public.plain-text"}},
        {"public.utf16-plain-text", {"public.plain-text"}},
        {"public.utf16-external-plain-text", {"public.plain-text"}},
        {"com.apple.traditional-mac-plain-text", {"public.plain-text"}},
        {"public.url-name", {"public.utf8-plain-text"}},
        {"public.rtf", {"public.text"}},
        {"public.html", {"public.text"}},
        {"public.xml", {"public.text"}},
        {"public.json", {"public.text"}},

        // Rich documents that are not text.
        {"com.apple.rtfd", {"com.apple.package", "public.composite-content"}},
        {"com.apple.flat-rtfd", {"public.data", "public.composite-content"}},
        {"com.apple.webarchive", {"public.data", "public.composite-content"}},
        {"com.adobe.pdf", {"public.data", "public.composite-content"}},

        // Links.
        {"public.url", {"public.data"}},
        {"public.file-url", {"public.url"}},

        // Images.
        {"public.image", {"public.data", "public.content"}},
        {"public.png", {"public.image"}},
        {"public.jpeg", {"public.image"}},
        {"public.tiff", {"public.image"}},
        {"com.compuserve.gif", {"public.image"}},
        {"com.microsoft.bmp", {"public.image"}},
        {"com.apple.icns", {"public.image"}},
        {"com.apple.pict", {"public.image"}},
        {"public.svg-image", {"public.image"}},
        {"org.webmproject.webp", {"public.image"}},

        // Sound and video.
        {"public.audiovisual-content", {"public.data", "public.content"}},
        {"public.audio", {"public.audiovisual-content"}},
        {"public.movie", {"public.audiovisual-content"}},
        {"public.mpeg-4", {"public.movie"}},
        {"com.apple.quicktime-movie", {"public.movie"}},
    };
    return table;
}

namespace {

using Ancestors = std::unordered_map<std::string_view, std::unordered_set<std::string_view>>;

// Every declared type with all the types it conforms to, itself excluded.
Ancestors computeAncestors() {
    // Indexing by identifier lets each step of the walk find a parent's own parents without
    // scanning the table.
    std::unordered_map<std::string_view, const TypeDeclaration*> byIdentifier;
    for (const TypeDeclaration& declaration : typeDeclarations()) {
        byIdentifier.emplace(declaration.identifier, &declaration);
    }
    Ancestors ancestors;
    for (const TypeDeclaration& declaration : typeDeclarations()) {
        auto& reached = ancestors[declaration.identifier];
        // Depth-first walk with an explicit stack, seeded with the direct parents.
        std::vector<std::string_view> pending(declaration.parents.begin(),
                                              declaration.parents.end());
        while (!pending.empty()) {
            const std::string_view parent = pending.back();
            pending.pop_back();
            // A type already reached is not expanded again, so shared ancestors are walked once.
            // For example, com.apple.application-bundle reaches public.directory through both
            // com.apple.bundle and com.apple.package.
            if (!reached.insert(parent).second) {
                continue;
            }
            // A parent missing from the table is still recorded as reached, but it has no parents
            // to follow.
            if (const auto found = byIdentifier.find(parent); found != byIdentifier.end()) {
                const auto& grandparents = found->second->parents;
                pending.insert(pending.end(), grandparents.begin(), grandparents.end());
            }
        }
    }
    return ancestors;
}

}  // namespace

bool typeConformsTo(std::string_view type, std::string_view parent) {
    // Tested first because the ancestor sets exclude the type itself; this also lets an undeclared
    // type conform to itself.
    if (type == parent) {
        return true;
    }
    // Built once; C++ initialises a function-local static only once, even when threads race to the
    // first call.
    static const Ancestors ancestors = computeAncestors();
    const auto found = ancestors.find(type);
    // Example: public.url-name reaches public.utf8-plain-text, public.plain-text, public.text,
    // then public.data, public.content and public.item. An undeclared type has no entry, so it
    // conforms to nothing else.
    return found != ancestors.end() && found->second.contains(parent);
}

}  // namespace Quillbox
