// Writing 500 pages of body text in an embedded TrueType font to memory:
// 50 lines of 10-point text per page, subset and compressed at save.

#include <benchmark/benchmark.h>

#include <string>

#include "zorva.h"

namespace {

// The trailing space separates the sentence from the number that WriteBodyPage appends.
const char16_t kLine[] =
    u"Body text \u00E9\u00E8 \u03B1\u03B2\u03B3 \u0434\u043E\u043C: the quick brown fox jumps over the lazy "
    u"dog ";

void WriteBodyPage(void* pdf, int page) {
    pdfSetFontA(pdf, "DejaVu Sans", 0, 1, 10);
    for (int line = 1; line <= 50; ++line) {
        std::u16string text = kLine;
        for (char c : std::to_string(page * 100 + line)) text += static_cast<char16_t>(c);
        pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(text.c_str()), 40, 800 - 15.0 * line);
    }
}

void BM_TrueTypeTextPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    uint32_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, nullptr);
        for (int p = 1; p <= pages; ++p) {
            pdfAppend(pdf);
            WriteBodyPage(pdf, p);
            pdfEndPage(pdf);
        }
        // The size must be read before the document is deleted; a failed save still reaches the
        // delete.
        if (!pdfCloseFile(pdf) || !pdfGetBuffer(pdf, &bytes)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    // The library multiplies by the iterations before dividing by time: 3 runs count 1500 pages.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_TrueTypeTextPages)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
