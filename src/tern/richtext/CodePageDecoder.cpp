/*
 * Decodes byte strings in numbered code pages to UTF-16 with ICU converters, opening each
 * converter on first use and keeping it in a map keyed by code page. A code page ICU cannot open,
 * or any new one after sixteen are held, is served by the 1252 converter. decode resets the
 * converter before each call, so no partial character carries over from one call to the next, and
 * appends to the caller's string rather than replacing it.
 */
#include "tern/richtext/CodePageDecoder.h"

#include <unicode/ucnv.h>

#include <string>

namespace Tern {

namespace {

constexpr int kFallbackCodePage = 1252;
constexpr std::size_t kMaximumConverters = 16;

// Tries the names in order and returns the first that ICU opens: "windows-N", then "cpN", then
// "ibm-N", except that 65001 and 10000 try "UTF-8" and "macintosh" first. Returns null when none
// opens.
UConverter* openConverter(int codePage) {
    std::string names[] = {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage),
                           "ibm-" + std::to_string(codePage)};
    if (codePage == 65001) {
        names[0] = "UTF-8";
    } else if (codePage == 10000) {
        names[0] = "macintosh";
    }
    for (const std::string& name : names) {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name.c_str(), &error);
        if (U_SUCCESS(error)) {
            return converter;
        }
    }
    return nullptr;
}

}  // namespace

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::CloseConverter::operator()(UConverter* converter) const {
    ucnv_close(converter);
}

UConverter* CodePageDecoder::converterFor(int codePage) {
    auto found = converters_.find(codePage);
    if (found != converters_.end()) {
        return found->second.get();
    }
    // Hostile input can name any number of code pages; beyond a few, the fallback serves them.
    if (converters_.size() >= kMaximumConverters && codePage != kFallbackCodePage) {
        return converterFor(kFallbackCodePage);
    }
    UConverter* converter = openConverter(codePage);
    if (converter == nullptr) {
        // When even the fallback cannot be opened, null is stored and cached, and decode then
        // appends nothing for that code page.
        converter = openConverter(kFallbackCodePage);
    }
    return converters_.emplace(codePage, Converter(converter)).first->second.get();
}

void CodePageDecoder::decode(int codePage, std::string_view bytes, std::u16string& output) {
    UConverter* converter = converterFor(codePage);
    if (converter == nullptr || bytes.empty()) {
        return;
    }
    // Clears any state left by an earlier call on this converter.
    ucnv_reset(converter);
    // No code page makes more than two UTF-16 code units of one byte.
    const std::size_t start = output.size();
    // Two units per byte plus two spare: three bytes get room for eight units. The string is
    // trimmed back to what was written below.
    output.resize(start + 2 * bytes.size() + 2);
    UChar* target = output.data() + start;
    const char* source = bytes.data();
    UErrorCode error = U_ZERO_ERROR;
    // Flush is true because `bytes` holds whole characters, so the converter emits everything now.
    ucnv_toUnicode(converter, &target, output.data() + output.size(), &source,
                   bytes.data() + bytes.size(), nullptr, true, &error);
    output.resize(static_cast<std::size_t>(target - output.data()));
}

}  // namespace Tern
