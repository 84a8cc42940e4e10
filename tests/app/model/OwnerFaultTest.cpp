// An owner (application, list, items wrapper) that is still a fault when one of its members joins
// or leaves it must still read its stored values afterwards and be found by them.
#include <gtest/gtest.h>

#include "ClippingStoreFixture.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardContentsList.h"
#include "store/Key.h"

namespace Quillbox::Testing {
namespace {

// How a member's link to its owner changes: a new member is pointed at the owner, an existing
// member's to-one is cleared, or an existing member is deleted.
enum class Change { Joins, Leaves, IsDeleted };

// One owner entity: its to-many key, the member entity with the to-one pointing back, a stored
// attribute with its expected value, and an attribute to fetch the owner by with the value SetUp
// gives it.
struct OwnerCase {
    const char* owner;
    const char* ownerKey;
    // The member entity and its to-one that points at the owner.
    const char* member;
    const char* memberKey;
    const char* requiredKey;
    Value requiredValue;
    const char* lookupKey;
    Value lookupValue;
};

// Each row's values match what SetUp stores: the application's bundle ID and default blacklisted
// flag, the list's name and modifier mask, and the wrapper's CRC64 77 and string "kept".
const OwnerCase kOwners[] = {
    {EntityName::kApp, "entries", EntityName::kContents, "application", "blacklisted", false,
     "bundleID", "org.example.Editor"},
    {EntityName::kList, "entries", EntityName::kContents, "list", "keyEquivalentModifierMask",
     std::int64_t{0x100000}, "name", "Work"},
    {EntityName::kItemsWrapper, "items", EntityName::kItem, "wrapper", "crc64", std::int64_t{77},
     "string", "kept"},
};

class OwnerFaultTest : public ClippingStoreFixture,
                       public ::testing::WithParamInterface<std::tuple<OwnerCase, Change>> {
  protected:
    // Two clippings from one application, filed in one list, sharing one wrapper with two items.
    void SetUp() override {
        auto application =
            PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
        auto list = PasteboardContentsList::createWithName("Work", {}, *context, Date());
        list->setValue("keyEquivalentModifierMask", std::int64_t{0x100000});
        auto wrapper = PasteboardContentsItemsWrapper::createWithCRC64(77, 1, "kept", *context);
        // Each pass adds one clipping, joined to the application and list, and one item in the
        // wrapper, so every owner starts with two members.
        for (int i = 0; i < 2; ++i) {
            auto clipping = addText("text " + std::to_string(i), i);
            clipping->setApplication(application);
            clipping->setList(list);
            context->insert(EntityName::kItem)->setObject("wrapper", wrapper);
        }
        context->save();
        // IDs are taken before reopen; idOf resolves them again in the reopened context, where the
        // owners start out as faults.
        ids = {application->objectID(), list->objectID(), wrapper->objectID()};
        reopen();
    }

    // Finds the saved ID of the named owner entity and maps it into the current context through
    // its URI. Returns an empty ID when no saved owner has that entity.
    ObjectID idOf(const char* entity) const {
        for (const auto& id : ids) {
            if (id.entity()->name() == entity) {
                return context->objectIDForURI(id.uriRepresentation());
            }
        }
        return {};
    }

    std::vector<ObjectID> ids;
};

// The member change happens while the owner is still a fault. Afterwards the owner must read both
// attributes, be the one object fetched by its lookup value, and count its members: three after a
// join, one after a leave or delete, from SetUp's two.
TEST_P(OwnerFaultTest, OwnerReadsItsStoredValuesAfterAMemberChangedWhileItWasAFault) {
    const auto& [owner, change] = GetParam();
    auto fault = context->objectWithID(idOf(owner.owner));
    ASSERT_TRUE(fault && fault->isFault());

    if (change == Change::Joins) {
        context->insert(owner.member)->setObject(owner.memberKey, fault);
    } else {
        // at(0) throws when no member points at the owner, which fails the test instead of
        // touching an absent element.
        auto member = context
                          ->fetch({.entityName = owner.member,
                                   .predicate = Key(owner.memberKey) == fault,
                                   .limit = 1})
                          .at(0);
        if (change == Change::Leaves) {
            member->setObject(owner.memberKey, nullptr);
        } else {
            context->deleteObject(member);
        }
    }

    EXPECT_EQ(fault->value(owner.requiredKey), owner.requiredValue);
    EXPECT_EQ(fault->value(owner.lookupKey), owner.lookupValue);
    auto found = context->fetch(
        {.entityName = owner.owner, .predicate = Key(owner.lookupKey) == owner.lookupValue});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], fault);
    std::size_t expectedMembers = change == Change::Joins ? 3 : 1;
    EXPECT_EQ(fault->objects(owner.ownerKey).size(), expectedMembers);
}

// Every owner is combined with every change, giving nine cases.
INSTANTIATE_TEST_SUITE_P(Owners, OwnerFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kOwners),
                                            ::testing::Values(Change::Joins, Change::Leaves,
                                                              Change::IsDeleted)));

using ApplicationAfterRestartTest = ClippingStoreFixture;

// After a reopen, deleting the most recently created clipping must leave the application findable
// by bundle ID with its name and with one remaining entry.
TEST_F(ApplicationAfterRestartTest, FoundByBundleIDAfterOneOfItsClippingsWasDeleted) {
    auto application =
        PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    for (int i = 0; i < 2; ++i) {
        addText("text " + std::to_string(i), i)->setApplication(application);
    }
    reopen();
    context->deleteObject(PasteboardContents::mostRecentlyCreatedInMOC(*context, nullptr));
    auto found = PasteboardContentsApp::applicationWithBundleID("org.example.Editor", *context);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name(), "Editor");
    EXPECT_EQ(found->entries().size(), 1u);
}

}  // namespace
}  // namespace Quillbox::Testing
