// The text steps of the contents transformer with every switch on (upper case, single line, empty
// lines, all white space, surrounding white space, a prefix and a suffix; plain text mode changes
// no characters), over the styled document of support/StyledDocument.h as rich text and as plain
// text. Arguments: rich (0: plain text, 1: rich text) and case (0: upper case, 1: capitalized
// words; the case changes exclude each other).
#include <benchmark/benchmark.h>

#include "app/transform/PasteboardContentsTransformer.h"
#include "support/StyledDocument.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace {

using Quillbox::PasteboardContentsTransformer;

std::unique_ptr<PasteboardContentsTransformer> everySwitchOn(bool capitalizes) {
    auto transformer = std::make_unique<PasteboardContentsTransformer>();
    transformer->setStripsTextFormats(true);
    transformer->setMakesUppercase(!capitalizes);
    transformer->setCapitalizesWords(capitalizes);
    transformer->setMakesSingleLine(true);
    transformer->setRemovesEmptyLines(true);
    transformer->setStripsAllWhitespaces(true);
    transformer->setStripsSurroundingWhitespaces(true);
    transformer->setPrependsText(true);
    transformer->setPrefix("\t> ");
    transformer->setAppendsText(true);
    transformer->setSuffix("\n-- ");
    return transformer;
}

void BM_TransformText(benchmark::State& state) {
    const bool rich = state.range(0) == 1;
    const auto& document = QuillboxBench::styledDocument();
    const auto shared = std::make_shared<const Tern::AttributedString>(document);
    const auto transformer = everySwitchOn(state.range(1) == 1);
    for (auto _ : state) {
        std::unique_ptr<Tern::Text> text;
        if (rich) {
            // Shares the document: the first step makes the transformed copy.
            text = std::make_unique<Tern::RichText>(shared);
        } else {
            text = std::make_unique<Tern::PlainText>(document.string());
        }
        transformer->transformText(*text);
        benchmark::DoNotOptimize(text->string().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * document.length()));
    state.counters["characters"] = static_cast<double>(document.length());
    state.counters["runs"] = static_cast<double>(document.runs().size());
}

BENCHMARK(BM_TransformText)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rich", "case"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
