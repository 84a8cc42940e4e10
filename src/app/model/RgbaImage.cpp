#include "app/model/RgbaImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tern/Error.h"

namespace Quillbox {
namespace {

constexpr int kChannels = 4;

// Frees what libpng holds for an image on every way out; png_image_free does nothing when the
// image was already released, as libpng does itself after an error or a finished write.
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

// Icons come from other programs' files and from other machines. A chunk other than image data
// larger than this is refused, and so is any single allocation libpng asks for beyond it
// (decompressed text and colour profiles included): a few bytes of PNG can otherwise claim
// gigabytes that libpng would allocate and clear before noticing that the data is not there.
constexpr std::size_t kMaxChunkBytes = 4 << 20;
// No side of a picture is longer; libpng refuses larger headers itself.
constexpr png_uint_32 kMaxSide = 65535;
// Ancillary chunks (text, profiles) kept at most per image.
constexpr png_uint_32 kMaxCachedChunks = 128;

std::uint32_t bigEndianAt(const ByteArray& bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) << 24 | std::uint32_t(bytes[offset + 1]) << 16 |
           std::uint32_t(bytes[offset + 2]) << 8 | std::uint32_t(bytes[offset + 3]);
}

// Walks the chunk list before libpng sees it: every chunk must fit in the data, and only image
// data may exceed kMaxChunkBytes. Data that is not a chunk list is left for libpng to refuse.
void checkPngChunkLengths(const ByteArray& png) {
    constexpr std::size_t kSignatureBytes = 8;
    constexpr std::size_t kLengthAndType = 8;
    constexpr std::size_t kCrcBytes = 4;
    std::size_t offset = kSignatureBytes;
    while (offset + kLengthAndType <= png.size()) {
        const std::uint64_t length = bigEndianAt(png, offset);
        const std::string type(png.begin() + std::ptrdiff_t(offset + 4),
                               png.begin() + std::ptrdiff_t(offset + kLengthAndType));
        const std::uint64_t left = png.size() - offset - kLengthAndType;
        const char* problem = length + kCrcBytes > left ? "beyond the end of the data"
                              : type != "IDAT" && length > kMaxChunkBytes ? "over the limit"
                                                                          : nullptr;
        if (problem) {
            throw Tern::Error("damaged PNG image: its '" + type + "' chunk claims " +
                              std::to_string(length) + " bytes, " + problem);
        }
        if (type == "IEND") {
            return;  // libpng reads no further either
        }
        offset += kLengthAndType + length + kCrcBytes;
    }
}

// libpng reports failures by longjmp. Only the read steps below call into libpng while a
// failure can jump, and they hold nothing that needs destroying, so no C++ frame is skipped.
struct PngFailure {
    char message[256] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Damage libpng can work around (a bad ancillary chunk) does not stop the icon.
void onPngWarning(png_structp, png_const_charp) {}

png_voidp allocateForPng(png_structp, png_alloc_size_t size) {
    return size <= kMaxChunkBytes ? std::malloc(size) : nullptr;
}

void freeForPng(png_structp, png_voidp memory) {
    std::free(memory);
}

struct PngSource {
    const ByteArray* data = nullptr;
    std::size_t offset = 0;
};

void readPngSource(png_structp png, png_bytep out, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->data->size() - source->offset) {
        png_error(png, "the data ends too early");
    }
    std::memcpy(out, source->data->data() + source->offset, length);
    source->offset += length;
}

// One PNG being read as 8-bit RGBA, whatever its colour type and bit depth.
class PngReader {
  public:
    explicit PngReader(const ByteArray& data) {
        source_.data = &data;
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &failure_, onPngError, onPngWarning,
                                       nullptr, allocateForPng, freeForPng);
        if (png) {
            info = png_create_info_struct(png);
        }
        if (!png || !info) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw Tern::Error("cannot decode PNG images: out of memory");
        }
        png_set_read_fn(png, &source_, readPngSource);
        png_set_user_limits(png, kMaxSide, kMaxSide);
        png_set_chunk_malloc_max(png, kMaxChunkBytes);
        png_set_chunk_cache_max(png, kMaxCachedChunks);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the chunks up to the image data. False on failure (error()).
    bool readHeader() {
        if (setjmp(png_jmpbuf(png))) {
            return false;
        }
        png_read_info(png, info);
        return true;
    }

    // Sets up the conversion to 8-bit RGBA, allocating libpng's row buffers. False on failure.
    bool prepareRows() {
        if (setjmp(png_jmpbuf(png))) {
            return false;
        }
        // Straight (not premultiplied) alpha over sRGB samples; a file that states another gamma
        // is converted to sRGB.
        png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        return true;
    }

    // Decodes the picture into the rows given, top first. False on failure (error()).
    bool readRows(png_bytepp rows) {
        if (setjmp(png_jmpbuf(png))) {
            return false;
        }
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        return true;
    }

    Tern::Error error(const std::string& what) const {
        return Tern::Error(what + ": " +
                           (failure_.message[0] != '\0' ? failure_.message : "unknown error"));
    }

    png_structp png = nullptr;
    png_infop info = nullptr;

  private:
    PngFailure failure_;
    PngSource source_;
};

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
    checkPngChunkLengths(png);
    PngReader reader(png);
    if (!reader.readHeader()) {
        throw reader.error("not a PNG image");
    }
    const std::int64_t width = png_get_image_width(reader.png, reader.info);
    const std::int64_t height = png_get_image_height(reader.png, reader.info);
    if (width * height > kMaxPixelCount) {
        throw Tern::Error("PNG image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large");
    }
    if (!reader.prepareRows()) {
        throw reader.error("damaged PNG image");
    }
    if (png_get_rowbytes(reader.png, reader.info) != std::size_t(width) * kChannels) {
        throw Tern::Error("PNG image of an unsupported sample layout");
    }
    RgbaImage result(static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = &result.samples_[y * std::size_t(width) * kChannels];
    }
    if (!reader.readRows(rows.data())) {
        throw reader.error("damaged PNG image");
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
