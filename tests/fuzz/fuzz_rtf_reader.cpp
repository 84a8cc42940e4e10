// Feeds any bytes to the RTF reader. Besides crashes, leaks, hangs and undefined behaviour, it
// catches text that the writer cannot carry: what was read must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tern/richtext/RTFReader.h"
#include "tern/richtext/RTFWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<Tern::AttributedString> text = Tern::RTFReader::read(input);
    if (text) {
        const std::optional<Tern::AttributedString> again =
            Tern::RTFReader::read(Tern::RTFWriter::write(*text));
        if (!again || again->string() != text->string()) {
            std::abort();
        }
    }
    return 0;
}
