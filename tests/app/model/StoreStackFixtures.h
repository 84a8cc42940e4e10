// What the store stack's tests share: a one-entity model of memos (in two versions, to open a
// store of a newer version), a private temporary folder, and a second connection to a store file
// that can make its saves fail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/Model.h"
#include "store/ObjectContext.h"
#include "store/StoredObject.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace Quillbox::Test {

inline std::shared_ptr<const Model> memoModel(std::int64_t version = 1) {
    auto model = std::make_shared<Model>(version);
    model->addEntity("Memo").addAttribute({.name = "title"});
    model->finish();
    return model;
}

inline std::shared_ptr<StoredObject> addMemo(ObjectContext& context, const std::string& title) {
    auto memo = context.insert("Memo");
    memo->setValue("title", title);
    return memo;
}

using TernTest::TemporaryFolder;

// Opens its own connection to the store file, as another process would.
class SecondConnection {
  public:
    explicit SecondConnection(const std::string& path) : database_(Tern::SQLite::open(path)) {}

    // From now on the store refuses memos titled "boom".
    void refuseBoom() {
        database_->exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON \"Memo\" WHEN NEW.\"title\" = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END");
    }
    void acceptBoom() { database_->exec("DROP TRIGGER refuse"); }

    std::int64_t savedMemos() {
        std::int64_t count = -1;
        database_->prepare("SELECT COUNT(*) FROM \"Memo\"")
            ->execute([&](const Tern::SQLiteRow& row, bool&) { count = row.int64(0); });
        return count;
    }

  private:
    std::unique_ptr<Tern::SQLite> database_;
};

}  // namespace Quillbox::Test
