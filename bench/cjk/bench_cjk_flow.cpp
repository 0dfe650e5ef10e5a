// Japanese flowing text: about 200 A4 pages poured with the UTF-16 flow
// writer in an embedded TrueType font, pages added by the engine, each
// phrase's glyphs recorded for the subset.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "zorva.h"

namespace {

const char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Phrases are separated by blanks: the flow breaks lines only there.
const char16_t kPhrase[] = u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u6D41\u3057\u8FBC\u3080 ";

void BM_FlowJapanesePages(benchmark::State& state) {
    if (!std::filesystem::exists(kFont)) state.SkipWithError("no Japanese font (ipag.ttf)");
    std::u16string text;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        text += kPhrase;
        if (i % 40 == 39) text += u'\n';
    }
    uint32_t bytes = 0;
    int32_t pages = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, nullptr);
        pdfAppend(pdf);
        pdfLoadFontExA(pdf, kFont, 10);
        pdfWriteFTextExW(pdf, 3, reinterpret_cast<const uint16_t*>(text.c_str()), 50, 792, 495, 742);
        pdfEndPage(pdf);
        pages = pdfGetPageCount(pdf);
        if (!pdfCloseFile(pdf) || !pdfGetBuffer(pdf, &bytes)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = static_cast<double>(bytes);
}

// 59,000 phrases fill about 200 pages at 10 points.
BENCHMARK(BM_FlowJapanesePages)->Arg(59000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
