// Saving generated appearances: 200 pages of 100 annotations each, all of
// kinds the writer draws itself: free texts of many words (every other one
// with a cloudy border, every fourth a callout) and lines with leader lines
// and captions. Run with 200 and 800 words per free text; the text layout
// must stay linear in the words, so the second run's seconds stay within
// 4.5 times the first's. Counters give the save time and the file's bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../support/bench_build_save.h"
#include "zorva.h"

namespace {

constexpr int kPages = 200;
constexpr int kPerPage = 100;

std::string Words(int count) {
    static const char* const kWords[] = {"appearance", "of", "a",   "free", "text",
                                         "wraps",      "at", "the", "box"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += kWords[i % 9];
    }
    return text;
}

bool BuildPages(void* pdf, const std::string& text) {
    ZorvaLineAnnotParms parms{};
    parms.StructSize = 32;
    parms.Caption = 1;
    parms.LeaderLineLen = 10;
    parms.LeaderLineExt = 2;
    for (int p = 0; p < kPages; ++p) {
        if (pdfAppend(pdf) != -1) return false;
        for (int i = 0; i < kPerPage; ++i) {
            const double x = 20 + (i % 5) * 110, y = 20 + (i / 5) * 38;
            if (i % 2 == 0) {
                const uint32_t h = pdfFreeTextAnnotA(pdf, "Bench", text.c_str(), 0, x, y, 100, 34);
                if (h == 0 || h == 0xFFFFFFFFu) return false;
                if (i % 4 == 0 && pdfSetAnnotBorderEffect(pdf, h, 1) != -1) return false;
                if (i % 8 == 0 && pdfConvToFreeTextCallout(pdf, h, 3, static_cast<float>(x + 5),
                                                           static_cast<float>(y + 5), 10) != -1)
                    return false;
            } else {
                const uint32_t h = pdfLineAnnotA(pdf, 0, 3, 0, 0xFF, 0, "Bench", "Line", "Caption", x, y + 10,
                                                 x + 90, y + 10, 1);
                if (h == 0 || pdfSetLineAnnotParms(pdf, h, 0, &parms, 9) != -1) return false;
            }
        }
        if (pdfEndPage(pdf) != -1) return false;
    }
    return true;
}

void BM_GeneratedAppearances(benchmark::State& state) {
    const std::string text = Words(static_cast<int>(state.range(0)));
    const benchtiming::BuildSaveTimes t = benchtiming::TimeBuildAndSave(
        state, "bench_appearances", [&text](void* pdf) { return BuildPages(pdf, text); });
    state.counters["build_s"] = t.buildSeconds;
    state.counters["save_s"] = t.saveSeconds;
    state.counters["bytes"] = t.bytes;
}

BENCHMARK(BM_GeneratedAppearances)->Arg(200)->Arg(800)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
