/*
 * Builds the clipping store's model once and shares it. buildModel creates a Model at
 * kPasteboardModelVersion, has one helper per entity declare that entity's attributes,
 * relationships, delete rules and indexes, then calls finish. pasteboardModel hands every caller
 * the same instance. Relationships name their destination entities by name, and all five entities
 * are added before finish is called. Deleting a list cascades to its clippings, then to their
 * wrappers, then to their items; deleting an application only clears the link from its clippings.
 */
#include "app/model/PasteboardModel.h"

#include "app/lists/ClippingSortSchema.h"

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsItem.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardContentsList.h"
#include "store/BatchDeletion.h"
#include "store/EntityTable.h"
#include "store/Model.h"

namespace Quillbox {
namespace {

using namespace EntityName;

void addContents(Model& model) {
    auto& contents = model.addEntity(kContents);
    contents.setClass<PasteboardContents>();
    contents.addAttribute({.name = "name", .searchable = true});
    contents.addAttribute({.name = "creationDate", .type = AttributeType::Date});
    contents.addAttribute({.name = "lastUseDate", .type = AttributeType::Date});
    contents.addAttribute({.name = "useCount", .type = AttributeType::Int64, .optional = false});
    contents.addAttribute({.name = "rowHeight", .type = AttributeType::Double});
    contents.addAttribute({.name = "desc"});
    contents.addAttribute({.name = "rankInList", .type = AttributeType::Int64});
    contents.addAttribute({.name = "shortcut"});
    // Deleting a clipping deletes its items wrapper, and the wrapper's own cascade deletes its
    // items. No inverse is declared, so a wrapper holds no link back to its clipping.
    contents.addRelationship({.name = "itemsWrapper",
                              .destinationName = kItemsWrapper,
                              .deleteRule = DeleteRule::Cascade});
    // Both links have inverses named "entries" on the list and application entities, so both sides
    // are kept in step.
    contents.addRelationship({.name = "list", .destinationName = kList, .inverseName = "entries"});
    contents.addRelationship(
        {.name = "application", .destinationName = kApp, .inverseName = "entries"});
    // A batch deletion does what prepareForDeletion does one clipping at a time: an application
    // left without clippings goes too, unless the user excluded it.
    contents.setBatchDeletionRule([](BatchDeletion& deletion) {
        // The rule returns an application's id only when three things hold. At least one of the
        // deleted clippings points to it. Its blacklisted column is 0. No clipping outside the
        // deleted set points to it. For example, if application A has clippings 1 and 2, deleting
        // {1, 2} also deletes A. Deleting only {1} leaves A, because clipping 2 still points to
        // it.
        const auto& contents = *deletion.model().entity(kContents);
        const auto& app = *deletion.model().entity(kApp);
        // The ids of the clippings being deleted, in a form that can follow SQL's IN.
        const std::string gone = deletion.gathered(contents);
        const std::string table = EntityTable::table(contents);
        const std::string key = EntityTable::column(*contents.relationship("application"));
        deletion.add(app, "SELECT a.\"_id\" FROM " + EntityTable::table(app) +
                              " a WHERE a.\"_id\" IN (SELECT " + key + " FROM " + table +
                              " WHERE \"_id\" IN " + gone + ") AND a." +
                              EntityTable::column(*app.attribute("blacklisted")) +
                              " = 0 AND NOT EXISTS (SELECT 1 FROM " + table + " c WHERE c." + key +
                              " = a.\"_id\" AND c.\"_id\" NOT IN " + gone + ")");
    });
    // The history in creation order, stepping through it, and the oldest unstarred clippings.
    contents.addIndex({"creationDate"});
    contents.addIndex({"list", "creationDate"});
    // Lets the clipping that holds a given wrapper be found without a table scan.
    contents.addIndex({"itemsWrapper"});
    contents.addIndex({"shortcut"});
    // The history limit counts the unstarred clippings on every copy.
    contents.addAbsentCount("list");
    // Every sort order of the history in SQL. The launch's probes for clippings without a last-use
    // date or a rank use the orders' indexes that begin with those keys.
    ClippingSortSchema::addTo(model, contents);
}

void addItemsWrapper(Model& model) {
    auto& wrapper = model.addEntity(kItemsWrapper);
    wrapper.setClass<PasteboardContentsItemsWrapper>();
    // A clipping's wrapper always has a checksum and a kind bit set. The kind bits are what
    // presentationTypeOfKinds reads.
    wrapper.addAttribute({.name = "crc64", .type = AttributeType::Int64, .optional = false});
    wrapper.addAttribute({.name = "kinds", .type = AttributeType::Int64, .optional = false});
    wrapper.addAttribute({.name = "string", .searchable = true});
    // The ordered to-many keeps the items in their stored order. The cascade takes the items with
    // their wrapper.
    wrapper.addRelationship({.name = "items",
                             .destinationName = kItem,
                             .inverseName = "wrapper",
                             .toMany = true,
                             .ordered = true,
                             .deleteRule = DeleteRule::Cascade});
    // Duplicates are found by checksum on every copy.
    wrapper.addIndex({"crc64"});
}

void addItem(Model& model) {
    auto& item = model.addEntity(kItem);
    item.setClass<PasteboardContentsItem>();
    // Item data can be megabytes: it stays on disk until an item is read.
    item.addAttribute({.name = "typesAndData", .type = AttributeType::Binary, .lazy = true});
    // A file bookmark is also loaded only when it is read.
    item.addAttribute({.name = "bookmarkForFileURL", .type = AttributeType::Binary, .lazy = true});
    item.addRelationship(
        {.name = "wrapper", .destinationName = kItemsWrapper, .inverseName = "items"});
}

void addApp(Model& model) {
    auto& app = model.addEntity(kApp);
    app.setClass<PasteboardContentsApp>();
    app.addAttribute({.name = "name"});
    app.addAttribute({.name = "bundleID"});
    app.addAttribute({.name = "icon", .type = AttributeType::Binary});
    app.addAttribute({.name = "blacklisted", .type = AttributeType::Bool, .optional = false});
    // Nullify leaves an application's clippings in place with no application, rather than deleting
    // them.
    app.addRelationship({.name = "entries",
                         .destinationName = kContents,
                         .inverseName = "application",
                         .toMany = true,
                         .deleteRule = DeleteRule::Nullify});
    // Finds a known source application from the bundle identifier of a new copy.
    app.addIndex({"bundleID"});
}

void addList(Model& model) {
    auto& list = model.addEntity(kList);
    list.setClass<PasteboardContentsList>();
    list.addAttribute({.name = "name"});
    list.addAttribute({.name = "icon", .type = AttributeType::Binary});
    list.addAttribute({.name = "creationDate", .type = AttributeType::Date});
    list.addAttribute({.name = "keyEquivalent"});
    list.addAttribute(
        {.name = "keyEquivalentModifierMask", .type = AttributeType::Int64, .optional = false});
    // Deleting a user list deletes the clippings in it, and through them their wrappers and items.
    // The order of the entries is kept.
    list.addRelationship({.name = "entries",
                          .destinationName = kContents,
                          .inverseName = "list",
                          .toMany = true,
                          .ordered = true,
                          .deleteRule = DeleteRule::Cascade});
}

std::shared_ptr<const Model> buildModel() {
    auto model = std::make_shared<Model>(kPasteboardModelVersion);
    addContents(*model);
    addItemsWrapper(*model);
    addItem(*model);
    addApp(*model);
    addList(*model);
    // Called only after all five entities have been added.
    model->finish();
    return model;
}

}  // namespace

std::shared_ptr<const Model> pasteboardModel() {
    // A function-local static is built on the first call, and its initialization is thread-safe.
    // Every later call returns the same pointer.
    static const auto model = buildModel();
    return model;
}

}  // namespace Quillbox
