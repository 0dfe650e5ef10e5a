// Flowing 1 MB of text (one sentence repeated, paragraphs of about 600
// characters) into A4 rectangles in 10-point Helvetica, the engine adding
// the pages, then saving to memory.

#include <benchmark/benchmark.h>

#include <string>

#include "zorva.h"

namespace {

const char kSentence[] = "The quick brown fox jumps over the lazy dog. ";

// The sentence is 45 characters, so a paragraph closes after 14 of them at 630, or 631 with its
// line feed. Only closed paragraphs reach the text, so it ends on a line feed after 1,585
// paragraphs, at 1,000,135 bytes.
std::string Megabyte() {
    std::string text;
    std::string paragraph;
    while (text.size() < 1000000) {
        paragraph += kSentence;
        if (paragraph.size() >= 600) {
            text += paragraph;
            text += '\n';
            paragraph.clear();
        }
    }
    return text;
}

void BM_FlowMegabyte(benchmark::State& state) {
    const std::string text = Megabyte();
    int32_t pages = 0;
    uint32_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, nullptr);
        pdfAppend(pdf);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        if (pdfWriteFTextExA(pdf, 3, text.c_str(), 50, 792, 495, 742) != -1)
            state.SkipWithError("flow failed");
        pages = pdfGetPageCount(pdf);
        pdfEndPage(pdf);
        // The page must be ended and the file closed before the buffer is asked for, and its size
        // read before the document is deleted.
        if (!pdfCloseFile(pdf) || !pdfGetBuffer(pdf, &bytes)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    state.counters["pages"] = pages;
    // Multiplies one run's pages by the iterations before dividing by the elapsed time.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = bytes;
}

BENCHMARK(BM_FlowMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
