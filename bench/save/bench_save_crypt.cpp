// The save workload of bench_save written plain and with AES-256 (key
// length code 4), side by side in one run so their ratio is comparable.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/doc.h"
#include "foundation/content_writer.h"
#include "zorva.h"

namespace {

// As bench_save: 200 rectangles in a 20-column grid, alternately filled and
// stroked, in varying colours.
void DrawGrid(zorva::RuzuvAduContent& w, int page) {
    w.WriteLineWidth(0.5);
    for (int i = 0; i < 200; ++i) {
        const double r = ((i * 7 + page) % 256) / 255.0;
        const double g = ((i * 13) % 256) / 255.0;
        const double b = ((i * 29 + page * 3) % 256) / 255.0;
        const double x = 20 + (i % 20) * 27.5;
        const double y = 40 + (i / 20) * 38.0;
        if (i % 2 == 0) {
            w.WriteFillColorRGB(r, g, b);
            w.WriteRectangle(x, y, 20, 30);
            w.WriteFillMode(0);
        } else {
            w.WriteStrokeColorRGB(r, g, b);
            w.WriteRectangle(x, y, 20, 30);
            w.WriteFillMode(1);
        }
    }
}

// range(0): pages; range(1): key length code, -1 for a plain save, -2 for a
// plain save without object streams (the classic layout encrypted files keep).
void BM_SaveSealed(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const int keyLen = static_cast<int>(state.range(1));
    const std::string path = (std::filesystem::temp_directory_path() / "zorva_bench_save_crypt.pdf").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
        if (keyLen == -2) pdfSetUseObjectStreams(pdf, 0);
        auto& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
        for (int p = 0; p < pages; ++p) {
            pdfAppend(pdf);
            DrawGrid(*doc.EnsureCurrentContent(), p);
            pdfEndPage(pdf);
        }
        const int32_t ok = keyLen < 0
                               ? pdfCloseFile(pdf)
                               : pdfCloseFileEx(pdf, "user", "owner", static_cast<uint32_t>(keyLen), 0);
        if (!ok) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
        bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    }
    std::remove(path.c_str());
    state.SetLabel(keyLen == -1   ? "plain"
                   : keyLen == -2 ? "plain classic"
                                  : "key length code " + std::to_string(keyLen));
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}

BENCHMARK(BM_SaveSealed)
    ->Args({2000, -1})
    ->Args({2000, -2})
    ->Args({2000, 4})
    ->Args({4000, -1})
    ->Args({4000, -2})
    ->Args({4000, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
