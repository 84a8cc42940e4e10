/*
 * Reads a binary property list in place. open() copies the bytes, checks the "bplist00" magic and
 * decodes the 32-byte trailer; it refuses any trailer whose offset table or top object would fall
 * outside the data. Every accessor goes through header(). header() looks up an object's offset in
 * the table, decodes its marker byte and checks that the object's content ends before the offset
 * table. The typed readers then refuse any other kind. UTF-16 strings are converted once and
 * cached in convertedStrings_, so string() changes state behind const.
 */
#include "app/model/BinaryPropertyList.h"

#include <cstring>

#include "tern/text/UnicodeConversion.h"

namespace Quillbox {
namespace {

constexpr std::size_t kHeaderBytes = 8;
// The trailer's bytes 6 and 7 give the offset and reference widths, followed by three 8-byte
// big-endian fields: object count, top object and offset table start.
constexpr std::size_t kTrailerBytes = 32;

}  // namespace

std::unique_ptr<BinaryPropertyList> BinaryPropertyList::open(std::span<const std::uint8_t> data) {
    // Data shorter than a header plus a trailer cannot hold both, and the magic spans all eight
    // header bytes.
    if (data.size() < kHeaderBytes + kTrailerBytes ||
        std::memcmp(data.data(), "bplist00", kHeaderBytes) != 0) {
        return nullptr;
    }
    std::unique_ptr<BinaryPropertyList> list(new BinaryPropertyList());
    // The copy must come first because the trailer reads below go through readUnsigned on bytes_.
    list->bytes_.assign(data.begin(), data.end());
    const std::uint64_t trailer = data.size() - kTrailerBytes;
    list->offsetSize_ = data[trailer + 6];
    list->refSize_ = data[trailer + 7];
    list->objectCount_ = list->readUnsigned(trailer + 8, 8);
    list->top_ = list->readUnsigned(trailer + 16, 8);
    list->tableStart_ = list->readUnsigned(trailer + 24, 8);
    const std::uint64_t tableEnd = trailer;
    // The last clause requires objectCount_ entries of offsetSize_ bytes to fit between
    // tableStart_ and the trailer, and dividing instead of multiplying cannot overflow: with 100
    // table bytes and offsetSize_ 2, at most 50 objects pass.
    if (list->offsetSize_ < 1 || list->offsetSize_ > 8 || list->refSize_ < 1 ||
        list->refSize_ > 8 || list->objectCount_ == 0 || list->top_ >= list->objectCount_ ||
        list->tableStart_ < kHeaderBytes || list->tableStart_ > tableEnd ||
        list->objectCount_ > (tableEnd - list->tableStart_) / list->offsetSize_) {
        return nullptr;
    }
    return list;
}

// Big-endian: bytes 0x01 0x02 with length 2 give 0x0102. Nothing is checked here, so callers keep
// length at most 8 and the range inside bytes_.
std::uint64_t BinaryPropertyList::readUnsigned(std::uint64_t at, std::size_t length) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        value = (value << 8) | bytes_[at + i];
    }
    return value;
}

// Object content must end at or before tableStart_; comparing length with the remaining space
// avoids overflowing at + length.
bool BinaryPropertyList::fits(std::uint64_t at, std::uint64_t length) const {
    return at <= tableStart_ && length <= tableStart_ - at;
}

// A reference is accepted only when it names an entry of the offset table.
std::optional<BinaryPropertyList::Ref> BinaryPropertyList::reference(std::uint64_t at) const {
    const Ref object = readUnsigned(at, refSize_);
    return object < objectCount_ ? std::optional<Ref>(object) : std::nullopt;
}

BinaryPropertyList::Header BinaryPropertyList::header(Ref object) const {
    if (object >= objectCount_) {
        return {};
    }
    // The object's table entry holds its byte offset, which must lie after the file header and
    // before the table.
    const std::uint64_t offset = readUnsigned(tableStart_ + object * offsetSize_, offsetSize_);
    if (offset < kHeaderBytes || offset >= tableStart_) {
        return {};
    }
    const std::uint8_t marker = bytes_[offset];
    const std::uint8_t low = marker & 0x0F;
    std::uint64_t at = offset + 1;
    // A count in the marker's low half, or in the integer object that follows it.
    const auto count = [&]() -> std::optional<std::uint64_t> {
        // A low nibble below 0x0F is the count itself. 0x0F means an integer object follows, with
        // marker 0x10 to 0x13 giving a 1, 2, 4 or 8-byte count (0x11: two bytes). The lambda moves
        // `at` past that integer, so the content starts after it.
        if (low != 0x0F) {
            return low;
        }
        if (at >= tableStart_ || (bytes_[at] & 0xF0) != 0x10 || (bytes_[at] & 0x0F) > 3) {
            return std::nullopt;
        }
        const std::size_t length = std::size_t{1} << (bytes_[at] & 0x0F);
        ++at;
        if (!fits(at, length)) {
            return std::nullopt;
        }
        const std::uint64_t value = readUnsigned(at, length);
        at += length;
        return value;
    };
    // A header whose `units` of `unitSize` bytes each lie inside the object area.
    const auto sized = [&](Kind kind, std::uint64_t units, std::uint64_t unitSize) -> Header {
        // Content of units times unitSize bytes must end by tableStart_; `at` is wherever count()
        // left it.
        if (at > tableStart_ || units > (tableStart_ - at) / unitSize) {
            return {};
        }
        return {kind, at, units};
    };
    switch (marker >> 4) {
        case 0x0:
            // Markers 0x08 and 0x09 are false and true, and they carry no content.
            if (marker == 0x08 || marker == 0x09) {
                return {Kind::Boolean, offset, 0};
            }
            // 0x00 and the fill byte 0x0F both read as Null; every other marker in this row is
            // invalid.
            return marker == 0x00 || marker == 0x0F ? Header{Kind::Null, offset, 0} : Header{};
        case 0x1:
            // The content is 2^low bytes, so low 3 gives 8 bytes and low 4 gives 16.
            return low <= 4 ? sized(Kind::Integer, std::uint64_t{1} << low, 1) : Header{};
        case 0x2:
            return low <= 4 ? sized(Kind::Real, std::uint64_t{1} << low, 1) : Header{};
        case 0x3:
            return marker == 0x33 ? sized(Kind::Date, 8, 1) : Header{};
        case 0x4:
        case 0x5:
        case 0x6: {
            const auto units = count();
            if (!units) {
                return {};
            }
            // Rows 0x4, 0x5 and 0x6 are data, ASCII and UTF-16 text. A UTF-16 count is in 2-byte
            // units, so the checked byte range is twice the count.
            const bool utf16 = (marker >> 4) == 0x6;
            Header result =
                sized((marker >> 4) == 0x4 ? Kind::Data : Kind::String, *units, utf16 ? 2 : 1);
            result.utf16 = utf16;
            return result;
        }
        case 0x8:
            // A UID holds low + 1 bytes, from 1 to 16; uid() refuses the ones wider than 8.
            return sized(Kind::UID, low + 1u, 1);
        case 0xA:
        // Arrays (0xA) and sets (0xC) both decode as Array, a run of refSize_-byte references.
        case 0xC: {
            const auto elements = count();
            return elements ? sized(Kind::Array, *elements, refSize_) : Header{};
        }
        case 0xD: {
            const auto entries = count();
            // A dictionary stores all its key references and then all its value references, so
            // each entry costs two references.
            return entries ? sized(Kind::Dictionary, *entries, 2 * refSize_) : Header{};
        }
        default:
            return {};
    }
}

BinaryPropertyList::Kind BinaryPropertyList::kind(Ref object) const {
    return header(object).kind;
}

// For strings and data the header count is a length, which this hides.
std::size_t BinaryPropertyList::count(Ref object) const {
    const Header found = header(object);
    return found.kind == Kind::Array || found.kind == Kind::Dictionary ? found.count : 0;
}

std::optional<BinaryPropertyList::Ref> BinaryPropertyList::element(Ref array,
                                                                   std::size_t index) const {
    const Header found = header(array);
    if (found.kind != Kind::Array || index >= found.count) {
        return std::nullopt;
    }
    return reference(found.content + index * refSize_);
}

std::optional<BinaryPropertyList::Ref> BinaryPropertyList::valueForKey(Ref dictionary,
                                                                       std::string_view key) const {
    const Header found = header(dictionary);
    if (found.kind != Kind::Dictionary) {
        return std::nullopt;
    }
    // A linear scan. Key i's value sits at reference count + i, after every key. A key that is not
    // a string gives no string, so it never matches.
    for (std::uint64_t i = 0; i < found.count; ++i) {
        const auto name = reference(found.content + i * refSize_);
        if (name && string(*name) == key) {
            return reference(found.content + (found.count + i) * refSize_);
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> BinaryPropertyList::string(Ref object) const {
    const Header found = header(object);
    if (found.kind != Kind::String) {
        return std::nullopt;
    }
    // ASCII text is viewed straight in bytes_, valid as long as the list lives.
    const char* characters = reinterpret_cast<const char*>(bytes_.data() + found.content);
    if (!found.utf16) {
        return std::string_view(characters, found.count);
    }
    // unordered_map keeps element addresses across rehashing, so views handed out earlier stay
    // valid as more strings are cached.
    auto converted = convertedStrings_.find(object);
    if (converted == convertedStrings_.end()) {
        std::u16string units(found.count, u'\0');
        for (std::uint64_t i = 0; i < found.count; ++i) {
            // Each UTF-16 unit is read big-endian.
            units[i] = static_cast<char16_t>(readUnsigned(found.content + 2 * i, 2));
        }
        converted = convertedStrings_.emplace(object, Tern::utf8FromUTF16(units)).first;
    }
    return std::string_view(converted->second);
}

std::optional<std::span<const std::uint8_t>> BinaryPropertyList::data(Ref object) const {
    const Header found = header(object);
    if (found.kind != Kind::Data) {
        return std::nullopt;
    }
    return std::span(bytes_.data() + found.content, found.count);
}

std::optional<std::uint64_t> BinaryPropertyList::uid(Ref object) const {
    const Header found = header(object);
    if (found.kind != Kind::UID || found.count > 8) {
        return std::nullopt;
    }
    return readUnsigned(found.content, found.count);
}

std::optional<std::uint64_t> BinaryPropertyList::integer(Ref object) const {
    const Header found = header(object);
    if (found.kind != Kind::Integer) {
        return std::nullopt;
    }
    // The low 64 bits of a 128-bit integer.
    const std::size_t length = found.count > 8 ? 8 : found.count;
    // The bytes are big-endian, so the low 64 bits are the last eight: a 16-byte integer is read
    // from content + 8, and one of 1 to 8 bytes is read whole.
    return readUnsigned(found.content + found.count - length, length);
}

}  // namespace Quillbox
