// Japanese text in Noto Sans CJK (CFF outlines) through a CID font over
// UniJIS-UCS2-H: the save that subsets and embeds the program, for 25 and
// 2,000 distinct characters, beside the fontTools subsetter cutting the same
// characters from the same file. Counters give the embedded program's size
// and the subsetter's CFF table size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/cmap_predefined.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

const char kNoto[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char kNotoFolder[] = "/usr/share/fonts/opentype/noto";

// Distinct characters the CMap maps: hiragana and katakana first, then
// kanji in code order.
std::u16string Characters(size_t count) {
    zorva::TPredefCMap cmap;
    zorva::LoadPredefinedCMap("UniJIS-UCS2-H", cmap);
    std::u16string out;
    for (uint32_t lo : {0x3041u, 0x30A1u, 0x4E00u})
        for (uint32_t c = lo; c < 0xA000 && out.size() < count; ++c) {
            if ((lo == 0x3041 && c > 0x3093) || (lo == 0x30A1 && c > 0x30F6)) break;
            if (zorva::CMapCodeToCID(cmap, c) > 0) out += static_cast<char16_t>(c);
        }
    return out;
}

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string TempPath(const std::string& name) {
    return (fs::temp_directory_path() / ("zorva_bench_noto_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// The document with the characters in lines of 40 at 10 points.
bool SaveDocument(const std::u16string& text, const char* path, uint32_t& bytes) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path);
    pdfAppend(pdf);
    pdfAddFontSearchPathA(pdf, kNotoFolder);
    pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "UniJIS-UCS2-H"), "NotoSansCJK-Regular", 0, 1, 10);
    for (size_t at = 0, line = 0; at < text.size(); at += 40, ++line) {
        const std::u16string part = text.substr(at, 40);
        pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(part.c_str()), 50, 800 - 14.0 * line);
    }
    pdfEndPage(pdf);
    const bool ok = pdfCloseFile(pdf) && (path || pdfGetBuffer(pdf, &bytes));
    pdfDeletePDF(pdf);
    return ok;
}

void BM_NotoCidFontSave(benchmark::State& state) {
    if (!fs::exists(kNoto)) {
        state.SkipWithError("no Noto Sans CJK");
        return;
    }
    const std::u16string text = Characters(static_cast<size_t>(state.range(0)));
    uint32_t bytes = 0;
    for (auto _ : state)
        if (!SaveDocument(text, nullptr, bytes)) state.SkipWithError("save failed");
    // The embedded program, decoded, from a saved copy.
    const std::string pdf = TempPath("doc.pdf"), program = TempPath("program.cff");
    SaveDocument(text, pdf.c_str(), bytes);
    Run("mutool show -b '" + pdf +
        "' pages/1/Resources/Font/F1/DescendantFonts/1/FontDescriptor/FontFile3 > '" + program +
        "' 2>/dev/null");
    std::error_code ec;
    state.counters["characters"] = static_cast<double>(text.size());
    state.counters["program bytes"] = static_cast<double>(fs::file_size(program, ec));
    state.counters["file bytes"] = static_cast<double>(fs::file_size(pdf, ec));
    fs::remove(pdf, ec);
    fs::remove(program, ec);
}

void BM_PyftsubsetNoto(benchmark::State& state) {
    if (!fs::exists(kNoto)) {
        state.SkipWithError("no Noto Sans CJK");
        return;
    }
    const std::u16string text = Characters(static_cast<size_t>(state.range(0)));
    std::string unicodes;
    for (char16_t c : text) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%sU+%04X", unicodes.empty() ? "" : ",", static_cast<unsigned>(c));
        unicodes += hex;
    }
    const std::string out = TempPath("ref.otf");
    const std::string command = std::string("pyftsubset ") + kNoto +
                                " --font-number=0 --unicodes=" + unicodes + " --output-file=" + out;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("pyftsubset failed");
    // ttx -l lists tag, checksum, length, offset.
    std::istringstream listing(Run("ttx -l '" + out + "'"));
    double cff = 0;
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string tag, sum;
        double length = 0;
        if (fields >> tag >> sum >> length && tag == "CFF") cff = length;
    }
    std::error_code ec;
    state.counters["characters"] = static_cast<double>(text.size());
    state.counters["CFF bytes"] = cff;
    fs::remove(out, ec);
}

BENCHMARK(BM_NotoCidFontSave)->Arg(25)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PyftsubsetNoto)->Arg(25)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
