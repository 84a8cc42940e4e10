// Feeds any bytes to the keyed-archive reader as the video editor's archive and collects the
// display names; crashes, leaks, hangs and undefined behaviour are faults.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/model/FCPXClippingUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto unarchiver =
            Quillbox::FCPXClippingUnarchiver::createWithArchive(std::span(data, size))) {
        unarchiver->displayNames();
    }
    return 0;
}
