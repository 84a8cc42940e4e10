/*
 * Checks RgbaImage from both ends: PNG bytes written by png() and read back by fromPng, decoding
 * of each PNG colour type and bit depth into 8-bit RGBA, refusal of malformed or oversized input
 * with a Tern::Error whose message is matched by substring, and the area averaging of scaledTo.
 * The PNG inputs come from helpers in PngTestData.h. Each case table is walked with a trace or a
 * streamed label, so a failing row names itself.
 */
#include "app/model/RgbaImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PngTestData.h"
#include "tern/Error.h"

namespace Quillbox::Testing {
namespace {

using Pixel = RgbaImage::Pixel;

// Returns the error's message, or "(decoded)" when fromPng accepts the data, so a HasSubstr check
// on wrongly accepted input fails with a readable value.
std::string messageOfDecoding(const ByteArray& png) {
    try {
        RgbaImage::fromPng(png);
    } catch (const Tern::Error& error) {
        return error.message();
    }
    return "(decoded)";
}

TEST(RgbaImageTest, PixelsSurviveEncodingAndDecoding) {
    RgbaImage image(3, 2);
    // Several pixels have alpha 0 or 128 with non-zero colour, so the round trip must keep the
    // colour channels unchanged even where alpha is partial or zero.
    const Pixel pixels[] = {{255, 0, 0, 255}, {0, 255, 0, 128},     {0, 0, 255, 0},
                            {10, 20, 30, 40}, {255, 255, 255, 255}, {1, 2, 3, 4}};
    for (int i = 0; i < 6; ++i) {
        // Index i maps to column i % 3 and row i / 3, so i = 4 is (1, 1).
        image.setPixel(i % 3, i / 3, pixels[i]);
    }
    const RgbaImage decoded = RgbaImage::fromPng(image.png());
    ASSERT_EQ(decoded.width(), 3);
    ASSERT_EQ(decoded.height(), 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(decoded.pixel(i % 3, i / 3), pixels[i]) << "pixel " << i;
    }
}

TEST(RgbaImageTest, EveryColourTypeAndBitDepthDecodesToRgba) {
    const struct {
        const char* what;
        ByteArray png;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"8-bit grey", pngOfRows(2, 1, 8, 0, {0, 0, 200}), {{0, 0, 0, 255}, {200, 200, 200, 255}}},
        {"1-bit grey",
         pngOfRows(3, 1, 1, 0, {0, 0b10100000}),
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {"16-bit grey", pngOfRows(1, 1, 16, 0, {0, 0x80, 0x80}), {{128, 128, 128, 255}}},
        {"grey with alpha", pngOfRows(1, 1, 8, 4, {0, 50, 60}), {{50, 50, 50, 60}}},
        {"8-bit RGB", pngOfRows(1, 1, 8, 2, {0, 10, 20, 30}), {{10, 20, 30, 255}}},
        {"16-bit RGBA",
         pngOfRows(1, 1, 16, 6, {0, 0xff, 0xff, 0, 0, 0x80, 0x80, 0xff, 0xff}),
         {{255, 0, 128, 255}}},
        {"palette with transparency",
         pngOfRows(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {255, 0, 0, 0, 0, 255}}, {"tRNS", {128}}}),
         {{255, 0, 0, 128}, {0, 0, 255, 255}}},
    };
    // Each row's data begins with 0, the PNG filter byte for no filtering. The expected pixels
    // follow PNG's rules: 1-bit samples 1,0,1 taken from 0b10100000 become 255,0,255; a 16-bit
    // sample 0x8080 becomes 128; grey fills all three channels; palette index 0 takes alpha 128
    // from tRNS, while index 1 has no tRNS entry and stays opaque.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const RgbaImage image = RgbaImage::fromPng(test.png);
        // Every case is a single row, so the width must equal the number of expected pixels.
        ASSERT_EQ(image.width(), static_cast<int>(test.pixels.size()));
        ASSERT_EQ(image.height(), 1);
        for (std::size_t x = 0; x < test.pixels.size(); ++x) {
            EXPECT_EQ(image.pixel(static_cast<int>(x), 0), test.pixels[x]) << "pixel " << x;
        }
    }
}

TEST(RgbaImageTest, DataThatIsNoDecodablePngIsRefused) {
    // A valid 16 by 16 PNG, which is cut short below to make the truncated inputs.
    const ByteArray png = solidPng(16, 16);
    const struct {
        const char* what;
        ByteArray data;
    } cases[] = {
        {"no data", {}},
        {"text", byteArrayFromString("png")},
        {"the signature alone", ByteArray(png.begin(), png.begin() + 8)},
        {"the first half of a PNG", ByteArray(png.begin(), png.begin() + png.size() / 2)},
        {"a header over bad image data", pngHeaderClaiming(16, 16)},
    };
    // Every refusal message must mention PNG. The inputs are empty data, plain text, the 8-byte
    // signature with nothing after it, a PNG cut in half, and a header over image data that does
    // not decode.
    for (const auto& test : cases) {
        EXPECT_THAT(messageOfDecoding(test.data), testing::HasSubstr("PNG")) << test.what;
    }
}

TEST(RgbaImageTest, APngClaimingAHugeSizeIsRefusedBeforeDecoding) {
    // Both headers are refused for their size alone. 4097 by 4096 is one column past 4096 square
    // and is already too large.
    EXPECT_THAT(messageOfDecoding(pngHeaderClaiming(50000, 50000)),
                testing::HasSubstr("too large"));
    EXPECT_THAT(messageOfDecoding(pngHeaderClaiming(4097, 4096)), testing::HasSubstr("too large"));
}

TEST(RgbaImageTest, ChunksLongerThanTheDataOrTheLimitAreRefusedBeforeLibpngAllocates) {
    const ByteArray icon = solidPng(1, 1);
    // The whole file is 44 bytes, so its 2 GiB claim has to be refused by comparing it with the
    // bytes present, not by trying to read them.
    ASSERT_EQ(pngWithTextChunkClaiming2GiB().size(), 44u);
    const struct {
        const char* what;
        ByteArray data;
    } refused[] = {
        {"a text chunk claiming 2 GiB", pngWithTextChunkClaiming2GiB()},
        {"a text chunk of 5 MiB",
         withChunkAfterHeader(icon, "tEXt", ByteArray(5 << 20, std::uint8_t('a')))},
    };
    // The 5 MiB chunk really is present, so that case is refused by a length limit rather than by
    // the data running out.
    for (const auto& test : refused) {
        EXPECT_THAT(messageOfDecoding(test.data), testing::HasSubstr("'tEXt' chunk claims"))
            << test.what;
    }
    const ByteArray titled =
        withChunkAfterHeader(icon, "tEXt", byteArrayFromString(std::string("Title\0An icon", 13)));
    // A small, well-formed tEXt chunk is accepted and leaves the pixel as it is in the plain icon.
    EXPECT_EQ(RgbaImage::fromPng(titled).pixel(0, 0), RgbaImage::fromPng(icon).pixel(0, 0));
}

TEST(RgbaImageTest, ScalingASolidColourKeepsTheColour) {
    const Pixel colour = {200, 100, 50, 255};
    // 64 by 32 down to 20 by 10 is a factor of 3.2, so target pixels cover fractions of source
    // pixels, and a solid colour must still come out exact.
    const RgbaImage scaled = RgbaImage(64, 32, colour).scaledTo(20, 10);
    ASSERT_EQ(scaled.width(), 20);
    ASSERT_EQ(scaled.height(), 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(scaled.pixel(x, y), colour) << x << "," << y;
        }
    }
}

// A row of source pixels shrunk to one pixel: each case gives the source and the mean expected.
TEST(RgbaImageTest, ScalingAveragesByAreaWithPremultipliedAlpha) {
    const struct {
        const char* what;
        std::vector<Pixel> row;
        Pixel expected;
    } cases[] = {
        {"opaque colours average plainly",
         {{0, 0, 0, 255}, {255, 90, 30, 255}},
         {128, 45, 15, 255}},
        {"a transparent pixel's colour does not bleed",
         {{255, 0, 0, 0}, {0, 0, 255, 255}},
         {0, 0, 255, 128}},
        {"colours weigh by their alpha", {{255, 0, 0, 255}, {0, 0, 255, 85}}, {191, 0, 64, 170}},
        {"all transparent stays transparent", {{255, 255, 255, 0}, {9, 9, 9, 0}}, {0, 0, 0, 0}},
        {"three pixels", {{30, 0, 0, 255}, {60, 0, 0, 255}, {90, 0, 0, 255}}, {60, 0, 0, 255}},
    };
    // Worked with premultiplied sums: for red 255 at alpha 255 and blue 255 at alpha 85, alpha is
    // (255 + 85) / 2 = 170, red is 255·255 / 340 ≈ 191 and blue is 255·85 / 340 ≈ 64. For black
    // beside 255,90,30, red is 127.5, which rounds up to 128.
    for (const auto& test : cases) {
        RgbaImage image(static_cast<int>(test.row.size()), 1);
        for (std::size_t x = 0; x < test.row.size(); ++x) {
            image.setPixel(static_cast<int>(x), 0, test.row[x]);
        }
        const Pixel result = image.scaledTo(1, 1).pixel(0, 0);
        EXPECT_EQ(result, test.expected)
            << test.what << ": got " << int(result.red) << "," << int(result.green) << ","
            << int(result.blue) << "," << int(result.alpha);
    }
}

TEST(RgbaImageTest, ScalingSharesSourcePixelsThatStraddleTwoTargetPixels) {
    // Three pixels into two: the middle one falls half into each.
    RgbaImage image(3, 1);
    image.setPixel(0, 0, {0, 0, 0, 255});
    image.setPixel(1, 0, {120, 0, 0, 255});
    image.setPixel(2, 0, {240, 0, 0, 255});
    // Each target pixel covers 1.5 source pixels: (0 + 0.5·120) / 1.5 = 40 and (0.5·120 + 240) /
    // 1.5 = 200.
    const RgbaImage scaled = image.scaledTo(2, 1);
    EXPECT_EQ(scaled.pixel(0, 0), (Pixel{40, 0, 0, 255}));
    EXPECT_EQ(scaled.pixel(1, 0), (Pixel{200, 0, 0, 255}));
}

TEST(RgbaImageTest, ScalingKeepsHalvesApart) {
    const Pixel red = {255, 0, 0, 255};
    const Pixel blue = {0, 0, 255, 255};
    RgbaImage image(40, 20, red);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x) {
            image.setPixel(x, y, blue);
        }
    }
    // Halving maps source columns 0 to 19 onto target columns 0 to 9, so no target pixel mixes red
    // and blue.
    const RgbaImage scaled = image.scaledTo(20, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(scaled.pixel(x, y), x < 10 ? red : blue) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace Quillbox::Testing
