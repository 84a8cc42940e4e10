// DerivedColumn: a column of an entity's table that no object sees: SQL computes it from the row
// (and from rows its to-ones lead to) so that sorts and indexes can use values that are not stored
// attributes, such as a folded sort key of a related object's text. Triggers, created with the
// table, recompute it in the transaction of every save that inserts the row or changes what it
// depends on; a column added to an existing store is filled afterwards in batches (see
// StoreSchema::fillDerivedColumns), and reads as NULL until then.
//
// `name` starts with "_" followed by a valid property name, so it never meets an attribute.
// `value` is an SQL expression evaluated in an UPDATE of the entity's table: it names the row's
// columns as "<Entity>"."<column>" and may call the model's SQL functions. `dependsOn` lists what
// it reads: the entity's own keys ("name"), or one to-one and an attribute of its destination
// ("itemsWrapper.string"; the to-one itself counts as read).
#pragma once

#include <string>
#include <vector>

namespace Quillbox {

struct DerivedColumn {
    std::string name{};
    std::string value{};
    std::vector<std::string> dependsOn{};
};

}  // namespace Quillbox
