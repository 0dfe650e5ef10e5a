// Pages full of annotations: every page gets 200 of mixed kinds, each
// changed by two setters (one on itself, one on an annotation made fifty
// earlier, so lookups reach back into the table), and every twentieth a
// review reply whose target the writer must find. Run with 500 and 1,000
// pages and saved to a file; when lookups and reply targets cost constant
// time, s_per_1k_annots stays level between the two. Counters split the
// time between building and saving.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/bench_build_save.h"
#include "zorva.h"

namespace {

constexpr int kPerPage = 200;

// One annotation of kind i % 10 near (x, y); its handle, 0 on failure.
uint32_t MakeAnnot(void* pdf, int i, double x, double y) {
    static const float tri[] = {0, 0, 30, 0, 15, 20};
    float points[6];
    for (int k = 0; k < 6; k += 2) {
        points[k] = static_cast<float>(x) + tri[k];
        points[k + 1] = static_cast<float>(y) + tri[k + 1];
    }
    switch (i % 10) {
        case 0:
            return pdfTextAnnotA(pdf, "Bench", "A note", i % 7, 0, x, y + 20, 0, 0);
        case 1:
            return pdfFreeTextAnnotA(pdf, "Bench", "Free text", 0, x, y, 40, 20);
        case 2:
            return pdfStampAnnotA(pdf, static_cast<uint32_t>(i % 14), "Bench", "Stamp", "", x, y, 40, 10);
        case 3:
            return pdfCaretAnnotA(pdf, 0xFF, 0, "Bench", "Caret", "", x, y, 10, 10);
        case 4:
            return pdfSquareAnnotA(pdf, 0xFFFF, 0xFF0000, 0, "Bench", "Square", "", x, y, 30, 20, 1);
        case 5:
            return pdfCircleAnnotA(pdf, 0xFFFF, 0xFF0000, 0, "Bench", "Circle", "", x, y, 30, 20, 1);
        case 6:
            return pdfLineAnnotA(pdf, 0, 3, 0, 0xFF, 0, "Bench", "Line", "", x, y, x + 30, y + 20, 1);
        case 7:
            return pdfPolygonAnnotA(pdf, points, 3, 0xFF00, 0, 0, "Bench", "Polygon", "", 1);
        case 8:
            return pdfInkAnnotA(pdf, points, 3, 0xFF, 0, "Bench", "Ink", "", 1);
        default:
            return pdfHighlightAnnotA(pdf, ZORVA_ANNOT_HIGHLIGHT, 0xFFFF, "Bench", "Mark", "", x, y, 30, 10);
    }
}

// Builds pages x kPerPage annotations; false when an export fails.
bool BuildPages(void* pdf, int pages) {
    std::vector<uint32_t> made;
    made.reserve(static_cast<size_t>(pages) * kPerPage);
    for (int p = 0; p < pages; ++p) {
        if (pdfAppend(pdf) != -1) return false;
        for (int i = 0; i < kPerPage; ++i) {
            const double x = 20 + (i % 10) * 55, y = 20 + (i / 10) * 38;
            uint32_t h = 0;
            if (i % 20 == 19 && !made.empty())
                h = pdfSetAnnotMigrationStateA(pdf, made[made.size() - 7], i % 6, "Reviewer");
            else
                h = MakeAnnot(pdf, i, x, y);
            if (h == 0 || h == 0xFFFFFFFFu) return false;
            made.push_back(h);
            const uint32_t earlier = made[made.size() > 50 ? made.size() - 51 : 0];
            if (pdfSetAnnotOpacity(pdf, h, 0.8) != -1 || pdfSetAnnotFlagsEx(pdf, earlier, 4) != -1)
                return false;
        }
        if (pdfEndPage(pdf) != -1) return false;
    }
    return true;
}

void BM_AnnotatedPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const benchtiming::BuildSaveTimes t = benchtiming::TimeBuildAndSave(
        state, "bench_annots", [pages](void* pdf) { return BuildPages(pdf, pages); });
    state.counters["build_s"] = t.buildSeconds;
    state.counters["save_s"] = t.saveSeconds;
    state.counters["s_per_1k_annots"] = (t.buildSeconds + t.saveSeconds) / (pages * kPerPage / 1000.0);
}

BENCHMARK(BM_AnnotatedPages)->Arg(500)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
