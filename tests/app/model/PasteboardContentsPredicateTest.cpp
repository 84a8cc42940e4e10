/*
 * Stores a clipping for each of the 512 combinations of the nine kind bits. For each presentation
 * type it then runs pasteboardContentsPredicate through the fixture's context, once after saving
 * and once with the clippings unsaved. It checks both how many clippings each query returns and
 * the type of each one returned. Every clipping is deleted and saved away between the two passes,
 * so the second pass counts only its own objects.
 */
#include <gtest/gtest.h>

#include "ClippingStoreFixture.h"
#include "app/model/PasteboardContentsPredicate.h"

namespace Quillbox::Testing {
namespace {

using PasteboardContentsPredicateTest = ClippingStoreFixture;

// Every combination of the nine kind bits, stored, is found by the query of exactly the
// presentation type it has, both in SQL (saved clippings) and in memory (unsaved ones).
TEST_F(PasteboardContentsPredicateTest, EachQuerySelectsExactlyItsPresentationType) {
    // 0x200 is 2^9, so kinds runs from 0 through 0x1FF and takes every combination of the nine
    // bits.
    constexpr std::uint64_t kCombinations = 0x200;
    for (bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "unsaved");
        std::map<PresentationType, std::size_t> expected;
        for (std::uint64_t kinds = 0; kinds < kCombinations; ++kinds) {
            auto wrapper =
                PasteboardContentsItemsWrapper::createWithCRC64(kinds, kinds, {}, *context);
            PasteboardContents::createInMOC(*context)->setItemsWrapper(wrapper);
            ++expected[presentationTypeOfKinds(kinds)];
        }
        if (saved) {
            context->save();
        }
        for (auto type : {PresentationType::Text, PresentationType::Image, PresentationType::File,
                          PresentationType::Link, PresentationType::OtherTypes}) {
            auto found = context->fetch<PasteboardContents>(
                {.entityName = EntityName::kContents,
                 .predicate = pasteboardContentsPredicate(type)});
            EXPECT_EQ(found.size(), expected[type]) << static_cast<int>(type);
            for (const auto& contents : found) {
                // Beyond the count, this confirms that no clipping of another type was returned in
                // place of a missing one.
                EXPECT_EQ(presentationTypeOfKinds(contents->itemsWrapper()->kinds()), type);
            }
        }
        // Clearing the store here is needed, or the unsaved pass would also count the clippings
        // saved in the first pass.
        for (const auto& contents : context->fetch({.entityName = EntityName::kContents})) {
            context->deleteObject(contents);
        }
        context->save();
    }
}

}  // namespace
}  // namespace Quillbox::Testing
