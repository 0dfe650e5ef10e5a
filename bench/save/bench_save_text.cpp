// Writing and saving pages of text in a standard font: 40 lines of
// 10-point Helvetica per page.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "zorva.h"

namespace {

// Measures text output through the exported functions alone, from creating the document to
// deleting it. BM_SaveTextPages opens a page, WriteTextPage sets the font and writes the lines,
// and the page is ended before the next one starts. Page and line numbers go into the text, so no
// two lines are alike.
void WriteTextPage(void* pdf, int page) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    for (int line = 1; line <= 40; ++line) {
        const std::string text = "Page " + std::to_string(page) + " line " + std::to_string(line) +
                                 ": The quick brown fox jumps over the lazy dog 0123456789.";
        pdfWriteTextA(pdf, text.c_str(), 50, 800 - 18.0 * line);
    }
}

void BM_SaveTextPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "zorva_bench_save_text.pdf").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
        for (int p = 1; p <= pages; ++p) {
            pdfAppend(pdf);
            WriteTextPage(pdf, p);
            pdfEndPage(pdf);
        }
        if (!pdfCloseFile(pdf)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
        // Read after the close, when the file is complete; the counters below use the size from
        // the last iteration.
        bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    }
    std::remove(path.c_str());
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = static_cast<double>(bytes);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}

BENCHMARK(BM_SaveTextPages)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
