#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "app/lists/ClippingSortDescriptors.h"
#include "app/lists/ClippingSortSchema.h"
#include "app/model/ClippingStoreFixture.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardContentsList.h"
#include "store/ArrayController.h"
#include "store/ContextFetcher.h"
#include "store/Key.h"
#include "store/TextFolding.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox::Testing {
namespace {

using Labels = std::vector<std::string>;

// A stand-in keyboard layout: modifier symbols, then the key as a capital letter.
std::string displayText(const KeyCodeAndModifiers& shortcut) {
    std::string text;
    if (shortcut.modifiers() & 0x100) {
        text += "Cmd-";
    }
    if (shortcut.modifiers() & 0x200) {
        text += "Shift-";
    }
    return text + char('A' + shortcut.keyCode() % 26);
}

// One clipping of the fixture and the plain values the orders read.
struct Row {
    std::string label;
    std::optional<std::string> name;
    std::optional<std::string> text;  // none: an image, whose wrapper has no string
    double created = 0;
    double used = 0;
    std::int64_t useCount = 0;
    std::optional<std::int64_t> rank;
    std::optional<std::string> shortcut;
    std::optional<std::string> list;
    std::int64_t rowID = 0;
};

const std::vector<Row> fixtureRows = {
    {"a", {}, "banana", 10, 50, 3, 0, {}, "Work"},
    {"b", "Apple", "zebra", 10, 40, 3, 0, "KCM:(0,256)", {}},
    {"c", {}, "apple", 20, 40, 0, 1, {}, "Home"},
    {"d", {}, {}, 30, 60, 5, 0, "x", {}},
    {"e", "cherry", {}, 30, 30, 0, 2, "KCM:(1,0)", "Work"},
    {"f", {}, "Banana", 5, 60, 5, 1, {}, {}},
    {"g", {}, {}, 5, 20, 0, {}, "KCM:(2,768)", "Home"},
    {"h",
     {},
     "\xC3\x89"
     "clair",
     40,
     10,
     1,
     2,
     {},
     "Work"},
    {"i", "zed", "alpha", 40, 70, 1, 0, "", {}},
    {"j", "Bob", "mango", 20, 70, 0, 1, "KCM:(0,0)", "Work"},
};

// The orders written out plainly, from the values above, independently of the store.
int compareValues(const auto& a, const auto& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

std::string folded(const std::string& text) {
    std::string result;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(result);
    return result;
}

std::optional<std::string> sortText(const Row& row, bool namesFirst) {
    if (row.name && (namesFirst || !row.text)) {
        return row.name;
    }
    return row.text ? row.text : row.name;
}

int compareShortcuts(const Row& a, const Row& b) {
    std::string x = a.shortcut.value_or(""), y = b.shortcut.value_or("");
    auto kx = KeyCodeAndModifiers::fromText(x), ky = KeyCodeAndModifiers::fromText(y);
    if (kx && ky) {
        auto shown = [](const KeyCodeAndModifiers& k) {
            std::string text = displayText(k);
            if (k.modifiers() == 0) {
                std::transform(text.begin(), text.end(), text.begin(), ::tolower);
            }
            return text;
        };
        return compareValues(shown(*kx), shown(*ky));
    }
    return kx ? -1 : ky ? 1 : compareValues(x, y);
}

struct ReferenceKey {
    std::function<int(const Row&, const Row&)> compare;
    bool ascendingWhenNotReversed;
};

std::vector<ReferenceKey> referenceKeys(int tag, bool namesFirst) {
    switch (tag) {
        case 1:
            return {{[](auto& a, auto& b) { return compareValues(a.created, b.created); }, false}};
        case 2:
            return {{[](auto& a, auto& b) {
                         return compareValues(a.shortcut.value_or("").empty(),
                                              b.shortcut.value_or("").empty());
                     },
                     // Not reversed, the clippings without a shortcut come first.
                     false},
                    {compareShortcuts, true}};
        case 3:
            return {{[](auto& a, auto& b) { return compareValues(a.used, b.used); }, false}};
        case 4:
            return {
                {[](auto& a, auto& b) { return compareValues(a.useCount, b.useCount); }, false}};
        case 5:
            return {{[](auto& a, auto& b) { return compareValues(a.rank, b.rank); }, true},
                    {[](auto& a, auto& b) { return compareValues(a.created, b.created); }, false}};
        case 6:
            return {{[](auto& a, auto& b) { return compareValues(a.list, b.list); }, false}};
        case 7:
            return {{[namesFirst](auto& a, auto& b) {
                         auto x = sortText(a, namesFirst), y = sortText(b, namesFirst);
                         if (!x || !y) {
                             return compareValues(!x, !y);
                         }
                         return compareValues(folded(*x), folded(*y));
                     },
                     true}};
        default:
            return {};
    }
}

Labels referenceOrder(std::vector<Row> rows, int primary, int secondary, bool reverse,
                      bool namesFirst) {
    auto keys = referenceKeys(primary, namesFirst);
    if (secondary != primary) {
        for (auto& key : referenceKeys(secondary, namesFirst)) {
            keys.push_back(key);
        }
    }
    bool lastAscending = keys.empty() || keys.back().ascendingWhenNotReversed != reverse;
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        for (const auto& key : keys) {
            int order = key.compare(a, b);
            if (order != 0) {
                return (key.ascendingWhenNotReversed != reverse) ? order < 0 : order > 0;
            }
        }
        return lastAscending ? a.rowID < b.rowID : a.rowID > b.rowID;
    });
    Labels labels;
    for (const auto& row : rows) {
        labels.push_back(row.label);
    }
    return labels;
}

struct Order {
    int primary;
    int secondary;
    bool reverse;
    bool namesFirst;

    std::string describe() const {
        return "tags " + std::to_string(primary) + "/" + std::to_string(secondary) +
               (reverse ? " reversed" : "") + (namesFirst ? " names first" : " texts first");
    }
};

// Every order that choosing tags produces, plus each tag on its own, both ways, both settings.
std::vector<Order> allOrders() {
    auto pairs = ClippingSortDescriptors::sortTagPairs();
    for (int tag = 1; tag <= 7; ++tag) {
        pairs.emplace_back(tag, 0);
    }
    std::vector<Order> orders;
    for (auto [primary, secondary] : pairs) {
        for (bool reverse : {false, true}) {
            for (bool namesFirst : {true, false}) {
                orders.push_back({primary, secondary, reverse, namesFirst});
            }
        }
    }
    return orders;
}

class ClippingSortTest : public ClippingStoreFixture {
  protected:
    ClippingSortTest() {
        std::map<std::string, std::shared_ptr<PasteboardContentsList>> lists;
        for (const char* name : {"Work", "Home"}) {
            lists[name] = PasteboardContentsList::createWithName(name, {}, *context, Date{});
        }
        for (const auto& row : fixtureRows) {
            auto item = row.text ? pasteboardItem({{PasteboardType::kString, *row.text}})
                                 : pasteboardItem({{"public.png", "not really a picture"}});
            auto clipping = PasteboardContents::createWithItems(
                {item}, *context, dateFromSecondsSince1970(row.created));
            clipping->setDesc(row.label);
            clipping->setName(row.name);
            clipping->setLastUseDate(dateFromSecondsSince1970(row.used));
            clipping->setUseCount(row.useCount);
            clipping->setRankInList(row.rank);
            clipping->setShortcut(row.shortcut);
            if (row.list) {
                clipping->setList(lists[*row.list]);
            }
        }
        reopen();
        rows = fixtureRows;
        for (auto& row : rows) {
            row.rowID = clipping(row.label)->objectID().key();
        }
    }

    std::shared_ptr<PasteboardContents> clipping(const std::string& label) {
        auto found = context->fetch(
            {.entityName = EntityName::kContents, .predicate = Key("desc") == Value(label)});
        return std::static_pointer_cast<PasteboardContents>(found.at(0));
    }
    std::shared_ptr<StoredObject> list(const std::string& name) {
        return context
            ->fetch({.entityName = EntityName::kList, .predicate = Key("name") == Value(name)})
            .at(0);
    }

    FetchRequest request(const Order& order, Predicate predicate = Predicate::always(),
                         std::size_t limit = 0, std::size_t offset = 0) {
        ClippingSortDescriptors descriptors(order.namesFirst, displayText);
        return {.entityName = EntityName::kContents,
                .predicate = std::move(predicate),
                .sortDescriptors =
                    descriptors.forSortTags(order.primary, order.secondary, order.reverse),
                .limit = limit,
                .offset = offset};
    }

    Labels fetchLabels(const FetchRequest& request) {
        Labels labels;
        for (const auto& object : context->fetch(request)) {
            labels.push_back(object->value("desc").asString());
        }
        return labels;
    }

    Labels expected(const Order& order, const std::function<bool(const Row&)>& keep = {}) {
        std::vector<Row> kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                     [&](const Row& row) { return !keep || keep(row); });
        return referenceOrder(kept, order.primary, order.secondary, order.reverse,
                              order.namesFirst);
    }

    Labels slice(const Labels& labels, std::size_t offset, std::size_t limit) {
        auto begin = labels.begin() + std::min(offset, labels.size());
        return Labels(begin, begin + std::min(limit, std::size_t(labels.end() - begin)));
    }

    void expectEveryOrderReadFromAnIndex() {
        auto database = Tern::SQLite::open(coordinator->path());
        auto work = list("Work");
        for (const auto& order : allOrders()) {
            bool userListToo = order.primary != 6 && order.secondary != 6;
            for (bool inUserList : {false, true}) {
                if (inUserList && !userListToo) {
                    continue;
                }
                for (std::size_t limit : {50, 0}) {
                    SCOPED_TRACE(order.describe() + (inUserList ? " in a user list" : "") +
                                 (limit ? " first page" : " all"));
                    if (order.secondary == 0 && (order.primary == 4 || order.primary == 7 ||
                                                 order.primary == 6 || order.primary == 2)) {
                        // Not an order that choosing tags produces; it has no index of its own.
                        continue;
                    }
                    auto fetchRequest = request(
                        order, inUserList ? Key("list") == work : Predicate::always(), limit);
                    ContextFetcher fetcher(*context, fetchRequest);
                    std::vector<Value> parameters;
                    std::string sql = fetcher.orderedQuery(parameters);
                    std::string plan;
                    database->prepare("EXPLAIN QUERY PLAN " + sql)
                        ->execute([&](const Tern::SQLiteRow& row, bool&) {
                            plan += std::string(*row.text(3)) + "\n";
                        });
                    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
                    EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << sql << "\n" << plan;
                }
            }
        }
    }

    std::vector<Row> rows;
};

TEST_F(ClippingSortTest, EveryOrderMatchesThePlainSortOnAWholeListAndOnPages) {
    auto work = list("Work");
    auto inWork = [](const Row& row) { return row.list == "Work"; };
    for (const auto& order : allOrders()) {
        SCOPED_TRACE(order.describe());
        Labels all = expected(order);
        EXPECT_EQ(fetchLabels(request(order)), all);
        EXPECT_EQ(fetchLabels(request(order, Predicate::always(), 3)), slice(all, 0, 3));
        EXPECT_EQ(fetchLabels(request(order, Predicate::always(), 3, 4)), slice(all, 4, 3));
        EXPECT_EQ(fetchLabels(request(order, Key("list") == work, 2, 1)),
                  slice(expected(order, inWork), 1, 2));
    }
}

// A one-letter search, which the search index cannot answer, is walked along the order's stored
// keys in slices; the walk must give the order a fetch gives.
TEST_F(ClippingSortTest, AWalkedSearchArrangesEveryOrderItSupportsAsAFetchDoes) {
    auto containsA = [](const Row& row) {
        for (const auto& text : {row.name, row.text}) {
            if (text && foldForSearch(*text).find('a') != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    for (const auto& order : allOrders()) {
        if (order.primary == 2 || order.secondary == 2) {
            continue;  // The shortcut order needs comparisons in memory.
        }
        SCOPED_TRACE(order.describe());
        ArrayController controller(context, EntityName::kContents);
        std::deque<std::function<void()>> slices;
        controller.setLoadScheduler(
            [&](std::function<void()> block) { slices.push_back(std::move(block)); }, 2, 1,
            std::chrono::hours(1));
        controller.setFetchPredicate(Key("name").containsFolded("a") ||
                                     Key("itemsWrapper.string").containsFolded("a"));
        controller.setSortDescriptors(request(order).sortDescriptors);
        controller.fetch();
        EXPECT_TRUE(controller.isLoading());
        while (!slices.empty()) {
            auto block = std::move(slices.front());
            slices.pop_front();
            block();
        }
        Labels labels;
        for (const auto& object : controller.allObjects()) {
            labels.push_back(object->value("desc").asString());
        }
        EXPECT_EQ(labels, expected(order, containsA));
    }
}

TEST_F(ClippingSortTest, UnsavedChangesSortAsTheirStoredKeysWillAfterTheSave) {
    // A rename, a new text, a move to another list and a list's new name, first unsaved (judged
    // in memory and merged with the stored order), then saved and read back after a restart.
    auto changeRow = [&](const std::string& label, const std::function<void(Row&)>& change) {
        for (auto& row : rows) {
            if (row.label == label) {
                change(row);
            }
        }
    };
    clipping("a")->setName(std::string("AAA first"));
    changeRow("a", [](Row& row) { row.name = "AAA first"; });
    clipping("d")->itemsWrapper()->setString(std::string("aardvark"));
    changeRow("d", [](Row& row) { row.text = "aardvark"; });
    clipping("f")->setList(std::static_pointer_cast<PasteboardContentsList>(list("Home")));
    changeRow("f", [](Row& row) { row.list = "Home"; });
    list("Work")->setValue("name", std::string("Archive"));
    for (auto& row : rows) {
        if (row.list == "Work") {
            row.list = "Archive";
        }
    }
    auto check = [&] {
        for (const auto& order : allOrders()) {
            SCOPED_TRACE(order.describe());
            Labels all = expected(order);
            EXPECT_EQ(fetchLabels(request(order)), all);
            EXPECT_EQ(fetchLabels(request(order, Predicate::always(), 3, 1)), slice(all, 1, 3));
        }
    };
    {
        SCOPED_TRACE("unsaved");
        check();
    }
    reopen();
    SCOPED_TRACE("saved and reopened");
    check();
}

TEST_F(ClippingSortTest, NoFirstPageOrAllIDsQueryOfAnyOrderSortsOutsideAnIndex) {
    expectEveryOrderReadFromAnIndex();
}

TEST_F(ClippingSortTest, AVersion1StoreGetsTheSortColumnsIndexesAndKeys) {
    std::string path = coordinator->path();
    context.reset();
    coordinator.reset();
    {
        // What a store of the first model version lacks.
        auto database = Tern::SQLite::open(path);
        std::vector<std::string> drops;
        database
            ->prepare(
                "SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger') "
                "AND sql IS NOT NULL AND tbl_name = 'PasteboardContents'")
            ->execute([&](const Tern::SQLiteRow& row, bool&) {
                drops.push_back("DROP " + std::string(*row.text(0)) + " \"" +
                                std::string(*row.text(1)) + "\"");
            });
        for (const auto& drop : drops) {
            database->exec(drop);
        }
        for (const char* column : {"_sortKeyNamesFirst", "_sortKeyTextFirst", "_sortListName"}) {
            database->exec("ALTER TABLE PasteboardContents DROP COLUMN " + std::string(column));
        }
        database->exec("UPDATE _metadata SET value = 1 WHERE key = 'modelVersion'");
    }
    open();
    coordinator->waitForUpkeep();
    reopen();
    for (const auto& order : allOrders()) {
        SCOPED_TRACE(order.describe());
        EXPECT_EQ(fetchLabels(request(order)), expected(order));
    }
    expectEveryOrderReadFromAnIndex();
}

}  // namespace
}  // namespace Quillbox::Testing
