/*
 * Builds the two schema versions that the store tests open, plus small helpers around them.
 * buildModel adds the entities, attributes, relationships and indexes for one version. A version
 * of 2 or more adds Tag, Note.flags, searchable titles, a folder-and-rating index and absent
 * counts. testModel and olderTestModel each build their version once, in a function-local static,
 * and hand out that same shared model afterwards. TemporaryFolder gives each instance its own
 * directory, and titles and addNote read and write notes through an ObjectContext.
 */
#include "TestModel.h"

#include <unistd.h>
#include <atomic>

namespace Quillbox::Test {

void Note::prepareForDeletion() {
    ++deletions;
}

namespace {

std::shared_ptr<Model> buildModel(std::int64_t version) {
    // Any version of 2 or more counts as current, so every version-dependent branch below keys off
    // this one flag.
    bool current = version >= 2;
    auto model = std::make_shared<Model>(version);
    auto& note = model->addEntity("Note");
    // Ties the Note entity to the Note class declared in TestModel.h, whose counters the tests
    // read.
    note.setClass<Note>();
    note.addAttribute({.name = "title", .searchable = current});
    note.addAttribute({.name = "body"});
    note.addAttribute({.name = "count", .type = AttributeType::Int64, .optional = false});
    if (current) {
        note.addAttribute({.name = "flags", .type = AttributeType::Int64, .optional = false});
    }
    note.addAttribute({.name = "rating", .type = AttributeType::Double});
    // created is non-optional but has a default of 0 seconds since 1970, so a note inserted
    // without a date still carries a value.
    note.addAttribute({.name = "created",
                       .type = AttributeType::Date,
                       .optional = false,
                       .defaultValue = dateFromSecondsSince1970(0)});
    note.addAttribute({.name = "pinned", .type = AttributeType::Bool, .optional = false});
    note.addRelationship({.name = "folder", .destinationName = "Folder", .inverseName = "notes"});
    note.addRelationship({.name = "lock", .destinationName = "Lock", .inverseName = "notes"});
    note.addRelationship(
        {.name = "attachment", .destinationName = "Attachment", .deleteRule = DeleteRule::Cascade});
    note.addIndex({"created"});
    note.addIndex({"attachment"});
    // Version 1 has only a single-column rating index where version 2 has the folder-and-rating
    // one.
    if (current) {
        note.addIndex({"folder", "rating"}, "folder");
    } else {
        note.addIndex({"rating"});
    }
    if (current) {
        note.addRelationship({.name = "tag", .destinationName = "Tag", .inverseName = "notes"});
        note.addAbsentCount("folder");
        note.addAbsentCount("tag");
    }

    auto& attachment = model->addEntity("Attachment");
    attachment.addAttribute({.name = "size", .type = AttributeType::Int64, .optional = false});
    attachment.addAttribute({.name = "text", .searchable = true});
    attachment.addAttribute({.name = "data", .type = AttributeType::Binary, .lazy = true});
    attachment.addIndex({"size"});

    auto& folder = model->addEntity("Folder");
    folder.addAttribute({.name = "name"});
    folder.addRelationship({.name = "notes",
                            .destinationName = "Note",
                            .inverseName = "folder",
                            .toMany = true,
                            .ordered = true,
                            .deleteRule = DeleteRule::Cascade});

    auto& lock = model->addEntity("Lock");
    lock.addAttribute({.name = "name"});
    lock.addRelationship({.name = "notes",
                          .destinationName = "Note",
                          .inverseName = "lock",
                          .toMany = true,
                          .deleteRule = DeleteRule::Deny});

    if (current) {
        auto& tag = model->addEntity("Tag");
        tag.addAttribute({.name = "name", .searchable = true});
        tag.addRelationship(
            {.name = "notes", .destinationName = "Note", .inverseName = "tag", .toMany = true});
    }
    // Called last, once every entity that the relationships above name (Folder, Lock, Tag) has
    // been added.
    model->finish();
    return model;
}

}  // namespace

std::shared_ptr<const Model> testModel() {
    // Built on the first call only; C++ makes the static's initialisation happen once even across
    // threads, and later calls share the same model.
    static auto model = buildModel(2);
    return model;
}

std::shared_ptr<const Model> olderTestModel() {
    static auto model = buildModel(1);
    return model;
}

TemporaryFolder::TemporaryFolder() {
    // The pid separates test processes and the atomic counter separates folders within one, so the
    // first two folders of process 4321 are quillbox-store-test-4321-0 and -1.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("quillbox-store-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    // Removes the folder together with every store file a test wrote into it.
    std::filesystem::remove_all(path_);
}

std::vector<std::string> titles(const ObjectContext::ObjectList& objects) {
    std::vector<std::string> result;
    for (const auto& object : objects) {
        const Value& title = object->value("title");
        // A nil title becomes "<nil>", so the result keeps one entry per object and stays
        // comparable with a literal list.
        result.push_back(title.isNil() ? "<nil>" : title.asString());
    }
    return result;
}

std::shared_ptr<StoredObject> addNote(ObjectContext& context, const std::string& title,
                                      std::int64_t count) {
    auto note = context.insert("Note");
    note->setValue("title", title);
    note->setValue("count", count);
    // created follows count, so count 5 gives 5 seconds after 1970, and ordering by created
    // matches ordering by count.
    note->setValue("created", dateFromSecondsSince1970(double(count)));
    return note;
}

}  // namespace Quillbox::Test
