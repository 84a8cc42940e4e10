// ClippingSortSchema: what the clipping table stores so that every sort order of the history runs
// in SQL: derived columns with the alphabetical keys (one per "SortByNamesFirst" value, see
// ClippingSortKey) and the name of the clipping's user list, their SQL function, and one index per
// order that choosing sort tags can produce, for the whole history and, where a user list can use
// it, after the list's key. Each index follows its order's columns and directions and ends in the
// row ID, the fetch's final tie-break, so SQL reads a first page straight from the index.
#pragma once

#include <string>
#include <vector>

namespace Quillbox {

class EntityDescription;
class Model;

class ClippingSortSchema {
  public:
    static constexpr char kListNameColumn[] = "_sortListName";
    static std::string sortKeyColumn(bool namesFirst) {
        return namesFirst ? "_sortKeyNamesFirst" : "_sortKeyTextFirst";
    }

    // Adds the columns, function and indexes to the clipping entity of an unfinished model.
    static void addTo(Model& model, EntityDescription& contents);

    // The keys of the index that serves the order, as EntityDescription::addIndex takes them.
    static std::vector<std::string> indexKeys(int primary, int secondary, bool namesFirst,
                                              bool inUserList);
};

}  // namespace Quillbox
