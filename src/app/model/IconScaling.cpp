/*
 * Fits icon sizes inside a bound and rewrites PNG icons at that size. iconScaledToFit decodes the
 * PNG and asks iconSizeToFit, which uses integer arithmetic only, for the fitted size. It then
 * returns the input as it is, or scales and re-encodes the picture.
 */
#include "app/model/IconScaling.h"

#include <algorithm>
#include <cstdint>

#include "app/model/RgbaImage.h"
#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// `numerator` / `denominator` rounded to the nearest whole number, halves up.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    // For non-negative values this is the floor of n/d + 1/2; for example, 7/2 gives (14 + 2) / 4
    // = 4.
    return (2 * numerator + denominator) / (2 * denominator);
}

}  // namespace

IconSize iconSizeToFit(IconSize size, IconSize bounds) {
    if (size.width <= bounds.width && size.height <= bounds.height) {
        return size;
    }
    // Compared as cross products so that no floating-point error decides which side limits.
    const std::int64_t width = size.width;
    const std::int64_t height = size.height;
    // The width limits when width/height is at least the bound's ratio. For 40 × 30 into 20 × 20,
    // 800 ≥ 600, and the height is (1200 + 40) / 80 = 15, giving 20 × 15. The 64-bit products
    // cannot overflow for int sides. The clamp turns 1000 × 1, which rounds to height 0, into
    // height 1.
    if (width * bounds.height >= height * bounds.width) {
        const std::int64_t fitted = roundedQuotient(height * bounds.width, width);
        return {bounds.width, static_cast<int>(std::clamp<std::int64_t>(fitted, 1, bounds.height))};
    }
    const std::int64_t fitted = roundedQuotient(width * bounds.height, height);
    return {static_cast<int>(std::clamp<std::int64_t>(fitted, 1, bounds.width)), bounds.height};
}

ByteArray iconScaledToFit(const ByteArray& png, int maxWidth, int maxHeight) {
    if (png.empty()) {
        return {};
    }
    try {
        const RgbaImage image = RgbaImage::fromPng(png);
        const IconSize size = iconSizeToFit({image.width(), image.height()}, {maxWidth, maxHeight});
        if (size == IconSize{image.width(), image.height()}) {
            return png;
        }
        return image.scaledTo(size.width, size.height).png();
    } catch (const Tern::Error& error) {
        printWarning("an application icon was left out: " + error.message());
        return {};
    }
}

}  // namespace Quillbox
