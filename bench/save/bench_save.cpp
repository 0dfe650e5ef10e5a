// Writing many pages of vector content to a file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/doc.h"
#include "save_workload.h"
#include "zorva.h"

namespace {

using benchsave::DrawPage;

// Times the whole life of a document, from creation through drawing and saving to deletion, not
// the save alone.
void BM_SavePages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "zorva_bench_save.pdf").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
        // DrawPage writes straight to the page's content writer, so the handle is resolved to the
        // document object behind it.
        auto& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
        for (int p = 0; p < pages; ++p) {
            pdfAppend(pdf);
            DrawPage(*doc.EnsureCurrentContent(), p);
            pdfEndPage(pdf);
        }
        if (!pdfCloseFile(pdf)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
        bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    }
    std::remove(path.c_str());
    // The library multiplies by the iteration count and divides by the time: 2000 pages in 3
    // iterations over 1.5 s give 4000 pages/s.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}

BENCHMARK(BM_SavePages)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
