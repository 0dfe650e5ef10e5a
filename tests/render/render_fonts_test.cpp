// Render font records of the document's own fonts: Type 1 programs as
// outlines by code (advances as the program's AFM metrics give them),
// TrueType and CFF programs as their bytes with the family of their name
// table, every other font as a name and family only.

#include "render/assembly/render_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
namespace fs = std::filesystem;

const std::string kPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
const std::string kAfm = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";
const std::string kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kOtf = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

// Code -> advance of every encoded glyph of an AFM file ("C 65 ; WX 667 ;").
std::map<int, int> AfmWidths(const std::string& path) {
    std::map<int, int> widths;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string c, semi, wx;
        int code = -1, width = 0;
        if (words >> c >> code >> semi >> wx >> width && c == "C" && wx == "WX" && code >= 0 && code < 256)
            widths[code] = width;
    }
    return widths;
}

class RenderFonts : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    std::vector<RFont> Fill() {
        RenderBundle bundle;
        FillRenderFontsH(Doc(), bundle);
        return bundle.Fonts;
    }
    FontTables& Tables() { return Doc().Part<DocFonts>().tables; }
};

TEST_F(RenderFonts, EachKindOfDocumentFontGivesItsRecord) {
    for (const std::string& f : {kPfb, kAfm, kTtf, kOtf})
        if (!fs::exists(f)) GTEST_SKIP() << "missing " << f;
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica-Bold", 0, 0, 12), 0);
    ASSERT_GT(pdfLoadFontExA(pdf, kPfb.c_str(), 12), 0);
    ASSERT_GT(pdfLoadFontExA(pdf, kTtf.c_str(), 12), 0);
    ASSERT_GT(pdfLoadFontExA(pdf, kOtf.c_str(), 12), 0);
    // A CID font without a host program: a name and family, no CMap.
    ASSERT_GT(pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "UniJIS-UCS2-H"), "MSGothic", 0, 0, 12), 0);
    const std::vector<RFont> fonts = Fill();
    const FontTables& t = Tables();
    ASSERT_EQ(fonts.size(), t.fonts.size());

    // Family from fc-scan (name ID 1); program bytes are the file's.
    const struct {
        const char* what;
        bool outlines, program;
        std::string family, bytesFrom;
    } cases[] = {
        {"standard", false, false, "Helvetica-Bold", ""},
        {"type1", true, false, t.fonts[1].name, ""},
        {"truetype", false, true, "DejaVu Sans", kTtf},
        {"cff", false, true, "C059", kOtf},
        {"cid", false, false, t.fonts[4].name, ""},
    };
    ASSERT_TRUE(t.fonts[4].isCID);
    ASSERT_EQ(t.fonts[1].name.find("NimbusSans"), 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const RFont& f = fonts[i];
        EXPECT_EQ(f.Name, t.fonts[i].alias);
        EXPECT_EQ(f.Name.rfind('F', 0), 0u);
        EXPECT_EQ(f.Family, c.family);
        EXPECT_EQ(f.HasOutlines, c.outlines);
        EXPECT_EQ(f.HasProgram, c.program);
        EXPECT_EQ(f.UnitsPerEm, 1000);
        EXPECT_EQ(f.FirstChar, 0);
        EXPECT_TRUE(f.Widths.empty());
        EXPECT_FALSE(f.SingleByte || f.IsType3 || f.Bold || f.Italic || f.HasCMap || f.HostCIDFont);
        EXPECT_EQ(f.FontMatrix, (RMatrix{0.001, 0, 0, 0.001, 0, 0}));
        if (c.program) {
            ASSERT_FALSE(f.Program.Empty());
            EXPECT_EQ(*f.Program.Bytes, testsupport::ReadFile(c.bytesFrom));
            EXPECT_EQ(f.Program.Hash, MakeFontProgram(testsupport::ReadFile(c.bytesFrom)).Hash);
        } else {
            EXPECT_TRUE(f.Program.Empty());
        }
        if (!c.outlines) {
            EXPECT_TRUE(f.Glyphs.empty());
            EXPECT_TRUE(f.Advances.empty());
        }
    }

    // Type 1: 256 codes; an encoded glyph has the AFM's advance, a code the
    // encoding leaves empty has no outline and advance 0.
    const RFont& t1 = fonts[1];
    ASSERT_EQ(t1.Glyphs.size(), 256u);
    ASSERT_EQ(t1.Advances.size(), 256u);
    const std::map<int, int> afm = AfmWidths(kAfm);
    ASSERT_GT(afm.size(), 100u);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto it = afm.find(code);
        EXPECT_EQ(t1.Advances[static_cast<size_t>(code)], it == afm.end() ? 0 : it->second);
        if (it == afm.end()) {
            EXPECT_TRUE(t1.Glyphs[static_cast<size_t>(code)].empty());
        }
    }
    EXPECT_TRUE(t1.Glyphs[32].empty());  // space draws nothing
    // 'A' (B 17 0 653 729): every point inside the AFM box, within flattening.
    ASSERT_FALSE(t1.Glyphs[65].empty());
    for (const auto& contour : t1.Glyphs[65])
        for (const RGlyphPt& p : contour) {
            EXPECT_GE(p.x, 17 - 1);
            EXPECT_LE(p.x, 653 + 1);
            EXPECT_GE(p.y, -1);
            EXPECT_LE(p.y, 729 + 1);
        }
}

TEST_F(RenderFonts, NoFontsGiveNoRecordsAndEarlierRecordsStay) {
    RenderBundle bundle;
    RFont earlier;
    earlier.Name = "Other";
    bundle.Fonts.push_back(earlier);
    FillRenderFontsH(Doc(), bundle);
    ASSERT_EQ(bundle.Fonts.size(), 1u);
    EXPECT_EQ(bundle.Fonts[0].Name, "Other");

    ASSERT_GT(pdfSetFontA(pdf, "Courier", 0, 0, 12), 0);
    FillRenderFontsH(Doc(), bundle);
    ASSERT_EQ(bundle.Fonts.size(), 2u);
    EXPECT_EQ(bundle.Fonts[0].Name, "Other");
    EXPECT_EQ(bundle.Fonts[1].Family, "Courier");
}

// Indexes the tables do not hold, and a TrueType entry without bytes, fall
// through to a name-and-family record; a valid Type 1 index wins over a
// valid TrueType one.
TEST_F(RenderFonts, HostileEntriesFallThroughToNameAndFamily) {
    if (!fs::exists(kPfb) || !fs::exists(kTtf)) GTEST_SKIP() << "missing test fonts";
    ASSERT_GT(pdfLoadFontExA(pdf, kPfb.c_str(), 12), 0);
    ASSERT_GT(pdfLoadFontExA(pdf, kTtf.c_str(), 12), 0);
    FontTables& t = Tables();
    ASSERT_EQ(t.type1Fonts.size(), 1u);
    ASSERT_EQ(t.ttFonts.size(), 1u);
    t.ttFonts.emplace_back();  // a program without bytes
    t.ttFonts.back().familyName = u"Empty";
    const struct {
        const char* what;
        bool trueType;
        int32_t tt, t1;
        bool outlines, program;
    } cases[] = {
        {"type1 below range", false, -1, -5, false, false},
        {"type1 past end", false, -1, 1, false, false},
        {"type1 huge", false, -1, INT32_MAX, false, false},
        {"tt below range", true, INT32_MIN, -1, false, false},
        {"tt past end", true, 2, -1, false, false},
        {"tt empty bytes", true, 1, -1, false, false},
        {"tt index without flag", false, 0, -1, false, false},
        {"both valid", true, 0, 0, true, false},
        {"tt valid", true, 0, -1, false, true},
    };
    FontEntry base;
    base.name = "Some-Name";
    t.fonts.clear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        FontEntry e = base;
        e.alias = "F" + std::to_string(i + 1);
        e.isTrueType = cases[i].trueType;
        e.ttIndex = cases[i].tt;
        e.type1Index = cases[i].t1;
        t.fonts.push_back(e);
    }
    const std::vector<RFont> fonts = Fill();
    ASSERT_EQ(fonts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fonts[i].Name, "F" + std::to_string(i + 1));
        EXPECT_EQ(fonts[i].HasOutlines, c.outlines);
        EXPECT_EQ(fonts[i].HasProgram, c.program);
        EXPECT_EQ(fonts[i].Family, c.program ? "DejaVu Sans" : "Some-Name");
        EXPECT_EQ(fonts[i].Glyphs.size(), c.outlines ? 256u : 0u);
        EXPECT_EQ(fonts[i].Program.Empty(), !c.program);
    }
}

}  // namespace
