// The dense CID subset of a large CJK program: 2,000 glyphs chosen with a
// fixed seed out of the first face of Noto Sans CJK Regular.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fonts/cff_subset.h"
#include "fonts/tt_font.h"

namespace {

const char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void BM_CompactCFFCID(benchmark::State& state) {
    std::ifstream in(kNotoCJK, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zorva::ZorvaTTFont font;
    if (file.empty() || !zorva::LoadTTFontFromMemory(file, font) || !font.isCFF) {
        state.SkipWithError("Noto Sans CJK Regular is not installed");
        return;
    }
    const std::string_view cff = std::string_view(file).substr(font.cffOffset, font.cffLength);
    const auto kept = static_cast<size_t>(state.range(0));
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pick(1, font.numGlyphs - 1);
    std::set<uint16_t> chosen;
    while (chosen.size() < kept) chosen.insert(static_cast<uint16_t>(pick(rng)));
    const std::vector<uint16_t> glyphs(chosen.begin(), chosen.end());

    size_t size = 0;
    for (auto _ : state) {
        const std::string subset = zorva::CompactCFFCID(cff, glyphs);
        if (subset.empty()) state.SkipWithError("no subset");
        size = subset.size();
        benchmark::DoNotOptimize(subset.data());
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(static_cast<double>(kept), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["subset bytes"] = static_cast<double>(size);
    state.counters["source bytes"] = static_cast<double>(cff.size());
}

BENCHMARK(BM_CompactCFFCID)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
