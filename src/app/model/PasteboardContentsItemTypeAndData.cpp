/*
 * Wraps one type name with its shared bytes and answers the questions the content rules ask of a
 * pair: which kind of content the type stands for, what its checksum is, and whether two pairs
 * hold the same content. The kind tests read only the type string and, all but one, whether the
 * data is non-empty; none looks inside the bytes.
 */
#include "app/model/PasteboardContentsItemTypeAndData.h"

#include "app/model/ContentKinds.h"
#include "app/model/PasteboardTypes.h"
#include "platform/TypeConformance.h"
#include "tern/checksum/Crc64.h"

namespace Quillbox {

PasteboardContentsItemTypeAndData::PasteboardContentsItemTypeAndData(std::string type,
                                                                     ByteArray data)
    : type_(std::move(type)), data_(std::make_shared<const ByteArray>(std::move(data))) {}

PasteboardContentsItemTypeAndData::PasteboardContentsItemTypeAndData(
    std::string type, std::shared_ptr<const ByteArray> data)
    : type_(std::move(type)), data_(std::move(data)) {}

const ByteArray& PasteboardContentsItemTypeAndData::data() const {
    // One shared empty array lets a pair with null data hand out a reference that outlives the
    // call, so callers never get a null reference.
    static const ByteArray empty;
    return data_ ? *data_ : empty;
}

bool PasteboardContentsItemTypeAndData::isString() const {
    return hasData() && type_ == PasteboardType::kString;
}

bool PasteboardContentsItemTypeAndData::isAttributedString() const {
    return hasData() && (type_ == PasteboardType::kRTFD || type_ == PasteboardType::kRTF);
}

bool PasteboardContentsItemTypeAndData::isIcns() const {
    return hasData() && type_ == PasteboardType::kIcns;
}

bool PasteboardContentsItemTypeAndData::isFileURL() const {
    return hasData() && typeConformsTo(type_, PasteboardType::kFileURL);
}

bool PasteboardContentsItemTypeAndData::isMicrosoftDataObject() const {
    return type_ == PasteboardType::kMicrosoftDataObject;
}

bool PasteboardContentsItemTypeAndData::isWebArchive() const {
    return hasData() && type_ == PasteboardType::kWebArchive;
}

bool PasteboardContentsItemTypeAndData::isFinalCutProData() const {
    return hasData() && type_ == PasteboardType::kFinalCutProData;
}

bool PasteboardContentsItemTypeAndData::isImage() const {
    // A type that conforms both to the image type and to PDF or PICT counts only as a quasi-image,
    // never as both.
    return hasData() && typeConformsTo(type_, PasteboardType::kImage) && !isQuasiImage();
}

bool PasteboardContentsItemTypeAndData::isQuasiImage() const {
    return hasData() &&
           (typeConformsTo(type_, PasteboardType::kPDF) || type_ == PasteboardType::kLegacyPDF ||
            typeConformsTo(type_, PasteboardType::kPICT));
}

// Each test adds its own bit, so one pair can set several; string and RTF both map to the text
// bit, and no image bit is set here.
std::uint64_t PasteboardContentsItemTypeAndData::readKinds() const {
    std::uint64_t kinds = 0;
    if (isString() || isAttributedString()) {
        kinds |= ContentKind::kText;
    }
    if (isIcns()) {
        kinds |= ContentKind::kIcon;
    }
    if (isFileURL()) {
        kinds |= ContentKind::kFileURL;
    }
    if (isMicrosoftDataObject()) {
        kinds |= ContentKind::kMicrosoftDataObject;
    }
    if (isWebArchive()) {
        kinds |= ContentKind::kWebArchive;
    }
    if (isFinalCutProData()) {
        kinds |= ContentKind::kFinalCutProData;
    }
    return kinds;
}

std::uint64_t PasteboardContentsItemTypeAndData::crc64() const {
    return Tern::crc64(std::span(data()));
}

std::uint64_t PasteboardContentsItemTypeAndData::computeCRC64WithSeed(std::uint64_t seed) const {
    // For example a seed of 2^64 − 1 and a checksum of 2 give 1.
    return seed + crc64();  // unsigned: wraps modulo 2^64
}

// Null and empty data both compare as the same empty array, so they count as the same content.
bool PasteboardContentsItemTypeAndData::readIfSameContentsAs(
    const PasteboardContentsItemTypeAndData& other) const {
    // Pairs copied from one another share their data; only other pairs need a byte comparison.
    return type_ == other.type_ && (data_ == other.data_ || data() == other.data());
}

}  // namespace Quillbox
