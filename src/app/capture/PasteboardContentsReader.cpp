#include "app/capture/PasteboardContentsReader.h"

#include <algorithm>
#include <utility>

#include "app/capture/PasteboardTransfer.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"

namespace Quillbox {
namespace {

bool isGone(PasteboardContents& contents) {
    return contents.isDeleted() || !contents.context() || !contents.itemsWrapper();
}

bool sameData(const PasteboardItem::Data& a, const PasteboardItem::Data& b) {
    return a == b || (a && b && *a == *b);
}

}  // namespace

PasteboardContentsReader::PasteboardContentsReader(RunLoop& runLoop) : runLoop_(runLoop) {}

PasteboardContentsReader::~PasteboardContentsReader() {
    rereadTimer_.reset();
}

void PasteboardContentsReader::setupWithPasteboard(Pasteboard& pasteboard, ObjectContext& context,
                                                   PasteboardTypeSet typesToAvoid) {
    pasteboard_ = &pasteboard;
    context_ = &context;
    typesToAvoid_ = std::move(typesToAvoid);
}

void PasteboardContentsReader::readCurrentContents(OnUpdate onUpdate, OnStop onStop,
                                                   OnSecret onSecret) {
    stopReading();
    readingInProgress_ = true;
    ++sequence_;
    onUpdate_ = std::move(onUpdate);
    onStop_ = std::move(onStop);
    onSecret_ = std::move(onSecret);
    readContentsAtChangeCount(pasteboard_->changeCount());
}

void PasteboardContentsReader::stopReading() {
    const OnStop onStop = std::exchange(onStop_, nullptr);
    const auto contents = std::exchange(contentsSoFar_, nullptr);
    const bool cutShort = std::exchange(readingInProgress_, false);
    ++sequence_;
    contentsSoFarLength_ = 0;
    noContentsReadCount_ = 0;
    lastRead_.clear();
    onUpdate_ = nullptr;
    onSecret_ = nullptr;
    rereadTimer_.reset();
    if (onStop) {
        onStop(contents, cutShort);
    }
}

void PasteboardContentsReader::readContentsAtChangeCount(std::int64_t changeCount) {
    const std::uint64_t sequence = sequence_;
    if (!readingInProgress_ || pasteboard_->changeCount() != changeCount ||
        (contentsSoFar_ && isGone(*contentsSoFar_))) {
        stopReading();
        return;
    }
    const auto items = pasteboard_->items();
    if (isSecretContent(items)) {
        if (const OnSecret onSecret = onSecret_) {
            onSecret();
        }
        if (sequence == sequence_) {
            stopReading();
        }
        return;
    }
    auto readData = readDataOf(items);
    const bool sameAsLastRead =
        std::equal(readData.begin(), readData.end(), lastRead_.begin(), lastRead_.end(),
                   [](const auto& a, const auto& b) {
                       return a.first == b.first && sameData(a.second, b.second);
                   });
    if (contentsSoFar_ && !readData.empty() && sameAsLastRead) {
        // Nothing new, as extracting and checksumming it would find.
        readingInProgress_ = false;
        stopReading();
        return;
    }
    lastRead_ = std::move(readData);
    const auto now = dateFromSecondsSince1970(runLoop_.clock().now());
    const auto read = extractContents(items, *context_, now, typesToAvoid_);
    // A change seen only during the read may have given us the newer content's data (an owner
    // answers with whatever it holds): that belongs to the newer change's own capture.
    if (pasteboard_->changeCount() != changeCount) {
        if (read) {
            context_->deleteObject(read);
        }
        stopReading();
        return;
    }
    const std::size_t readLength = read ? read->itemsWrapper()->readDataLength() : 0;
    if (!read) {
        ++noContentsReadCount_;
    }
    const bool sufficient = contentsSoFar_ && contentsSoFarLength_ >= readLength;
    if (read) {
        mayUpdateContentsSoFarWith(read, readLength);
        if (sequence != sequence_) {
            return;
        }
    }
    if (sufficient || noContentsReadCount_ > kMaximumEmptyReads) {
        readingInProgress_ = false;
        stopReading();
    } else {
        scheduleReread(changeCount);
    }
}

void PasteboardContentsReader::mayUpdateContentsSoFarWith(
    const std::shared_ptr<PasteboardContents>& read, std::size_t readLength) {
    if (!contentsSoFar_) {
        contentsSoFar_ = read;
        contentsSoFarLength_ = readLength;
    } else if (read->crc64() == contentsSoFar_->crc64() || readLength < contentsSoFarLength_) {
        // Nothing new, or less than before (a read that partly failed): keep what we have.
        context_->deleteObject(read);
        return;
    } else {
        contentsSoFar_->receiveItemsFromContents(*read);
        context_->deleteObject(read);
        contentsSoFarLength_ = readLength;
    }
    if (const OnUpdate onUpdate = onUpdate_) {
        onUpdate(contentsSoFar_);
    }
}

PasteboardContentsReader::ReadData PasteboardContentsReader::readDataOf(
    const std::vector<PasteboardItem>& items) const {
    ReadData read;
    for (const auto& item : items) {
        for (auto& type : item.types()) {
            if (typesToAvoid_.count(type) == 0) {
                auto data = item.data(type);
                read.emplace_back(std::move(type), std::move(data));
            }
        }
        // Items are told apart by a marker between them.
        read.emplace_back(std::string(), nullptr);
    }
    return read;
}

void PasteboardContentsReader::scheduleReread(std::int64_t changeCount) {
    rereadTimer_ = runLoop_.scheduleTimer(kRereadTimeInterval, false, [this, changeCount](Timer&) {
        if (readingInProgress_) {
            readContentsAtChangeCount(changeCount);
        }
    });
    rereadTimer_->setTolerance(kRereadTimeInterval / 2);
}

}  // namespace Quillbox
