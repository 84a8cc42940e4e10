#include "app/model/RgbaImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tern/Error.h"

namespace Quillbox {
namespace {

constexpr int kChannels = 4;

// Frees what libpng holds for an image on every way out; png_image_free does nothing when the
// image was already released, as libpng does itself after an error or a finished read.
class PngImageGuard {
  public:
    PngImageGuard() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImageGuard() { png_image_free(&image); }
    PngImageGuard(const PngImageGuard&) = delete;
    PngImageGuard& operator=(const PngImageGuard&) = delete;

    png_image image;
};

Tern::Error pngError(const std::string& what, const png_image& image) {
    std::string detail = image.message[0] != '\0' ? image.message : "unknown error";
    return Tern::Error(what + ": " + detail);
}

// How much of each source pixel along one axis falls inside one target pixel. Both are measured
// in units of 1/target of a source pixel, so that every weight is a whole number and the weights
// of one target pixel always add up to `source` exactly.
struct Coverage {
    int first = 0;
    std::vector<std::uint64_t> weights;
};

std::vector<Coverage> coverageAlong(int source, int target) {
    std::vector<Coverage> result(static_cast<std::size_t>(target));
    for (int t = 0; t < target; ++t) {
        const std::int64_t start = std::int64_t(t) * source;
        const std::int64_t end = start + source;
        Coverage& coverage = result[static_cast<std::size_t>(t)];
        coverage.first = static_cast<int>(start / target);
        for (int s = coverage.first; s < source && std::int64_t(s) * target < end; ++s) {
            const std::int64_t from = std::max(start, std::int64_t(s) * target);
            const std::int64_t to = std::min(end, std::int64_t(s + 1) * target);
            coverage.weights.push_back(static_cast<std::uint64_t>(to - from));
        }
    }
    return result;
}

std::uint8_t roundedQuotient(std::uint64_t numerator, std::uint64_t denominator) {
    return static_cast<std::uint8_t>(
        std::min<std::uint64_t>(255, (numerator + denominator / 2) / denominator));
}

}  // namespace

RgbaImage::RgbaImage(int width, int height, Pixel fill) : width_(width), height_(height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("RgbaImage: width and height must be at least 1");
    }
    samples_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels);
    for (std::size_t i = 0; i < samples_.size(); i += kChannels) {
        samples_[i] = fill.red;
        samples_[i + 1] = fill.green;
        samples_[i + 2] = fill.blue;
        samples_[i + 3] = fill.alpha;
    }
}

RgbaImage RgbaImage::fromPng(const ByteArray& png) {
    if (png.empty()) {
        throw Tern::Error("not a PNG image: no data");
    }
    PngImageGuard guard;
    png_image& image = guard.image;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        throw pngError("not a PNG image", image);
    }
    if (std::int64_t(image.width) * std::int64_t(image.height) > kMaxPixelCount) {
        throw Tern::Error("PNG image of " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " pixels is too large");
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, result.samples_.data(), 0, nullptr)) {
        throw pngError("damaged PNG image", image);
    }
    return result;
}

ByteArray RgbaImage::png() const {
    PngImageGuard guard;
    png_image& image = guard.image;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    // The first call only measures; the second writes into memory of that size.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples_.data(), 0, nullptr)) {
        throw pngError("cannot encode PNG image", image);
    }
    ByteArray result(size);
    if (!png_image_write_to_memory(&image, result.data(), &size, 0, samples_.data(), 0, nullptr)) {
        throw pngError("cannot encode PNG image", image);
    }
    result.resize(size);
    return result;
}

std::size_t RgbaImage::offsetOf(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("RgbaImage: pixel outside the picture");
    }
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)) *
           kChannels;
}

RgbaImage::Pixel RgbaImage::pixel(int x, int y) const {
    const std::uint8_t* sample = &samples_[offsetOf(x, y)];
    return {sample[0], sample[1], sample[2], sample[3]};
}

void RgbaImage::setPixel(int x, int y, Pixel pixel) {
    std::uint8_t* sample = &samples_[offsetOf(x, y)];
    sample[0] = pixel.red;
    sample[1] = pixel.green;
    sample[2] = pixel.blue;
    sample[3] = pixel.alpha;
}

RgbaImage RgbaImage::scaledTo(int width, int height) const {
    RgbaImage result(width, height);
    const std::vector<Coverage> columns = coverageAlong(width_, width);
    const std::vector<Coverage> rows = coverageAlong(height_, height);
    // Every target pixel's weights add up to the source's pixel count (see coverageAlong).
    const std::uint64_t totalWeight = std::uint64_t(width_) * std::uint64_t(height_);
    for (int y = 0; y < height; ++y) {
        const Coverage& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Coverage& column = columns[static_cast<std::size_t>(x)];
            std::uint64_t alpha = 0;
            std::uint64_t premultiplied[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    const std::uint8_t* sample = &samples_[offsetOf(
                        column.first + static_cast<int>(i), row.first + static_cast<int>(j))];
                    const std::uint64_t weightedAlpha =
                        row.weights[j] * column.weights[i] * sample[3];
                    alpha += weightedAlpha;
                    for (int c = 0; c < 3; ++c) {
                        premultiplied[c] += weightedAlpha * sample[c];
                    }
                }
            }
            Pixel pixel;
            pixel.alpha = roundedQuotient(alpha, totalWeight);
            if (alpha > 0) {
                pixel.red = roundedQuotient(premultiplied[0], alpha);
                pixel.green = roundedQuotient(premultiplied[1], alpha);
                pixel.blue = roundedQuotient(premultiplied[2], alpha);
            }
            result.setPixel(x, y, pixel);
        }
    }
    return result;
}

}  // namespace Quillbox
