// The fixture most store tests start from: a store of the test model in a fresh folder, with its
// main context. SetUp opens it; reopen() closes and opens it again, as a restart does.
#pragma once

#include <gtest/gtest.h>

#include "TestModel.h"

namespace Quillbox::Test {

class NotesStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void open() {
        coordinator = StoreCoordinator::open(testModel(), folder.file("Notes.storedata"));
        context = coordinator->makeMainContext();
    }
    void reopen() {
        context.reset();
        coordinator.reset();
        open();
    }

    TemporaryFolder folder;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
};

}  // namespace Quillbox::Test
