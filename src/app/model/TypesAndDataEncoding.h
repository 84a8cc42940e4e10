// The stored form of an item's type-and-data pairs: one binary value that keeps the pairs' order
// and their exact type and data bytes.
//
// Layout, version 1:
//   magic byte 0xA7, version byte 0x01,
//   pair count (unsigned LEB128 varint),
//   for each pair: type length (varint), type bytes, data length (varint), data bytes.
// Varints are at most ten bytes and must be minimal. Nothing may follow the last pair.
//
// Decoding checks every length against the buffer before reading, so truncated, oversized or
// garbage input fails with a Tern::Error instead of reading past the end or allocating for lengths
// the buffer cannot hold.
#pragma once

#include "app/model/PasteboardContentsItemTypeAndData.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Quillbox {

ByteArray encodeTypesAndData(std::span<const PasteboardContentsItemTypeAndData> pairs);

// Throws Tern::Error when `encoded` is not a complete encoding of a version this program reads.
std::vector<PasteboardContentsItemTypeAndData> decodeTypesAndData(
    std::span<const std::uint8_t> encoded);

}  // namespace Quillbox
