// PasteboardContentsItemTypeAndData: one pasteboard type of an item with its raw data, a plain
// value. The data is shared and immutable, so copies are cheap and two pairs made from one read
// share their bytes. Absent data and empty data are the same thing everywhere: length 0,
// checksum 0, written as empty data.
//
// The pair tests decide an item's content kinds; type names are the ones in PasteboardTypes.h.
#pragma once

#include "platform/ByteArray.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quillbox {

class PasteboardContentsItemTypeAndData {
  public:
    PasteboardContentsItemTypeAndData() = default;
    PasteboardContentsItemTypeAndData(std::string type, ByteArray data);
    // `data` may be null (absent data).
    PasteboardContentsItemTypeAndData(std::string type, std::shared_ptr<const ByteArray> data);

    const std::string& type() const { return type_; }
    // The data, empty when absent; valid as long as this pair or a copy of it lives.
    const ByteArray& data() const;
    // The shared data, null when absent.
    const std::shared_ptr<const ByteArray>& sharedData() const { return data_; }
    std::size_t dataLength() const { return data_ ? data_->size() : 0; }
    bool hasData() const { return dataLength() != 0; }

    // Pair tests. Each needs non-empty data unless it says otherwise.
    // The platform's string type.
    bool isString() const;
    // The platform's RTF or RTFD type.
    bool isAttributedString() const;
    bool isIcns() const;
    // A type that conforms to the file-URL type.
    bool isFileURL() const;
    // The Microsoft data object type, whatever its data.
    bool isMicrosoftDataObject() const;
    bool isWebArchive() const;
    bool isFinalCutProData() const;
    // A type that conforms to the image type and is not a quasi-image.
    bool isImage() const;
    // An image-like document: a type that conforms to PDF or PICT, or the legacy PDF type.
    bool isQuasiImage() const;

    // The kind bits of this pair alone (ContentKinds.h); the image bits are decided per item.
    std::uint64_t readKinds() const;

    // The CRC-64 of the data, 0 for empty data.
    std::uint64_t crc64() const;
    // `seed` plus crc64(), modulo 2^64.
    std::uint64_t computeCRC64WithSeed(std::uint64_t seed) const;

    // Equal types and equal data bytes.
    bool readIfSameContentsAs(const PasteboardContentsItemTypeAndData& other) const;

  private:
    std::string type_;
    std::shared_ptr<const ByteArray> data_;
};

}  // namespace Quillbox
