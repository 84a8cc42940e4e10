// ClippingSelection: the clippings a command names, as the panel would show them: one display
// list (all, unstarred, those with shortcuts, or a user list by name) narrowed by the panel's
// filters (source application, presentation type, search text) and in that display list's own
// sort order, read from the settings as the panel reads it.
//
// A command's CLIPPING is a row of this selection, counted from 0, or a clipping's URI, which
// stays valid while rows shift under new copies.
//
// Errors: the constructor and the lookups throw CommandError (exit status 2, one line) for a list
// or an application that does not exist, an index past the end or a URI that names no clipping.
// Lifetime: the context and defaults must outlive it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lists/DisplayList.h"
#include "app/model/PasteboardContents.h"
#include "store/FetchRequest.h"
#include "store/ObjectID.h"

namespace Quillbox {

class ObjectContext;
class UserDefaults;

class ClippingSelection {
  public:
    struct Options {
        enum class Membership { All, Unstarred, Shortcuts, List };
        Membership membership = Membership::All;
        // The user list's name, for Membership::List.
        std::string listName{};
        std::optional<std::string> search{};
        // A bundle identifier.
        std::optional<std::string> application{};
        // A presentation type (PresentationType), 0 for any.
        std::uint32_t contentType = 0;
    };

    ClippingSelection(ObjectContext& context, UserDefaults& defaults, const Options& options);
    ~ClippingSelection();

    // The request of the selection's clippings in order, from `offset`, at most `limit` (0: all).
    FetchRequest request(std::size_t offset = 0, std::size_t limit = 0) const;
    // The IDs of the selection's rows from `offset`, at most `limit` (0: all).
    std::vector<ObjectID> ids(std::size_t offset, std::size_t limit) const;
    std::size_t count() const;

    // The clipping a CLIPPING argument names: a row index or a URI. Throws CommandError.
    std::shared_ptr<PasteboardContents> clipping(const std::string& reference) const;
    // Whether the reference is a URI rather than a row index.
    static bool isURI(const std::string& reference);

  private:
    ObjectContext& context_;
    std::unique_ptr<DisplayList> displayList_;
    std::vector<SortDescriptor> sortDescriptors_;
};

}  // namespace Quillbox
