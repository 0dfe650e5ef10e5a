// The save workload of bench_save written plain and with AES-256 (key
// length code 4), side by side in one run so their ratio is comparable.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/doc.h"
#include "save_workload.h"
#include "zorva.h"

namespace {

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
            benchsave::DrawPage(*doc.EnsureCurrentContent(), p);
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
