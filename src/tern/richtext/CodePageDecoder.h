// Tern::CodePageDecoder: decodes bytes in a Windows code page (as RTF names them: 1252, 932,
// 65001, 10000 for Mac Roman...) to UTF-16 through ICU's converters. A code page ICU does not know
// decodes as 1252. Bytes that do not decode become substitution characters; decoding never fails.
// Keeps one converter per code page used; not safe to use from two threads at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace Tern {

class CodePageDecoder {
  public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Appends the characters of `bytes`, a whole number of characters, to `output`.
    void decode(int codePage, std::string_view bytes, std::u16string& output);

  private:
    struct CloseConverter {
        void operator()(UConverter* converter) const;
    };
    using Converter = std::unique_ptr<UConverter, CloseConverter>;

    UConverter* converterFor(int codePage);

    std::map<int, Converter> converters_;
};

}  // namespace Tern
