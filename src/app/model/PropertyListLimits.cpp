/*
 * Cheap checks, run before parsing, that bound a property list's size, node count and nesting
 * depth. isAcceptableBinary checks the bplist00 header and trailer and the offset table. It then
 * walks every object reachable from the top object with an explicit stack, checking that each
 * object's payload lies before the offset table. isAcceptableText does not parse. It counts '<'
 * tags and tracks how deeply array and dict elements nest.
 */
#include "app/model/PropertyListLimits.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace Quillbox {
namespace {

// The eight-byte "bplist00" header and the 32-byte trailer. In the trailer, bytes 6 and 7 hold the
// offset size and reference size, and the next three eight-byte fields hold the object count, the
// top object and the start of the offset table.
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kTrailerBytes = 32;

// For example, bytes 01 02 read with length 2 give 0x0102, which is 258.
std::uint64_t readBigEndian(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

class BinaryChecker {
  public:
    explicit BinaryChecker(std::span<const std::uint8_t> data) : data_(data) {}

    bool check() {
        if (data_.size() < kHeaderBytes + kTrailerBytes ||
            std::memcmp(data_.data(), "bplist00", kHeaderBytes) != 0) {
            return false;
        }
        const auto* trailer = data_.data() + data_.size() - kTrailerBytes;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        const auto count = readBigEndian(trailer + 8, 8);
        const auto top = readBigEndian(trailer + 16, 8);
        tableStart_ = readBigEndian(trailer + 24, 8);
        const std::size_t tableEnd = data_.size() - kTrailerBytes;
        // The last test makes the whole offset table fit before the trailer, so offsetOf never
        // reads past it. For example, 20 bytes of table with 2-byte offsets allows at most 10
        // objects.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 ||
            top >= count || tableStart_ < kHeaderBytes || tableStart_ > tableEnd ||
            count > (tableEnd - tableStart_) / offsetSize_) {
            return false;
        }
        objectCount_ = count;
        return walk(top);
    }

  private:
    struct Pending {
        std::uint64_t object;
        std::size_t depth;
    };

    // Callers only pass objects below the count, because top < count and every child is checked.
    // An offset must fall inside the object area, after the header and before the table.
    std::optional<std::uint64_t> offsetOf(std::uint64_t object) const {
        const auto offset =
            readBigEndian(data_.data() + tableStart_ + object * offsetSize_, offsetSize_);
        if (offset < kHeaderBytes || offset >= tableStart_) {
            return std::nullopt;
        }
        return offset;
    }

    // The count of the object at `at` (marker's low nibble or a following integer); moves `at`
    // past it.
    std::optional<std::uint64_t> countAt(std::uint64_t& at) const {
        const std::uint8_t low = data_[at] & 0x0F;
        ++at;
        if (low != 0x0F) {
            return low;
        }
        // A low nibble of 0x0F means the count follows as an integer object, marker 0x1n, which
        // takes 2^n bytes. For example, 5F 10 20 is data of 32 bytes.
        if (at >= tableStart_ || (data_[at] & 0xF0) != 0x10) {
            return std::nullopt;
        }
        const std::size_t length = std::size_t{1} << (data_[at] & 0x0F);
        ++at;
        if (length > 8 || length > tableStart_ - at) {
            return std::nullopt;
        }
        const auto value = readBigEndian(data_.data() + at, length);
        at += length;
        return value;
    }

    // Whether `length` bytes from `at` lie inside the object area.
    bool fits(std::uint64_t at, std::uint64_t length) const {
        // Comparing against tableStart_ - at, instead of adding at + length, avoids an overflow
        // from a huge length.
        return at <= tableStart_ && length <= tableStart_ - at;
    }

    bool walk(std::uint64_t top) {
        // Each pending entry carries its depth. Every visit counts as a node, so an object that is
        // reached repeatedly, including through a cycle of references, runs into kMaxNodes.
        std::vector<Pending> stack{{top, 1}};
        std::size_t nodes = 0;
        while (!stack.empty()) {
            const auto [object, depth] = stack.back();
            stack.pop_back();
            if (++nodes > PropertyListLimits::kMaxNodes) {
                return false;
            }
            const auto offset = offsetOf(object);
            if (!offset) {
                return false;
            }
            std::uint64_t at = *offset;
            const std::uint8_t marker = data_[at];
            switch (marker >> 4) {
                case 0x0:
                    // The accepted markers are null, false, true and fill.
                    if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0F) {
                        return false;
                    }
                    break;
                case 0x1:
                case 0x2:
                    // Integers and reals take 2^n bytes, with n at most 4, so at most 16 bytes.
                    if ((marker & 0x0F) > 4 || !fits(at + 1, std::uint64_t{1} << (marker & 0x0F))) {
                        return false;
                    }
                    break;
                case 0x3:
                    if (marker != 0x33 || !fits(at + 1, 8)) {
                        return false;
                    }
                    break;
                case 0x4:
                case 0x5:
                case 0x6: {
                    const auto count = countAt(at);
                    // Data and ASCII strings use one byte per unit, and UTF-16 strings use two.
                    const std::uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
                    // Checking the count against tableStart_ first keeps the multiplication by the
                    // unit size from overflowing.
                    if (!count || *count > tableStart_ || !fits(at, *count * unit)) {
                        return false;
                    }
                    break;
                }
                case 0x8:
                    // A UID takes n + 1 bytes.
                    if (!fits(at + 1, (marker & 0x0F) + 1u)) {
                        return false;
                    }
                    break;
                case 0xA:
                case 0xC:
                case 0xD: {
                    const auto count = countAt(at);
                    // Arrays and sets have one reference per element. A dictionary has two per
                    // entry, its keys and then its values.
                    const std::uint64_t perEntry = (marker >> 4) == 0xD ? 2 : 1;
                    // The references themselves must fit before the offset table.
                    if (!count || *count > (tableStart_ - at) / (refSize_ * perEntry)) {
                        return false;
                    }
                    // An empty container at the depth limit is accepted. Only one that would add
                    // children below the limit is refused.
                    if (depth + 1 > PropertyListLimits::kMaxDepth && *count > 0) {
                        return false;
                    }
                    for (std::uint64_t i = 0; i < *count * perEntry; ++i) {
                        const auto child =
                            readBigEndian(data_.data() + at + i * refSize_, refSize_);
                        if (child >= objectCount_) {
                            return false;
                        }
                        stack.push_back({child, depth + 1});
                    }
                    // Bounds the stack, since a single container can push many children at once.
                    if (stack.size() > PropertyListLimits::kMaxNodes) {
                        return false;
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableStart_ = 0;
};

bool startsWithWord(std::string_view text, std::size_t at, std::string_view word) {
    if (text.compare(at, word.size(), word) != 0) {
        return false;
    }
    const auto next = at + word.size();
    // A delimiter must follow the word, so "<dictionary" or "<arrays" does not count as an
    // opening, and a word that ends the text does not count either.
    return next < text.size() && (text[next] == '>' || text[next] == '/' || text[next] == ' ' ||
                                  text[next] == '\t' || text[next] == '\r' || text[next] == '\n');
}

}  // namespace

bool PropertyListLimits::isAcceptableBinary(std::span<const std::uint8_t> data) {
    return data.size() <= kMaxBytes && BinaryChecker(data).check();
}

bool PropertyListLimits::isAcceptableText(std::span<const std::uint8_t> data) {
    if (data.size() > kMaxBytes) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::size_t depth = 0;
    std::size_t tags = 0;
    for (auto at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        // Every '<' counts toward the node limit, including closing tags.
        if (++tags > kMaxNodes) {
            return false;
        }
        if (startsWithWord(text, at + 1, "array") || startsWithWord(text, at + 1, "dict")) {
            const auto end = text.find_first_of("<>", at + 1);
            // A '/' just before the closing '>', as in "<array/>", marks an empty element that
            // opens no level.
            const bool empty =
                end != std::string_view::npos && text[end] == '>' && text[end - 1] == '/';
            if (!empty && ++depth > kMaxDepth) {
                return false;
            }
        } else if (startsWithWord(text, at + 1, "/array") ||
                   startsWithWord(text, at + 1, "/dict")) {
            // A closing tag with no open level leaves the depth at 0.
            depth = depth > 0 ? depth - 1 : 0;
        }
    }
    return true;
}

}  // namespace Quillbox
