/*
 * Rasterises a fixed ten-corner star outline into a 20 × 20 RGBA image by testing each pixel's
 * centre against the polygon, then returns the image encoded as PNG.
 */
#include "app/capture/StarOrangeImage.h"

#include <array>
#include <cmath>
#include <numbers>

#include "app/model/RgbaImage.h"

namespace Quillbox {
namespace {

constexpr int kSize = 20;

struct Point {
    double x;
    double y;
};

// The star's outline: ten corners alternating between an outer and an inner radius.
std::array<Point, 10> starOutline() {
    std::array<Point, 10> outline{};
    const double centre = kSize / 2.0;
    for (int corner = 0; corner < 10; ++corner) {
        const double radius = corner % 2 == 0 ? 9.5 : 3.8;
        // Corners step by a tenth of a turn, starting straight up. Corner 0 lands at (10, 10.6 −
        // 9.5) = (10, 1.1), the top point, and each odd corner falls on the inner radius between
        // two points.
        const double angle = -std::numbers::pi / 2 + corner * std::numbers::pi / 5;
        outline[corner] = {centre + radius * std::cos(angle),
                           centre + 0.6 + radius * std::sin(angle)};
    }
    return outline;
}

// Even-odd rule.
bool inside(const std::array<Point, 10>& outline, Point point) {
    bool in = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point a = outline[i];
        const Point b = outline[j];
        // The first test passes only when the edge crosses the point's row, so b.y − a.y is never
        // zero in the division.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

}  // namespace

ByteArray starOrangeImage() {
    const auto outline = starOutline();
    RgbaImage image(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Each pixel is tested at its centre, not its corner. Pixels that fail the test are
            // left as the image was constructed.
            if (inside(outline, {x + 0.5, y + 0.5})) {
                image.setPixel(x, y, {255, 149, 0, 255});
            }
        }
    }
    return image.png();
}

}  // namespace Quillbox
