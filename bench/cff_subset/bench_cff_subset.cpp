// CFF subsets of the first face of Noto Sans CJK Regular beside what
// pyftsubset makes of the same glyphs: a line of 25 Japanese characters and
// 2,000 glyphs chosen with a fixed seed. The peer runs once per case through
// the shell, outside the timed loop; its size and time are counters beside
// ours.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// 25 distinct characters of an ordinary Japanese line.
const char16_t kLine[] = u"日本語の文章を表示します。漢字と仮名が混ざる行であ";
const char kLineUtf8[] = "日本語の文章を表示します。漢字と仮名が混ざる行であ";

struct Peer {
    double bytes = 0;
    double ms = 0;
};

// pyftsubset over the same face, by text or by glyph ids.
Peer RunPyftsubset(const std::string& selection) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench_cff_subset_peer.otf";
    const std::string cmd = std::string("pyftsubset ") + kNotoCJK + " --font-number=0 " + selection +
                            " --output-file=" + out.string() + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const auto end = std::chrono::steady_clock::now();
    Peer peer;
    std::error_code ec;
    if (status == 0) peer.bytes = static_cast<double>(std::filesystem::file_size(out, ec));
    if (ec) peer.bytes = 0;
    peer.ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::filesystem::remove(out, ec);
    return peer;
}

void Subset(benchmark::State& state, bool line) {
    std::ifstream in(kNotoCJK, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zorva::ZorvaTTFont font;
    if (file.empty() || !zorva::LoadTTFontFromMemory(file, font) || !font.isCFF) {
        state.SkipWithError("Noto Sans CJK Regular is not installed");
        return;
    }
    const std::string_view cff = std::string_view(file).substr(font.cffOffset, font.cffLength);
    std::set<uint16_t> chosen;
    std::string selection;
    if (line) {
        for (const char16_t* c = kLine; *c; ++c) chosen.insert(zorva::GetCharGlyphID(font, *c));
        selection = std::string("--text=") + kLineUtf8;
    } else {
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> pick(1, font.numGlyphs - 1);
        while (chosen.size() < 2000) chosen.insert(static_cast<uint16_t>(pick(rng)));
        selection = "--gids=";
        for (uint16_t g : chosen) selection += std::to_string(g) + ",";
        selection.pop_back();
    }
    const std::vector<uint16_t> glyphs(chosen.begin(), chosen.end());

    size_t size = 0;
    for (auto _ : state) {
        const std::string subset = zorva::RebuildCFFSubset(cff, glyphs);
        if (subset.empty()) state.SkipWithError("no subset");
        size = subset.size();
        benchmark::DoNotOptimize(subset.data());
    }
    const Peer peer = RunPyftsubset(selection);
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["peer bytes"] = peer.bytes;
    state.counters["peer ms"] = peer.ms;
    state.counters["size/peer"] = peer.bytes > 0 ? static_cast<double>(size) / peer.bytes : 0;
}

void BM_JapaneseLine(benchmark::State& state) { Subset(state, true); }
void BM_TwoThousandGlyphs(benchmark::State& state) { Subset(state, false); }

BENCHMARK(BM_JapaneseLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoThousandGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
