// Documents with text in OpenType fonts with CFF outlines, judged by qpdf,
// poppler, mupdf and fontTools: the embedded CFF subsets hold exactly the
// glyphs used, each drawing the source's outline.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"
#include "fonts/tt_font.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::FontRow;
using testsupport::IsSubsetName;
using testsupport::PdfFonts;
using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Writes text through the engine into PDF files and lets outside tools judge them: structure, font
// list, extracted text and rendered pixels. The embedded CFF files are then pulled out of the PDF
// and handed to a Python script together with the source font and the text shown in it. The first
// test does this for installed fonts loaded in different ways and is skipped if one is missing;
// the second generates a CID-keyed font whose CIDs are not its glyph ids, and also asks the parser
// and subsetters about it directly.
const char kCantarell[] = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char kNimbusRoman[] = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
const std::string kCheckScript = std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/cff_subset_check.py";
const std::string kFixtureScript = std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/make_cid_fixture.py";

// The engine gets no length, so it needs the terminating zero that c_str() supplies. The pointer
// lives only as long as the string: a temporary passed in a call lasts until that call returns.
const uint16_t* U16(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// pdftotext ends a page with a form feed, which would otherwise count as a line of its own. Blank
// lines are dropped, so only the text and its order are compared.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Dark pixels in the band of a text line at baseline y (points, 72 dpi).
bool InkNear(const std::vector<testsupport::Rgb>& pixels, int width, int height, double y) {
    const int top = std::max(0, height - static_cast<int>(y) - 14),
              bottom = std::min(height, height - static_cast<int>(y) + 3);
    for (int row = top; row < bottom; ++row)
        for (int x = 0; x < width; ++x) {
            const auto& p =
                pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (p.r < 100 && p.g < 100 && p.b < 100) return true;
        }
    return false;
}

// The font files mutool extracts, with the font name fontTools reads.
std::vector<std::pair<std::string, std::string>> ExtractedCff(const TempDir& dir, const std::string& pdf) {
    const std::string out = dir.Path("extract");
    fs::create_directories(out);
    // mutool extract writes into the current directory, hence the cd.
    RunTool({"sh", "-c", "cd '" + out + "' && mutool extract '" + pdf + "'"});
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(out)) {
        if (e.path().extension() != ".cid" && e.path().extension() != ".cff") continue;
        const auto name =
            RunTool({"/usr/bin/python3", "-c",
                     "import io,sys\nfrom fontTools.cffLib import CFFFontSet\nc=CFFFontSet()\n"
                     "c.decompile(io.BytesIO(open(sys.argv[1],'rb').read()),None)\nprint(c.fontNames[0])",
                     e.path().string()});
        // This name is later compared with Line::psName as it is, so the name inside the CFF has
        // to equal the source's, without a subset prefix.
        files.push_back({Trimmed(name.output.substr(0, name.output.find('\n'))), e.path().string()});
    }
    return files;
}

struct Line {
    const char* font;  // source file
    std::string psName;
    std::u16string text;
    std::string utf8;
};

TEST(CffDocument, ThreeOpenTypeCffFontsEmbedAsSubsetsThatReadersUse) {
    for (const char* f : {kCantarell, kNotoCJK, kNimbusRoman})
        if (!fs::exists(f)) GTEST_SKIP() << "missing " << f;
    TempDir dir;
    // Cantarell is found by family name in a search folder, the others are
    // loaded from their files, in both string forms.
    fs::create_directories(dir.Path("fonts"));
    fs::copy_file(kCantarell, dir.Path("fonts/cantarell.otf"));
    // The CJK font appears twice, so two separately loaded lines have to share one embedded
    // subset. The last string is split before "ber" because a hex escape takes in every hex digit
    // that follows, and b is one.
    const std::vector<Line> lines = {
        {kCantarell, "Cantarell-Regular", u"Cantarell: quick brown fox, 0123",
         "Cantarell: quick brown fox, 0123"},
        {kNotoCJK, "NotoSansCJKjp-Regular",
         u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3092\u8868\u793A",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"
         "\xE3\x82"
         "\x92\xE8\xA1\xA8\xE7\xA4\xBA"},
        {kNotoCJK, "NotoSansCJKjp-Regular", u"Latin in Noto Sans CJK", "Latin in Noto Sans CJK"},
        {kNimbusRoman, "NimbusRoman-Regular", u"Nimbus Roman OpenType: Caf\u00E9 \u00FCber",
         "Nimbus Roman OpenType: Caf\xC3\xA9 \xC3\xBC"
         "ber"},
    };
    const std::string path = dir.Path("cff.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfAddFontSearchPathA(pdf, dir.Path("fonts").c_str()), 1);
    double y = 700;
    std::vector<double> baselines;
    for (const Line& line : lines) {
        // Compares addresses, not text. That works because the table above holds pointers to these
        // same constants; a path spelled out again there could fall through to the last branch.
        if (line.font == kCantarell)
            ASSERT_GT(pdfSetFontA(pdf, "Cantarell", 0, 1, 16), 0);
        else if (line.font == kNotoCJK)
            ASSERT_GT(pdfLoadFontExW(pdf, U16(u"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"), 16),
                      0);
        else
            ASSERT_GT(pdfLoadFontExA(pdf, line.font, 16), 0);
        ASSERT_TRUE(pdfWriteTextW(pdf, U16(line.text), 50, y));
        baselines.push_back(y);
        y -= 40;
    }
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<FontRow> rows = PdfFonts(path);
    // Four lines but three fonts: a second Noto subset would show up here as a fourth row.
    ASSERT_EQ(rows.size(), 3u);
    for (const FontRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(IsSubsetName(row.name));
        EXPECT_EQ(row.type, "CID Type 0C");
        EXPECT_EQ(row.flags, "yes yes yes");
    }
    std::vector<std::string> expected;
    for (const Line& line : lines) expected.push_back(line.utf8);
    EXPECT_EQ(Lines(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output), expected);
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    for (double base : baselines) EXPECT_TRUE(InkNear(pixels, w, h, base)) << "line at " << base;
    const auto mu = RunTool({"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", path});
    EXPECT_EQ(mu.status, 0) << mu.output;
    EXPECT_EQ(mu.output.find("error"), std::string::npos) << mu.output;

    // Each subset against its source: the text of every line in that font.
    const auto files = ExtractedCff(dir, path);
    ASSERT_EQ(files.size(), 3u);
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        std::string text;
        // Stays null if the extracted name belongs to no line, which the assertion after the loop
        // catches. For the CJK font the text of both lines is joined, as one subset has to serve
        // both.
        const char* source = nullptr;
        for (const Line& line : lines)
            if (line.psName == name) {
                text += line.utf8;
                source = line.font;
            }
        ASSERT_NE(source, nullptr);
        const auto check = RunTool({"/usr/bin/python3", kCheckScript, file, source, text});
        EXPECT_EQ(check.status, 0) << check.output;
        // rfind with position 0 can match only at the start, so the output has to begin with "OK
        // ".
        EXPECT_EQ(check.output.rfind("OK ", 0), 0u) << check.output;
        if (std::string(source) == kNotoCJK) std::printf("Noto Sans CJK subset: %s", check.output.c_str());
    }
}

// CIDs that differ from glyph ids: text shows glyph ids as CIDs, so the
// subset must map each shown id to its glyph, and the subsetter that keeps
// the source's charset must stand aside.
TEST(CffDocument, CidKeyedFontWhoseCidsDifferFromGlyphIdsDrawsTheShownGlyphs) {
    TempDir dir;
    const std::string font = dir.Path("cidfixture.otf");
    const auto made = RunTool({"/usr/bin/python3", kFixtureScript, font});
    ASSERT_EQ(made.status, 0) << made.output;

    const std::string program = testsupport::ReadFile(font);
    ZorvaTTFont sfnt;
    ASSERT_TRUE(LoadTTFontFromMemory(program, sfnt));
    const std::string_view cff = std::string_view(program).substr(sfnt.cffOffset, sfnt.cffLength);
    CFFReadFont parsed;
    ASSERT_TRUE(CFFParseCIDFont(cff, parsed));
    // CID 100 is glyph 1, while no glyph has CID 1. Code that took a CID for a glyph id would fail
    // both checks.
    EXPECT_EQ(CFFGIDForCID(parsed, 100), 1);
    EXPECT_EQ(CFFGIDForCID(parsed, 1), -1);
    // An empty result is how a subsetter declines. Here the one that keeps the charset declines,
    // and the one that renumbers delivers.
    EXPECT_TRUE(SubsetCFFCID(cff, {1, 2}).empty());
    EXPECT_FALSE(CompactCFFCID(cff, {1, 2}).empty()) << "every glyph kept, CIDs renumbered";

    const std::string path = dir.Path("cid.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GT(pdfLoadFontExA(pdf, font.c_str(), 200), 0);
    ASSERT_TRUE(pdfWriteTextW(pdf, U16(u"A"), 100, 300));
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto files = ExtractedCff(dir, path);
    ASSERT_EQ(files.size(), 1u);
    const auto check = RunTool({"/usr/bin/python3", kCheckScript, files[0].second, font, "A"});
    EXPECT_EQ(check.status, 0) << check.output;
    // The box of "A" fills x 100..300, y 300..440 at 200 points.
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    // Column 200 and 370 points above the page's bottom are the middle of that box.
    const auto& inside = pixels[static_cast<size_t>(h - 370) * static_cast<size_t>(w) + 200];
    EXPECT_LT(inside.r, 100) << "poppler drew another glyph";
    const auto mu =
        RunTool({"mutool", "draw", "-q", "-r", "72", "-F", "pgm", "-o", dir.Path("mu.pgm"), path});
    ASSERT_EQ(mu.status, 0) << mu.output;
    const std::string pgm = testsupport::ReadFile(dir.Path("mu.pgm"));
    // The raster is the last w * h bytes of the file, so the header's length follows without
    // parsing it. This takes mupdf's image to have the size of poppler's, from which w and h come.
    const size_t header = pgm.size() - static_cast<size_t>(w) * static_cast<size_t>(h);
    // Without the cast a signed char would turn white, 255, into -1, and a blank page would pass
    // as dark.
    EXPECT_LT(static_cast<uint8_t>(pgm[header + static_cast<size_t>(h - 370) * static_cast<size_t>(w) + 200]),
              100)
        << "mupdf drew another glyph";
}

}  // namespace
