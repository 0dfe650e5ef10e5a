// Cutting DejaVu Sans down to 200 distinct Latin, Greek and Cyrillic
// characters, renumbered as a composite font embeds them. The counters give
// the subset's size beside the full program's; pyftsubset's size for the
// same characters, tables and hints is measured by the subset page test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"

namespace {

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_TrueTypeCompactSubset(benchmark::State& state) {
    std::ifstream in(kSans, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zorva::ZorvaTTFont font;
    if (file.empty() || !zorva::LoadTTFontFromMemory(file, font)) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<uint16_t> glyphs;
    auto add = [&](char16_t first, char16_t last) {
        for (char16_t c = first; c <= last; ++c)
            if (c != 0xD7 && c != 0xF7) glyphs.push_back(zorva::GetCharGlyphID(font, c));
    };
    add(0x21, 0x7E);
    add(0xC0, 0xFF);
    add(0x3B1, 0x3C9);
    add(0x430, 0x442);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint16_t> map;
        const std::string subset = zorva::SubsetTrueTypeFontCompact(file, glyphs, map);
        if (subset.empty()) state.SkipWithError("no subset");
        size = subset.size();
        benchmark::DoNotOptimize(subset.data());
    }
    state.counters["subset bytes"] = static_cast<double>(size);
    state.counters["source bytes"] = static_cast<double>(file.size());
}

BENCHMARK(BM_TrueTypeCompactSubset)->Unit(benchmark::kMicrosecond);

}  // namespace
