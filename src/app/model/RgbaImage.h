// RgbaImage: a picture as 8-bit red, green, blue and alpha samples (alpha not premultiplied), row
// by row from the top left, as the sRGB values a PNG file holds. Icons travel through the program
// as PNG data; this is where they are decoded, redrawn at another size and encoded again.
//
// PNG data is untrusted: decoding refuses chunks that claim more than the data holds or more than
// a few MiB (image data aside), caps every allocation libpng makes and refuses oversized pictures
// before it allocates their pixels. Encoding goes through libpng's simplified interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteArray.h"

namespace Quillbox {

class RgbaImage {
  public:
    struct Pixel {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;

        bool operator==(const Pixel&) const = default;
    };

    // Larger pictures are refused by fromPng: a few bytes of PNG can claim a size that would take
    // gigabytes to decode, and no icon needs more than this.
    static constexpr std::int64_t kMaxPixelCount = 4096 * 4096;

    // A picture of `width` × `height` pixels (each at least 1), every one of them `fill`, or
    // transparent black.
    RgbaImage(int width, int height, Pixel fill);
    RgbaImage(int width, int height) : RgbaImage(width, height, Pixel()) {}

    // Decodes PNG data of any colour type and bit depth. Throws Tern::Error when the data is not a
    // PNG that decodes in full, when a chunk is longer than the data or the limit, or when the
    // picture has more than kMaxPixelCount pixels.
    static RgbaImage fromPng(const ByteArray& png);
    // The picture as PNG data. Throws Tern::Error when libpng cannot encode it.
    ByteArray png() const;

    int width() const { return width_; }
    int height() const { return height_; }
    Pixel pixel(int x, int y) const;
    void setPixel(int x, int y, Pixel pixel);

    // The picture redrawn at `width` × `height` (each at least 1) by area averaging: each new pixel
    // is the mean of the source area it covers, weighted by how much of each source pixel falls
    // inside it. Colours are averaged premultiplied by their alpha, so that the colour of fully
    // transparent pixels never bleeds into visible ones.
    RgbaImage scaledTo(int width, int height) const;

  private:
    std::size_t offsetOf(int x, int y) const;

    int width_;
    int height_;
    std::vector<std::uint8_t> samples_;
};

}  // namespace Quillbox
