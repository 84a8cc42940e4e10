// Feeds any bytes to the page-title scan, whole and as a body that grows piece by piece, and to
// the character-reference decoder; crashes, hangs and undefined behaviour are faults, and so is a
// grown body that the scan calls complete without a whole title in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/model/HTMLCharacterReferences.h"
#include "app/model/PageTitleScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    Quillbox::PageTitleScan::title(body, false);
    Quillbox::PageTitleScan::title(body, true);
    Quillbox::replaceHTMLCharacterReferences(body);
    // Pieces of sizes taken from the data itself.
    Quillbox::PageTitleScan scan;
    bool complete = false;
    for (std::size_t length = 0; length < size && !complete;
         length += 1 + static_cast<std::uint8_t>(body[length]) % 16) {
        complete = scan.isComplete(body.substr(0, length));
    }
    if (complete && !Quillbox::PageTitleScan().isComplete(body)) {
        std::abort();
    }
    return 0;
}
