// Twenty host-font requests of one document: families found by file name,
// by name table (a collection face) and not on the host at all, which reads
// every font folder and every font file's names. Each search reading the
// host afresh is the peer of one scan kept for the document.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fonts/host_font_search.h"
#include "zorva.h"

namespace {

std::vector<std::string> Families() {
    std::vector<std::string> families{"DejaVu Sans", "Noto Sans CJK JP", "Liberation Serif", "DejaVu Serif"};
    for (int i = 0; families.size() < 20; ++i) families.push_back("Missing Family " + std::to_string(i));
    return families;
}

void BM_HostFontRequestsFreshSearch(benchmark::State& state) {
    const std::vector<std::string> families = Families();
    for (auto _ : state)
        for (const std::string& family : families)
            benchmark::DoNotOptimize(zorva::FindSystemFontFace(family, 0).face);
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(families.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HostFontRequestsDocumentScan(benchmark::State& state) {
    const std::vector<std::string> families = Families();
    for (auto _ : state) {
        zorva::HostFontScan scan;  // one document
        for (const std::string& family : families)
            benchmark::DoNotOptimize(zorva::FindSystemFontFace(scan, family, 0).face);
    }
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(families.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

// The same requests through the export that selects a font by family.
void BM_HostFontRequestsSetFont(benchmark::State& state) {
    const std::vector<std::string> families = Families();
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, nullptr);
        for (const std::string& family : families)
            benchmark::DoNotOptimize(pdfSetFontA(pdf, family.c_str(), 0, 1, 10));
        pdfDeletePDF(pdf);
    }
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(families.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_HostFontRequestsFreshSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostFontRequestsDocumentScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostFontRequestsSetFont)->Unit(benchmark::kMillisecond);

}  // namespace
