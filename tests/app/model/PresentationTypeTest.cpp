/*
 * Checks how a clipping's kind bits map to one of five presentation types. For every value of the
 * nine bits, it checks that the stored-value condition for each type selects exactly the kinds
 * that presentationTypeOfKinds gives that type. It also checks that each condition is built once,
 * that the File condition has the expected shape of bit tests, and that an unknown type stops the
 * program with an assertion.
 */
#include "app/model/PresentationType.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

constexpr PresentationType kAllTypes[] = {PresentationType::Text, PresentationType::Image,
                                          PresentationType::File, PresentationType::Link,
                                          PresentationType::OtherTypes};

TEST(PresentationTypeTest, TypicalClippings) {
    struct Case {
        const char* clipping;
        std::uint64_t kinds;
        PresentationType type;
    };
    // Several bits can be set at once, and the case names describe what each combination stands
    // for.
    const std::vector<Case> cases = {
        {"office text with its picture and data object", 0x43, PresentationType::Text},
        {"icon with a file URL", 0x24, PresentationType::File},
        {"PDF document alone", 0x8, PresentationType::Image},
        {"web address in plain text", 0x11, PresentationType::Link},
        {"plain text", 0x1, PresentationType::Text},
        {"picture", 0x2, PresentationType::Image},
        {"picture with a caption", 0x3, PresentationType::Image},
        {"picture file", 0x22, PresentationType::Image},
        {"icon alone", 0x6, PresentationType::Image},
        {"icon with a link", 0x16, PresentationType::Image},
        {"file with its name as text", 0x21, PresentationType::File},
        {"text with a PDF", 0x9, PresentationType::Text},
        {"web archive alone", 0x80, PresentationType::OtherTypes},
        {"Final Cut Pro data", 0x100, PresentationType::OtherTypes},
        {"nothing", 0x0, PresentationType::OtherTypes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(presentationTypeOfKinds(c.kinds), c.type) << c.clipping;
    }
}

// The stored-value conditions are what the history filters run as queries: for every combination of
// kind bits they must select exactly the clippings of their presentation type.
TEST(PresentationTypeTest, KindsConditionsSelectExactlyTheirType) {
    // 0x1FF has all nine bits set, so every combination is tried against every type. That is 512 ×
    // 5 evaluations.
    for (std::uint64_t kinds = 0; kinds <= 0x1FF; ++kinds) {
        const PresentationType actual = presentationTypeOfKinds(kinds);
        for (PresentationType type : kAllTypes) {
            EXPECT_EQ(kindsConditionOfPresentationType(type).evaluate(kinds), actual == type)
                << "kinds 0x" << std::hex << kinds << ", type " << std::dec
                << static_cast<std::uint32_t>(type);
        }
    }
}

TEST(PresentationTypeTest, ConditionsAreBuiltOnceAndUseStoredBitTests) {
    // Equal addresses show that the condition is built once and returned by reference on each
    // call.
    EXPECT_EQ(&kindsConditionOfPresentationType(PresentationType::Link),
              &kindsConditionOfPresentationType(PresentationType::Link));
    // File: NOT (0x43, 0x43) AND NOT (0x6, 0x2) AND (0x20, 0x20).
    const KindsCondition& file = kindsConditionOfPresentationType(PresentationType::File);
    // For kinds 0x24: 0x24 & 0x43 = 0 is not 0x43, 0x24 & 0x6 = 0x4 is not 0x2, and 0x24 & 0x20 =
    // 0x20, so it is File. For 0x22, 0x22 & 0x6 = 0x2 fails the second test, and the table gives
    // it Image instead.
    ASSERT_EQ(file.op, KindsCondition::Operator::And);
    ASSERT_EQ(file.operands.size(), 3u);
    EXPECT_EQ(file.operands[0].op, KindsCondition::Operator::Not);
    EXPECT_EQ(file.operands[0].operands[0].mask, 0x43u);
    EXPECT_EQ(file.operands[0].operands[0].value, 0x43u);
    EXPECT_EQ(file.operands[1].operands[0].mask, 0x6u);
    EXPECT_EQ(file.operands[1].operands[0].value, 0x2u);
    EXPECT_EQ(file.operands[2].op, KindsCondition::Operator::Test);
    EXPECT_EQ(file.operands[2].mask, 0x20u);
    EXPECT_EQ(file.operands[2].value, 0x20u);
}

TEST(PresentationTypeDeathTest, AnUnknownTypeIsAProgrammingError) {
    // The death message must contain the assertion text, so the process has to stop on that
    // assertion and not on some other failure.
    EXPECT_DEATH(kindsConditionOfPresentationType(static_cast<PresentationType>(5)),
                 "contentType == OtherTypes && \"Unrecognized content type\"");
}

}  // namespace
}  // namespace Quillbox
