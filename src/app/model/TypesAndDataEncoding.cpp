/*
 * Turns an item's type-and-data pairs into one byte value and back. Encoding writes the header,
 * the count and each pair's two length-prefixed byte runs. Decoding reads them through a Reader, a
 * cursor whose every read checks the bytes left and throws a Tern::Error through fail when the
 * input runs short or breaks a rule.
 */
#include "app/model/TypesAndDataEncoding.h"

#include "tern/Error.h"

#include <string>

namespace Quillbox {
namespace {

constexpr std::uint8_t kMagic = 0xA7;
constexpr std::uint8_t kVersion = 1;
// The encoding of an empty pair: two zero lengths. No pair takes less.
constexpr std::size_t kSmallestPair = 2;

// Base-128, low bits first: seven bits per byte, with the high bit set on every byte but the last.
// 300 becomes 0xAC 0x02, below 128 takes one byte, and 2^64 - 1 takes ten.
void appendVarint(ByteArray& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

[[noreturn]] void fail(const std::string& reason) {
    throw Tern::Error("Can't read the stored types and data of an item: " + reason);
}

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }

    std::uint8_t byte(const std::string& what) {
        if (remaining() == 0) {
            fail("it ends before the " + what + ".");
        }
        return bytes_[position_++];
    }

    // Rebuilds the value seven bits at a time from the low end and stops at the first byte without
    // the high bit; input that runs out fails inside byte().
    std::uint64_t varint(const std::string& what) {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t next = byte(what);
            const std::uint64_t bits = next & 0x7F;
            // The tenth byte lands at bit 63, where only its lowest bit fits in 64 bits; more
            // would be lost in the shift.
            if (shift == 63 && bits > 1) {
                fail("the " + what + " is too large.");
            }
            value |= bits << shift;
            if ((next & 0x80) == 0) {
                // A closing zero byte after others adds nothing, so the same value had a shorter
                // form: 0x80 0x00 is a longer zero.
                if (next == 0 && shift != 0) {
                    fail("the " + what + " is not minimally encoded.");
                }
                return value;
            }
            if (shift == 63) {
                fail("the " + what + " is too large.");
            }
        }
    }

    // A length followed by that many bytes, all within the buffer.
    std::span<const std::uint8_t> lengthPrefixed(const std::string& what,
                                                 const std::string& where) {
        const std::uint64_t length = varint(what + " length" + where);
        // Compared before the cast to size_t, so a huge length can neither wrap nor reach past the
        // buffer.
        if (length > remaining()) {
            fail("the " + what + where + " (" + std::to_string(length) +
                 " bytes) runs past the end.");
        }
        const auto bytes = bytes_.subspan(position_, static_cast<std::size_t>(length));
        position_ += bytes.size();
        return bytes;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

ByteArray encodeTypesAndData(std::span<const PasteboardContentsItemTypeAndData> pairs) {
    // Only a reservation: two header bytes, up to ten for the count, and for each pair up to ten
    // for each of its two lengths plus the bytes themselves.
    std::size_t size = 2 + 10;
    for (const auto& pair : pairs) {
        size += 20 + pair.type().size() + pair.dataLength();
    }
    ByteArray out;
    out.reserve(size);
    out.push_back(kMagic);
    out.push_back(kVersion);
    appendVarint(out, pairs.size());
    for (const auto& pair : pairs) {
        appendVarint(out, pair.type().size());
        out.insert(out.end(), pair.type().begin(), pair.type().end());
        appendVarint(out, pair.dataLength());
        out.insert(out.end(), pair.data().begin(), pair.data().end());
    }
    return out;
}

std::vector<PasteboardContentsItemTypeAndData> decodeTypesAndData(
    std::span<const std::uint8_t> encoded) {
    Reader reader(encoded);
    if (reader.byte("format marker") != kMagic) {
        fail("it is not in the types-and-data format.");
    }
    const std::uint8_t version = reader.byte("format version");
    if (version != kVersion) {
        fail("format version " + std::to_string(version) + " is not supported.");
    }
    const std::uint64_t count = reader.varint("pair count");
    // Each pair takes at least two bytes, so with 7 bytes left any count above 3 fails here,
    // before reserve allocates for it.
    if (count > reader.remaining() / kSmallestPair) {
        fail("the pair count (" + std::to_string(count) + ") is larger than the data can hold.");
    }
    std::vector<PasteboardContentsItemTypeAndData> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string ofPair = " of pair " + std::to_string(i + 1);
        const auto type = reader.lengthPrefixed("type name", ofPair);
        const auto data = reader.lengthPrefixed("data", ofPair);
        pairs.emplace_back(std::string(type.begin(), type.end()),
                           ByteArray(data.begin(), data.end()));
    }
    if (reader.remaining() != 0) {
        fail("unexpected bytes (" + std::to_string(reader.remaining()) + ") follow the last pair.");
    }
    return pairs;
}

}  // namespace Quillbox
