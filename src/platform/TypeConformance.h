// TypeConformance: the conformance relation of the type identifiers that name pasteboard types
// inside the program ("public.utf8-plain-text" conforms to "public.plain-text", which conforms to
// "public.text", ...). It answers the questions of the content rules: is this type text, an image,
// a PDF or PICT document, a file URL. The relation is reflexive and transitive; a type that the
// table does not declare conforms only to itself.
//
// The table is data fixed at build time; every function is safe from any thread.
#pragma once

#include <string_view>
#include <vector>

namespace Quillbox {

struct TypeDeclaration {
    std::string_view identifier;
    std::vector<std::string_view> parents;  // the types it conforms to directly
};

// Every declared type with its direct parents; each parent is itself declared.
const std::vector<TypeDeclaration>& typeDeclarations();

// Whether `type` is `parent` or conforms to it through the declared parents.
bool typeConformsTo(std::string_view type, std::string_view parent);

}  // namespace Quillbox
