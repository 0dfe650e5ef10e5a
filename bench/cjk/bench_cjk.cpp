// CJK text: 200 A4 pages with a line of Japanese per page in a CID font
// over UniJIS-UCS2-H (its program subset and embedded at save), and one
// parse of the largest built-in CMap.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fonts/cmap_predefined.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

const char16_t kLine[] = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3001\u30DA\u30FC\u30B8 ";

// The CID font's family resolves through the system font folder, which
// points at the host's Japanese Gothic face under the name it expects.
class JapaneseFontFolder {
public:
    JapaneseFontFolder() {
        const char* target = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
        dir_ = fs::temp_directory_path() / ("zorva_bench_cjk_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(dir_ / "Fonts", ec);
        fs::create_symlink(target, dir_ / "Fonts" / "msgothic.ttf", ec);
        setenv("WINDIR", dir_.c_str(), 1);
        found_ = fs::exists(target);
    }
    ~JapaneseFontFolder() {
        unsetenv("WINDIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool found() const { return found_; }

private:
    fs::path dir_;
    bool found_ = false;
};

void BM_CidFontLinePages(benchmark::State& state) {
    JapaneseFontFolder folder;
    if (!folder.found()) state.SkipWithError("no Japanese font (ipag.ttf)");
    const int pages = static_cast<int>(state.range(0));
    uint32_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, nullptr);
        // One font for the whole document: every selection makes a new one.
        const int32_t font = pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "UniJIS-UCS2-H"), "MSGothic", 0, 1, 12);
        for (int p = 1; p <= pages; ++p) {
            pdfSetPageWidth(pdf, 595);
            pdfSetPageHeight(pdf, 842);
            pdfAppend(pdf);
            pdfChangeFont(pdf, font);
            std::u16string text = kLine;
            for (char c : std::to_string(p)) text += static_cast<char16_t>(c);
            pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(text.c_str()), 50, 800);
            pdfEndPage(pdf);
        }
        if (!pdfCloseFile(pdf) || !pdfGetBuffer(pdf, &bytes)) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CidFontLinePages)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadUniCnsUcs2H(benchmark::State& state) {
    for (auto _ : state) {
        zorva::TPredefCMap map;
        benchmark::DoNotOptimize(zorva::LoadPredefinedCMap("UniCNS-UCS2-H", map));
    }
}

BENCHMARK(BM_LoadUniCnsUcs2H)->Unit(benchmark::kMillisecond);

}  // namespace
