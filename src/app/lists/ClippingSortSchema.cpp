#include "app/lists/ClippingSortSchema.h"

#include <set>

#include "app/lists/ClippingSortDescriptors.h"
#include "app/lists/ClippingSortKey.h"
#include "app/model/PasteboardModel.h"
#include "store/Model.h"

namespace Quillbox {

namespace {

const std::string contentsTable = std::string("\"") + EntityName::kContents + "\"";

std::string sortKeyValue(bool namesFirst) {
    return std::string(ClippingSortKey::kFunctionName) + "(" + contentsTable +
           ".\"name\", (SELECT w.\"string\" FROM \"" + EntityName::kItemsWrapper +
           "\" w WHERE w.\"_id\" = " + contentsTable + ".\"itemsWrapper\"), " +
           (namesFirst ? "1" : "0") + ")";
}

// The favourites order is offered only for lists that show every user list.
bool usableInUserList(int tag) {
    return tag != 6;
}

}  // namespace

std::vector<std::string> ClippingSortSchema::indexKeys(int primary, int secondary, bool namesFirst,
                                                       bool inUserList) {
    ClippingSortDescriptors descriptors(namesFirst, nullptr);
    std::vector<std::pair<std::string, bool>> columns;
    bool ascending = true;
    for (const auto& descriptor : descriptors.forSortTags(primary, secondary, false)) {
        ascending = descriptor.ascending;
        // A scoped comparator's clippings are sorted in memory; the index serves the others.
        if (!descriptor.scope) {
            columns.emplace_back(
                descriptor.storedKey.empty() ? descriptor.keyPath : descriptor.storedKey,
                ascending);
        }
    }
    columns.emplace_back("_id", ascending);
    // An index scans both ways: store it with an ascending first column. An index's entries end
    // in the row ID anyway, so an ascending one need not be named.
    bool flip = !columns.front().second;
    if (columns.back().second != flip) {
        columns.pop_back();
    }
    std::vector<std::string> keys;
    if (inUserList) {
        keys.push_back("list");
    }
    for (const auto& [column, up] : columns) {
        keys.push_back(up != flip ? column : column + " DESC");
    }
    return keys;
}

void ClippingSortSchema::addTo(Model& model, EntityDescription& contents) {
    model.addFunction(ClippingSortKey::function());
    for (bool namesFirst : {true, false}) {
        contents.addDerivedColumn({.name = sortKeyColumn(namesFirst),
                                   .value = sortKeyValue(namesFirst),
                                   .dependsOn = {"name", "itemsWrapper.string"}});
    }
    contents.addDerivedColumn({.name = kListNameColumn,
                               .value = std::string("(SELECT l.\"name\" FROM \"") +
                                        EntityName::kList +
                                        "\" l WHERE l.\"_id\" = " + contentsTable + ".\"list\")",
                               .dependsOn = {"list.name"}});

    std::set<std::vector<std::string>> allClippings;
    std::set<std::vector<std::string>> listMembers;
    for (auto [primary, secondary] : ClippingSortDescriptors::sortTagPairs()) {
        for (bool namesFirst : {true, false}) {
            allClippings.insert(indexKeys(primary, secondary, namesFirst, false));
            if (usableInUserList(primary) && usableInUserList(secondary)) {
                listMembers.insert(indexKeys(primary, secondary, namesFirst, true));
            }
        }
    }
    for (const auto& keys : allClippings) {
        contents.addIndex(keys);
    }
    // Most of a history is in no list: leaving those clippings out of the lists' indexes spares
    // every copy and every trim of the history a score of index updates.
    for (const auto& keys : listMembers) {
        contents.addIndex(keys, "list");
    }
}

}  // namespace Quillbox
