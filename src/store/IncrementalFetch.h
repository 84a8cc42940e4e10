// IncrementalFetch: the first page of a fetch found in steps of bounded work, for searches the
// search index cannot answer (texts of one or two characters): each step looks at the next rows in
// the request's sort order, at most as many as it is given, and keeps those that match. The owner
// runs one step per turn of its run loop, so no turn is long, and drops the object to abandon the
// search when the text changes.
//
// The request needs a limit (the page size) and a sort order SQL can apply alone (stored keys
// serve; no comparators, scoped or not: the shortcut order is not supported yet). Only
// saved objects are seen: a context's unsaved inserts and changes are not judged. Used on the
// context's thread; the context must outlive the fetch. SQL failures throw Tern::Error.
#pragma once

#include <cstddef>

#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

namespace Quillbox {

class IncrementalFetch {
  public:
    IncrementalFetch(ObjectContext& context, FetchRequest request);

    // Looks at up to `rows` more rows. Returns true once the page is complete: the limit is
    // reached or every row was looked at.
    bool step(std::size_t rows);
    bool isFinished() const { return finished_; }
    // The matches so far, in sort order.
    const ObjectContext::ObjectList& objects() const { return objects_; }
    std::size_t rowsExamined() const { return examined_; }

  private:
    ObjectContext& context_;
    FetchRequest request_;
    ObjectContext::ObjectList objects_;
    std::size_t examined_ = 0;
    bool finished_ = false;
};

}  // namespace Quillbox
