// Feeds any bytes to the HTML reader, and what it reads to the writer and the reader again;
// crashes, leaks, hangs and undefined behaviour are faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/HTMLWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Tern::AttributedString> text = Tern::HTMLReader::read(input)) {
        Tern::HTMLReader::read(Tern::HTMLWriter::write(*text));
    }
    return 0;
}
