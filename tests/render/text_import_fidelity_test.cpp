// Text of import files drawn by pdfRenderPDFFileExA at 150 dpi: corpus
// files with embedded CID and simple fonts, a predefined CJK CMap over a
// font the file does not carry, a font shared by form XObjects, and
// generated pages: a Type 3 font, an Identity-H TrueType whose glyph
// numbers come from a /CIDToGIDMap stream, two fonts without programs
// (a subset-tagged Garamond-Bold and Georgia) and vertical CJK text the
// engine writes through Identity-V. Every page meets the fidelity rule
// against `mutool draw -N` and pdftoppm over its crop box, the readers'
// pictures turned back by the page's /Rotate; each prints its figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/render_pictures.h"
#include "render/text_ink.h"
#include "support/corpus.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kTimesMetrics[] = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
const char kTimesBoldMetrics[] = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf";
const char kNotoCjkFolder[] = "/usr/share/fonts/opentype/noto";
const char kNotoCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char kSample[] = "Hamburgefonstiv 0123";

using testsupport::UnderCi;

// What pdfinfo says of one page: its /Rotate and the size of its crop box
// in points, unturned.
struct PageInfo {
    int rotate = 0;
    double cropW = 0, cropH = 0;
};

std::vector<PageInfo> PagesOf(const std::string& path) {
    int pages = 0;
    for (const std::string& line : testsupport::SplitLines(testsupport::RunTool({"pdfinfo", path}).output))
        if (line.rfind("Pages:", 0) == 0) pages = std::atoi(line.c_str() + 6);
    std::vector<PageInfo> info(size_t(std::max(pages, 0)));
    if (pages == 0) return info;
    const testsupport::ToolResult boxes =
        testsupport::RunTool({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(pages), path});
    for (const std::string& line : testsupport::SplitLines(boxes.output)) {
        std::istringstream in(line);
        std::string word, what;
        int page = 0;
        if (!(in >> word >> page >> what) || word != "Page" || page < 1 || page > pages) continue;
        PageInfo& p = info[size_t(page - 1)];
        if (what == "rot:") {
            in >> p.rotate;
        } else if (what == "CropBox:") {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            in >> x0 >> y0 >> x1 >> y1;
            p.cropW = x1 - x0;
            p.cropH = y1 - y0;
        }
    }
    return info;
}

// A one-page file of w x h points: object 4 is its content, and the
// objects given follow from number 5 on, the first of them its font /F1.
std::string OnePage(int w, int h, const std::vector<std::string>& objects, const std::string& content) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
            "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        testsupport::StreamObj("", content),
    };
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return testsupport::BuildPdf(bodies);
}

// Three glyphs drawn as paths: a square and a triangle that take the text
// colour (d1), and a red diamond that brings its own (d0).
std::string Type3Page() {
    const std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0]"
        " /CharProcs << /square 6 0 R /triangle 7 0 R /diamond 8 0 R >>"
        " /Encoding << /Type /Encoding /Differences [97 /square /triangle /diamond] >>"
        " /FirstChar 97 /LastChar 99 /Widths [800 850 900] /Resources << >> >>",
        testsupport::StreamObj("", "800 0 0 0 700 700 d1\n0 0 700 700 re f\n"),
        testsupport::StreamObj("", "850 0 0 0 800 700 d1\n0 0 m 800 0 l 400 700 l f\n"),
        testsupport::StreamObj("", "900 0 d0\n0.8 0 0 rg\n400 0 m 800 400 l 400 800 l 0 400 l f\n"),
    };
    return OnePage(360, 180, objects,
                   "BT /F1 36 Tf 20 110 Td (abcacb) Tj /F1 12 Tf 0 -50 Td (abcabcabccba) Tj "
                   "0 0 1 rg /F1 9 Tf 0 -30 Td (cbacbacba) Tj ET\n");
}

// Widths of characters 32..126 in 1000 units of a host program.
const char kWidthsScript[] =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "f = TTFont(sys.argv[1])\n"
    "cmap, scale = f.getBestCmap(), 1000.0 / f['head'].unitsPerEm\n"
    "print(' '.join(str(round(f['hmtx'][cmap[c]][0] * scale)) for c in range(32, 127)))\n";

// A simple TrueType font by name only, as files that leave a font out
// still carry it: widths and a descriptor. The widths are those of a
// Times-metric serif, so that each reader's serif substitute fits them
// without stretching or gaps.
std::string NamedFontPage(const std::string& baseFont, int flags, int weight, const std::string& widthsFrom) {
    const std::string widths = testsupport::RunPython(kWidthsScript, {widthsFrom});
    const std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont +
            " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths [" + widths +
            "] /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " + std::to_string(flags) +
            " /FontWeight " + std::to_string(weight) +
            " /FontBBox [-200 -250 1200 950] /ItalicAngle 0 /Ascent 900 /Descent -220 /CapHeight 690 "
            "/StemV " +
            std::to_string(weight >= 700 ? 140 : 80) + " >>",
    };
    return OnePage(432, 180, objects,
                   "BT /F1 30 Tf 16 120 Td (" + std::string(kSample) + ") Tj /F1 12 Tf 0 -50 Td (" +
                       baseFont + ": The quick brown fox jumps over the lazy dog.) Tj ET\n");
}

// DejaVu Sans cut to the sample's characters with its glyph order reversed
// after .notdef; for each character its code, its new glyph number and its
// width in 1000 units.
const char kSubsetScript[] =
    "import logging, sys\n"
    "from fontTools.ttLib import TTFont\n"
    "from fontTools import subset\n"
    "logging.disable(logging.WARNING)  # notes on dropped tables would mix with the rows\n"
    "text, source, out = sys.argv[1], sys.argv[2], sys.argv[3]\n"
    "font = TTFont(source)\n"
    "options = subset.Options()\n"
    "options.notdef_outline = True\n"
    "options.name_IDs = []\n"
    "options.layout_features = []\n"
    "options.hinting = False\n"
    "s = subset.Subsetter(options)\n"
    "s.populate(text=text)\n"
    "s.subset(font)\n"
    "order = font.getGlyphOrder()\n"
    "for tag in font.keys():\n"
    "    font[tag]\n"
    "font.setGlyphOrder(order[:1] + order[:0:-1])\n"
    "font['post'].formatType = 3.0\n"
    "font.save(out)\n"
    "check = TTFont(out)\n"
    "cmap, scale = check.getBestCmap(), 1000.0 / check['head'].unitsPerEm\n"
    "for ch in sorted(set(text)):\n"
    "    g = cmap[ord(ch)]\n"
    "    print(ord(ch), check.getGlyphID(g), round(check['hmtx'][g][0] * scale))\n";

// CIDs are the characters' Unicode values; only the map leads them to the
// reordered glyphs (Identity would draw other letters).
std::string CidToGidPage(const std::string& program) {
    std::istringstream rows(testsupport::RunPython(kSubsetScript, {kSample, kDejaVu, program}));
    std::map<int, int> gids;
    std::string w;
    int cid = 0, gid = 0, width = 0;
    while (rows >> cid >> gid >> width) {
        gids[cid] = gid;
        w += std::to_string(cid) + " [" + std::to_string(width) + "] ";
    }
    EXPECT_EQ(gids.size(), 20u);
    if (gids.empty()) return {};
    std::string map(size_t(gids.rbegin()->first + 1) * 2, '\0');
    for (const auto& [c, g] : gids) {
        map[size_t(c) * 2] = char(g >> 8);
        map[size_t(c) * 2 + 1] = char(g & 0xFF);
    }
    std::string hex;
    char unit[8];
    for (const char* p = kSample; *p; ++p) {
        std::snprintf(unit, sizeof unit, "%04X", unsigned(uint8_t(*p)));
        hex += unit;
    }
    const std::string font = testsupport::ReadFile(program);
    const std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+DejaVuSans /Encoding /Identity-H"
        " /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /QWERTY+DejaVuSans"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor 7 0 R /DW 600 /W [" +
            w + "] /CIDToGIDMap 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /QWERTY+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232]"
        " /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 9 0 R >>",
        testsupport::StreamObj("", map),
        testsupport::StreamObj("/Length1 " + std::to_string(font.size()), font),
    };
    return OnePage(432, 180, objects,
                   "BT /F1 30 Tf 16 120 Td <" + hex + "> Tj /F1 12 Tf 0 -50 Td <" + hex + "> Tj ET\n");
}

// Vertical Japanese the engine writes itself: the host CJK collection
// through Identity-V, two columns at two sizes.
bool WriteVerticalPage(const std::string& path) {
    static const uint16_t text[] = {0x7E26, 0x66F8, 0x304D, 0x306E, 0x65E5, 0x672C, 0x8A9E, 0x3002, 0};
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) == -1 && pdfSetPageWidth(pdf, 240) == -1 &&
              pdfSetPageHeight(pdf, 360) == -1 && pdfAppend(pdf) == -1 &&
              pdfAddFontSearchPathA(pdf, kNotoCjkFolder) > 0;
    const int32_t cmap = ok ? pdfLoadCMap(pdf, "Identity-V") : -1;
    ok = ok && cmap >= 0 && pdfSetCIDFontA(pdf, cmap, "NotoSansCJK-Regular", 0, 1, 28) >= 1 &&
         pdfWriteTextW(pdf, text, 170, 340) == -1 && pdfChangeFontSize(pdf, 14) == -1 &&
         pdfWriteTextW(pdf, text, 80, 340) == -1 && pdfEndPage(pdf) == -1 && pdfCloseFile(pdf) == -1;
    EXPECT_TRUE(ok) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return ok;
}

struct Row {
    std::string name, path;
};

// pdfRenderPDFFileExA writes page 1 to the path given, page n to
// <stem>_<n>.bmp beside it.
std::string BmpOfPage(const std::string& bmp, int page) {
    if (page == 1) return bmp;
    return bmp.substr(0, bmp.size() - 4) + "_" + std::to_string(page) + ".bmp";
}

TEST(TextImportFidelity, ImportedFontsMeetTheRule) {
    std::vector<std::string> missing;
    for (const char* need : {"/usr/bin/mutool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo", kDejaVu,
                             kTimesMetrics, kTimesBoldMetrics, kNotoCjk})
        if (!std::filesystem::exists(need)) missing.push_back(need);
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import fontTools.subset"}).status != 0)
        missing.push_back("fontTools for /usr/bin/python3");
    if (!missing.empty()) {
        if (UnderCi()) FAIL() << "missing under CI: " << missing.front();
        GTEST_SKIP() << "missing: " << missing.front();
    }

    testsupport::TempDir dir;
    std::vector<Row> rows;
    const std::string corpus = testsupport::CorpusDir();
    testsupport::CorpusRows corpusRows;
    if (corpusRows.Has({})) {
        for (const char* file : {"podofo/TextExtraction1.pdf", "podofo/TextExtractionAllRotations.pdf",
                                 "podofo/TextExtractionPredefinedCmap.pdf", "podofo/TestEmbedFont.pdf"})
            rows.push_back({file, corpus + "/" + file});
        // Each page holds an image beside the text of its forms.
        rows.push_back({"qpdf/shared-font-xobject.pdf", corpus + "/qpdf/shared-font-xobject.pdf"});
    }
    // Flags: 2 serif, 32 nonsymbolic, 262144 force bold.
    const struct {
        const char* name;
        std::string bytes;
    } generated[] = {
        {"type3", Type3Page()},
        {"identity-h-cidtogidmap", CidToGidPage(dir.Path("subset.ttf"))},
        {"garamond-bold-not-embedded", NamedFontPage("ABCDEF+Garamond-Bold", 262178, 700, kTimesBoldMetrics)},
        {"georgia-not-embedded", NamedFontPage("Georgia", 34, 400, kTimesMetrics)},
    };
    for (const auto& g : generated) {
        ASSERT_FALSE(g.bytes.empty()) << g.name;
        const std::string path = dir.Path(std::string(g.name) + ".pdf");
        testsupport::WriteFile(path, g.bytes);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << g.name << ": " << report;
        rows.push_back({g.name, path});
    }
    const std::string vertical = dir.Path("identity-v-written.pdf");
    if (WriteVerticalPage(vertical)) rows.push_back({"identity-v-written", vertical});

    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name);
        const std::vector<PageInfo> pages = PagesOf(row.path);
        ASSERT_FALSE(pages.empty()) << "pdfinfo reads no page of " << row.path;
        const std::string bmp = dir.Path("row" + std::to_string(r) + ".bmp");
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(row.path, bmp, kDpi));
        for (size_t i = 0; i < pages.size(); ++i) {
            const int page = int(i) + 1;
            SCOPED_TRACE("page " + std::to_string(page));
            Picture ours, mutool, poppler;
            ASSERT_TRUE(renderpictures::ReadBmp24(BmpOfPage(bmp, page), ours));
            ASSERT_TRUE(testsupport::RenderPageMutool(row.path, page, kDpi, mutool));
            ASSERT_TRUE(testsupport::RenderPagePoppler(row.path, page, kDpi, poppler));
            // Our picture is of the unturned crop box; the readers turn the page.
            EXPECT_NEAR(ours.width, pages[i].cropW * kDpi / 72, 1.0);
            EXPECT_NEAR(ours.height, pages[i].cropH * kDpi / 72, 1.0);
            mutool = testsupport::QuarterTurn(mutool, -pages[i].rotate / 90);
            poppler = testsupport::QuarterTurn(poppler, -pages[i].rotate / 90);
            renderpictures::CutToCommonArea(mutool, poppler);
            renderpictures::CutToCommonArea(ours, mutool);
            renderpictures::CutToCommonArea(mutool, poppler);

            const double peers = testsupport::Psnr(mutool, poppler), psnr = testsupport::Psnr(ours, mutool);
            const std::string label = row.name + (pages.size() > 1 ? " p" + std::to_string(page) : "");
            std::printf("[ figures  ] %-44s ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                        label.c_str(), psnr, peers);
            ::testing::Test::RecordProperty(label + " ours_mutool", std::to_string(psnr));
            ::testing::Test::RecordProperty(label + " mutool_pdftoppm", std::to_string(peers));
            std::string why;
            EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
            // Small text on a large page moves PSNR little: a page left
            // without its text could pass the rule, so its ink is counted too.
            const size_t ink = textink::InkCount(ours), want = textink::InkCount(mutool);
            EXPECT_GT(want, 0u) << "mutool drew no ink";
            EXPECT_TRUE(ink * 2 >= want && ink <= want * 2)
                << "ink pixels: ours " << ink << ", mutool " << want << " (within a factor of 2)";
        }
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

}  // namespace
