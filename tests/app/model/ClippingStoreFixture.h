// A clipping store on disk for the model tests, with helpers that make clippings from text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "platform/NotificationCenter.h"
#include "store/StoreCoordinator.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace Quillbox::Testing {

// A pasteboard item with the given (type, data) pairs, in order.
inline PasteboardItem pasteboardItem(
    const std::vector<std::pair<std::string, std::string>>& typesAndData) {
    PasteboardItem item;
    for (const auto& [type, data] : typesAndData) {
        item.setData(type, byteArrayFromString(data));
    }
    return item;
}

class ClippingStoreFixture : public ::testing::Test {
  protected:
    ClippingStoreFixture() { open(); }

    void open(const StoreOptions& options = {}) {
        context.reset();
        coordinator.reset();
        coordinator =
            StoreCoordinator::open(pasteboardModel(), folder.file("Quillbox.storedata"), options);
        context = coordinator->makeMainContext();
        context->setNotificationCenter(&notifications);
    }
    // Saves, closes and opens the store again, as a restart does.
    void reopen() {
        context->save();
        open();
    }

    // A text clipping recorded `seconds` after 1970.
    std::shared_ptr<PasteboardContents> addText(const std::string& text, double seconds = 0) {
        return PasteboardContents::createWithItems(
            {pasteboardItem({{PasteboardType::kString, text}})}, *context,
            dateFromSecondsSince1970(seconds));
    }

    std::size_t countOf(const char* entity) { return context->count({.entityName = entity}); }

    TernTest::TemporaryFolder folder;
    NotificationCenter notifications;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
};

}  // namespace Quillbox::Testing
