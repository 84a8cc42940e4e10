// PNG data for the icon tests: real pictures made with RgbaImage, and a file that only claims a
// size, for what a decoder must refuse before it allocates.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/model/RgbaImage.h"
#include "platform/ByteArray.h"

namespace Quillbox::Testing {

inline ByteArray solidPng(int width, int height, RgbaImage::Pixel colour = {200, 100, 50, 255}) {
    return RgbaImage(width, height, colour).png();
}

inline std::uint32_t crc32Of(const ByteArray& bytes, std::size_t from) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void appendBigEndian(ByteArray& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void appendChunk(ByteArray& png, const std::string& type, const ByteArray& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    ByteArray typeAndData(type.begin(), type.end());
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    png.insert(png.end(), typeAndData.begin(), typeAndData.end());
    appendBigEndian(png, crc32Of(typeAndData, 0));
}

// A well-formed PNG header for an RGBA picture of `width` × `height`, followed by image data that
// does not decode: enough for a decoder to learn the size, and nothing more.
inline ByteArray pngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    ByteArray png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", byteArrayFromString("not compressed data"));
    appendChunk(png, "IEND", {});
    return png;
}

// A PNG of the given colour type and bit depth whose image data is `rows` as they are (each row
// starting with its filter byte), stored uncompressed; `chunks` (type, data) go before the data.
inline ByteArray pngOfRows(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                           std::uint8_t colourType, const ByteArray& rows,
                           const std::vector<std::pair<std::string, ByteArray>>& chunks = {}) {
    ByteArray png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    for (const auto& [type, data] : chunks) {
        appendChunk(png, type, data);
    }
    // A zlib stream of one stored block, then the Adler-32 of the rows.
    ByteArray zlib = {0x78, 0x01, 0x01};
    const auto length = static_cast<std::uint16_t>(rows.size());
    for (std::uint16_t half : {length, static_cast<std::uint16_t>(~length)}) {
        zlib.push_back(static_cast<std::uint8_t>(half & 0xff));
        zlib.push_back(static_cast<std::uint8_t>(half >> 8));
    }
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(zlib, b << 16 | a);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

// `png` with a chunk inserted right after its header chunk.
inline ByteArray withChunkAfterHeader(const ByteArray& png, const std::string& type,
                                      const ByteArray& data) {
    constexpr std::size_t kHeaderEnd = 8 + 25;
    ByteArray chunk;
    appendChunk(chunk, type, data);
    ByteArray result(png.begin(), png.begin() + kHeaderEnd);
    result.insert(result.end(), chunk.begin(), chunk.end());
    result.insert(result.end(), png.begin() + kHeaderEnd, png.end());
    return result;
}

// 44 bytes: the header of a 1 x 1 picture, then a text chunk that claims 2 GiB and ends after
// three.
inline ByteArray pngWithTextChunkClaiming2GiB() {
    const ByteArray picture = pngHeaderClaiming(1, 1);
    ByteArray png(picture.begin(), picture.begin() + 8 + 25);
    appendBigEndian(png, 0x7fffffffu);
    for (char c : std::string("tEXtTit")) {
        png.push_back(static_cast<std::uint8_t>(c));
    }
    return png;
}

}  // namespace Quillbox::Testing
