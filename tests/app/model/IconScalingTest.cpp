/*
 * Tests iconSizeToFit, which shrinks a size into bounds keeping its aspect ratio, and
 * iconScaledToFit. iconScaledToFit returns a PNG that already fits unchanged, redraws a larger one
 * at the fitted size, and turns undecodable data into an empty result with a warning on stderr.
 */
#include "app/model/IconScaling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PngTestData.h"
#include "app/model/RgbaImage.h"

namespace Quillbox::Testing {
namespace {

// Sizes already within bounds are kept. Larger ones scale by the tighter side, round to nearest
// with halves up and never drop below 1: 21x20 gives 19.05, so 20x19; 40x5 gives 2.5, so 3; 100x7
// gives 1.4, so 1; 1000x1 gives 0.02 but still 1.
TEST(IconScalingTest, SizesFitTheBoundsWithTheirAspectRatio) {
    const struct {
        IconSize size;
        IconSize fitted;
    } cases[] = {
        {{20, 20}, {20, 20}}, {{1, 1}, {1, 1}},     {{16, 20}, {16, 20}},   {{20, 3}, {20, 3}},
        {{64, 32}, {20, 10}}, {{32, 64}, {10, 20}}, {{512, 512}, {20, 20}}, {{21, 20}, {20, 19}},
        {{100, 7}, {20, 1}},  {{100, 9}, {20, 2}},  {{40, 5}, {20, 3}},     {{3, 1000}, {1, 20}},
        {{1000, 1}, {20, 1}}, {{45, 20}, {20, 9}},  {{21, 1}, {20, 1}},
    };
    for (const auto& test : cases) {
        const IconSize fitted = iconSizeToFit(test.size, {20, 20});
        EXPECT_EQ(fitted, test.fitted) << test.size.width << "x" << test.size.height << " gave "
                                       << fitted.width << "x" << fitted.height;
    }
}

TEST(IconScalingTest, SizesFitBoundsThatAreNotSquare) {
    // The tighter side decides: 64x32 into 40x10 scales by 10/32, giving width 20; into 10x40 it
    // scales by 10/64, giving height 5.
    EXPECT_EQ(iconSizeToFit({64, 32}, {40, 10}), (IconSize{20, 10}));
    EXPECT_EQ(iconSizeToFit({64, 32}, {10, 40}), (IconSize{10, 5}));
}

TEST(IconScalingTest, AnIconThatFitsIsKeptByteForByte) {
    for (const IconSize size :
         {IconSize{20, 20}, IconSize{1, 1}, IconSize{16, 20}, IconSize{20, 3}}) {
        const ByteArray png = solidPng(size.width, size.height);
        // Compared byte for byte, so a fitting icon comes back without being decoded and encoded
        // again.
        EXPECT_EQ(iconScaledToFit(png), png) << size.width << "x" << size.height;
    }
}

TEST(IconScalingTest, ALargerIconIsRedrawnToFit) {
    const struct {
        IconSize size;
        IconSize fitted;
    } cases[] = {
        {{64, 32}, {20, 10}},   {{100, 7}, {20, 1}},  {{3, 1000}, {1, 20}},
        {{256, 256}, {20, 20}}, {{21, 20}, {20, 19}},
    };
    const RgbaImage::Pixel colour = {200, 100, 50, 255};
    for (const auto& test : cases) {
        const RgbaImage scaled = RgbaImage::fromPng(
            iconScaledToFit(solidPng(test.size.width, test.size.height, colour)));
        EXPECT_EQ((IconSize{scaled.width(), scaled.height()}), test.fitted)
            << test.size.width << "x" << test.size.height;
        for (int y = 0; y < scaled.height(); ++y) {
            for (int x = 0; x < scaled.width(); ++x) {
                // Every pixel, the edges included, keeps the solid colour, so the redraw blends in
                // nothing from outside the image.
                ASSERT_EQ(scaled.pixel(x, y), colour)
                    << test.size.width << "x" << test.size.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(IconScalingTest, DataThatIsNoDecodablePngBecomesNoIconWithAWarning) {
    const ByteArray small = solidPng(16, 16);
    const struct {
        const char* what;
        ByteArray data;
    } cases[] = {
        {"text", byteArrayFromString("png")},
        {"a small PNG cut short", ByteArray(small.begin(), small.end() - 20)},
        {"a small PNG's header over bad data", pngHeaderClaiming(16, 16)},
        {"a huge PNG's header", pngHeaderClaiming(50000, 50000)},
    };
    // The cases are text, a PNG cut short, a valid header over bad data and a header claiming
    // 50000x50000 pixels; each must give no icon and a warning mentioning icon.
    for (const auto& test : cases) {
        testing::internal::CaptureStderr();
        const ByteArray icon = iconScaledToFit(test.data);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(icon.empty()) << test.what;
        EXPECT_THAT(warning, testing::HasSubstr("icon")) << test.what;
    }
}

TEST(IconScalingTest, NoIconStaysNoIconSilently) {
    testing::internal::CaptureStderr();
    // Empty input means there is no icon, not a bad one, so it gives an empty result and writes
    // nothing to stderr.
    EXPECT_TRUE(iconScaledToFit({}).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace Quillbox::Testing
