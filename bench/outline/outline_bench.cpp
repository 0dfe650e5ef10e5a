// Large outlines: building, linking and writing, and deleting subtrees.
// Run with --benchmark_filter=... ; 100,000 entries should cost about
// twice 50,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "zorva.h"

namespace {

constexpr int kPages = 2000;
constexpr int kDests = 10000;

// n/100 top-level entries, each with 9 children of 10 grandchildren: n in all.
void BuildOutline(void* pdf, int entries) {
    pdfCreateNewPDFA(pdf, "");
    for (int p = 0; p < kPages; ++p) {
        pdfAppend(pdf);
        pdfEndPage(pdf);
    }
    for (int d = 0; d < kDests; ++d)
        pdfCreateNamedDestA(pdf, ("d" + std::to_string(d)).c_str(), d % kPages + 1, 1, 0, 0, 0, 0);
    int added = 0;
    const auto add = [&](int parent) {
        const std::string title = "Entry " + std::to_string(added);
        const int page = added % kPages + 1;
        ++added;
        // Every tenth entry targets a named destination.
        if (added % 10 == 0) {
            const std::string name = "d" + std::to_string(added / 10 % kDests);
            return pdfAddBookmarkEx2A(pdf, title.c_str(), parent, name.c_str(), 0, 0);
        }
        return pdfAddBookmarkA(pdf, title.c_str(), parent, page, added % 3 == 0);
    };
    for (int top = 0; top < entries / 100; ++top) {
        const int t = add(0);
        for (int c = 0; c < 9; ++c) {
            const int child = add(t);
            for (int g = 0; g < 10; ++g) add(child);
        }
    }
}

void BM_OutlineBuildAndSave(benchmark::State& state) {
    const std::string path = "/tmp/zorva_bench_outline.pdf";
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        BuildOutline(pdf, static_cast<int>(state.range(0)));
        pdfOpenOutputFileA(pdf, path.c_str());
        if (pdfCloseFile(pdf) != -1) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OutlineBuildAndSave)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OutlineDeleteSubtrees(benchmark::State& state) {
    void* pdf = pdfNewPDF();
    for (auto _ : state) {
        state.PauseTiming();
        BuildOutline(pdf, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        // Ten whole top-level subtrees, found by handle anywhere in the table.
        for (int k = 0; k < 10; ++k) benchmark::DoNotOptimize(pdfDeleteBookmark(pdf, 1 + k * 100));
    }
    pdfDeletePDF(pdf);
}
BENCHMARK(BM_OutlineDeleteSubtrees)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
