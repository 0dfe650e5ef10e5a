// CID fonts over built-in CMaps whose host program has CFF outlines (Noto
// Sans CJK): embedded as a CID-keyed CFF subset, judged by qpdf, poppler,
// mupdf and the fontTools subsetter.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

const char kNotoFolder[] = "/usr/share/fonts/opentype/noto";
const char kNoto[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// 25 distinct characters: kanji, hiragana and katakana.
const char16_t kText[] = u"日本語文字表示確認東京大阪都名古屋横浜神戸福かなカナを";
const char kTextUtf8[] = "日本語文字表示確認東京大阪都名古屋横浜神戸福かなカナを";
constexpr int kGlyphs = 25;
constexpr double kSize = 20;

const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

struct Gray {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 255;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// A binary grey map as pdftoppm -gray and mutool draw -c gray write it.
bool ReadPgm(const std::string& path, Gray& g) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    if (magic != "P5" || maxval != 255 || g.width <= 0 || g.height <= 0) return false;
    in.get();
    g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
    return static_cast<size_t>(in.gcount()) == g.pixels.size();
}

// The page at 72 dpi by both renderers.
std::vector<std::pair<std::string, Gray>> Renders(const TempDir& dir, const std::string& pdf) {
    std::vector<std::pair<std::string, Gray>> out;
    RunTool({"pdftoppm", "-gray", "-r", "72", "-singlefile", pdf, dir.Path("poppler")});
    const auto mu =
        RunTool({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", dir.Path("mupdf.pgm"), pdf});
    EXPECT_EQ(mu.status, 0) << mu.output;
    // A build without colour management says so on every run.
    std::string said;
    for (const std::string& line : testsupport::SplitLines(mu.output))
        if (line.find("ICC support") == std::string::npos) said += line + "\n";
    EXPECT_EQ(said.find("warning"), std::string::npos) << said;
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
    for (const char* name : {"poppler", "mupdf"}) {
        Gray g;
        EXPECT_TRUE(ReadPgm(dir.Path(std::string(name) + ".pgm"), g)) << name;
        out.push_back({name, std::move(g)});
    }
    return out;
}

// The ink of each glyph cell: every glyph drawn, and no two alike, as a
// missing program's boxes or blanks would be.
void ExpectDistinctGlyphs(const Gray& g, bool vertical, double x0, double y0) {
    std::vector<std::vector<bool>> cells;
    const int cell = static_cast<int>(kSize);
    for (int i = 0; i < kGlyphs; ++i) {
        // Cell origin in pixels (72 dpi: one pixel per point), with a margin
        // across the line for where each reader puts the glyph's origin.
        const int left = vertical ? static_cast<int>(x0) - cell : static_cast<int>(x0) + i * cell;
        const int top = vertical ? g.height - static_cast<int>(y0) + i * cell
                                 : g.height - static_cast<int>(y0) - cell - cell / 2;
        const int w = vertical ? 2 * cell : cell, h = vertical ? cell : 2 * cell;
        std::vector<bool> ink;
        size_t dark = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                ink.push_back(g.At(x, y) < 128);
                dark += ink.back() ? 1 : 0;
            }
        EXPECT_GT(dark, 8u) << "glyph " << i;
        cells.push_back(std::move(ink));
    }
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]) << i << " and " << j;
}

// The pdffonts line of the one font, in blank-separated fields: a long
// subset name runs into the columns after it.
std::vector<std::string> FontFields(const std::string& pdf) {
    std::vector<std::string> lines = testsupport::SplitLines(RunTool({"pdffonts", pdf}).output);
    std::vector<std::string> fields;
    if (lines.size() != 3) return fields;
    std::istringstream in(lines[2]);
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// Length of the CFF table of an OpenType file as ttx lists it.
size_t CffTableLength(const std::string& otf) {
    std::istringstream in(RunTool({"ttx", "-l", otf}).output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string tag, sum;
        size_t length = 0;
        if (fields >> tag >> sum >> length && tag == "CFF") return length;
    }
    return 0;
}

struct Direction {
    const char* cmap;
    bool vertical;
    double x, y;
};

TEST(CidCffFonts, NotoSansCjkEmbedsAsCidKeyedCffSubset) {
    if (!fs::exists(kNoto)) GTEST_SKIP() << "missing " << kNoto;
    for (const Direction& d :
         {Direction{"UniJIS-UCS2-H", false, 40, 700}, Direction{"UniJIS-UCS2-V", true, 300, 800}}) {
        SCOPED_TRACE(d.cmap);
        TempDir dir;
        const std::string path = dir.Path("noto.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_EQ(pdfAddFontSearchPathA(pdf, kNotoFolder), 1);
        const int32_t cmap = pdfLoadCMap(pdf, d.cmap);
        ASSERT_GT(cmap, 0);
        ASSERT_GT(pdfSetCIDFontA(pdf, cmap, "NotoSansCJK-Regular", 0, 1, kSize), 0);
        ASSERT_TRUE(pdfWriteTextW(pdf, U16(kText), d.x, d.y));
        ASSERT_TRUE(pdfEndPage(pdf));
        ASSERT_TRUE(pdfCloseFile(pdf));
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        // name, type (three words), encoding, emb, sub, uni, object, generation.
        const std::vector<std::string> f = FontFields(path);
        ASSERT_EQ(f.size(), 10u);
        EXPECT_TRUE(testsupport::IsSubsetName(f[0])) << f[0];
        EXPECT_EQ(f[1] + " " + f[2] + " " + f[3], "CID Type 0C");
        EXPECT_EQ(f[5] + " " + f[6] + " " + f[7], "yes yes yes");
        EXPECT_EQ(testsupport::SqueezeBlanks(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output),
                  kTextUtf8);
        for (const auto& [renderer, gray] : Renders(dir, path)) {
            SCOPED_TRACE(renderer);
            ExpectDistinctGlyphs(gray, d.vertical, d.x, d.y);
        }

        // The program against what the fontTools subsetter keeps of the
        // same characters.
        const std::string program = dir.Path("program.cff");
        const auto shown =
            RunTool({"sh", "-c",
                     "mutool show -b '" + path +
                         "' pages/1/Resources/Font/F1/DescendantFonts/1/FontDescriptor/FontFile3 > '" +
                         program + "'"});
        ASSERT_EQ(shown.status, 0) << shown.output;
        const size_t ours = fs::file_size(program);
        std::string unicodes;
        for (const char16_t* c = kText; *c; ++c) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%sU+%04X", unicodes.empty() ? "" : ",",
                          static_cast<unsigned>(*c));
            unicodes += hex;
        }
        const auto sub = RunTool({"pyftsubset", kNoto, "--font-number=0", "--unicodes=" + unicodes,
                                  "--output-file=" + dir.Path("ref.otf")});
        ASSERT_EQ(sub.status, 0) << sub.output;
        const size_t theirs = CffTableLength(dir.Path("ref.otf"));
        ASSERT_GT(theirs, 0u);
        EXPECT_GT(ours, 100u);
        EXPECT_LE(ours, 2 * theirs) << "ours " << ours << ", pyftsubset " << theirs;
    }
}

}  // namespace
