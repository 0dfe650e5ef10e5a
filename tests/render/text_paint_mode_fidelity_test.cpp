// Text painted as its render mode and colour say: glyphs filled or stroked
// with a shading or tiling pattern show the pattern, stroked glyphs follow
// their outlines whatever the font, and the modes 4 to 7 add the glyphs to
// the clip from ET on (7 without painting them). Rows run
// with an outline font (embedded Type 1) and a font drawn as bitmaps
// (embedded TrueType); each page is rendered at 150 dpi and held to the
// fidelity rule against `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fonts/type1_program.h"
#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;
using testsupport::StreamObj;

constexpr int kDpi = 150;
// 450 x 150 pixels at kDpi: whole pixels, so page and device grids agree.
const char kType1[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char kTrueType[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Three glyphs placed one by one, so no font's widths matter.
const char* const kGlyphs = "/F 50 Tf 10 18 Td (H) Tj 45 0 Td (O) Tj 45 0 Td (W) Tj";

struct ModeCase {
    const char* label;
    const char* before;  // the colours, line width and mode before the text
    const char* after;   // painted after ET
};

// Text stroked with a pattern is left out: the two readers disagree there.
const ModeCase kCases[] = {
    {"fill with shading pattern", "/Pattern cs /P1 scn 0 Tr", ""},
    {"fill with tiling pattern", "/Pattern cs /P2 scn 0 Tr", ""},
    {"clip only", "7 Tr", "/Pattern cs /P1 scn 0 0 216 72 re f"},
    {"fill and clip", "1 0 0 rg 4 Tr", "0 0 1 rg 0 0 200 40 re f"},
    {"stroke and clip", "2 w 0 0 1 RG 5 Tr", "0 0.6 0 rg 0 30 200 50 re f"},
    {"fill, stroke and clip", "2 w 1 1 0 rg 0 0 1 RG 6 Tr", "1 0 0 rg 0 0 200 35 re f"},
    {"stroke", "1.5 w 0 0 1 RG 1 Tr", ""},
    {"fill and stroke", "1.2 w 1 0 0 rg 0 0 0.5 RG 2 Tr", ""},
};

const char* const kPatterns =
    "/P1 << /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 "
    "0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.7 0] /C1 [0.2 0 0.8] /N 1 >> >> >> "
    "/P2 7 0 R";

std::string FontObject(bool type1, const std::string& program, std::string& file) {
    if (type1) {
        std::string body;
        int32_t l1 = 0, l2 = 0, l3 = 0;
        if (!zorva::ParsePFA(program, body, l1, l2, l3)) return {};
        file = StreamObj("/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2) + " /Length3 " +
                             std::to_string(l3),
                         body);
        return "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor << /Type "
               "/FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-210 -309 1032 1014] "
               "/ItalicAngle 0 /Ascent 729 /Descent -218 /CapHeight 729 /StemV 80 /FontFile 6 0 R >> >>";
    }
    file = StreamObj("/Length1 " + std::to_string(program.size()), program);
    return "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
           "/FontDescriptor "
           "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
           "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 6 0 R >> >>";
}

TEST(TextPaintModeFidelity, PatternsAndClippingModes) {
    for (const char* fontPath : {kType1, kTrueType}) {
        std::ifstream probe(fontPath);
        if (!probe) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::strcmp(ci, "true") == 0) FAIL() << "missing under CI: " << fontPath;
            GTEST_SKIP() << "missing: " << fontPath;
        }
        const bool type1 = fontPath == kType1;
        std::string file;
        const std::string font = FontObject(type1, testsupport::ReadFile(fontPath), file);
        ASSERT_FALSE(font.empty()) << fontPath;
        for (const ModeCase& c : kCases) {
            const std::string label = std::string(type1 ? "outline " : "bitmap ") + c.label;
            const std::string content =
                std::string("q ") + c.before + " BT " + kGlyphs + " ET " + c.after + " Q\n";
            testsupport::TempDir dir;
            const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
            testsupport::WriteFile(
                path,
                testsupport::BuildPdf({
                    "<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 72] /Contents 4 0 R "
                                "/Resources << /Font << /F 5 0 R >> /Pattern << ") +
                        kPatterns + " >> >> >>",
                    StreamObj("", content),
                    font,
                    file,
                    StreamObj("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] "
                              "/XStep 8 /YStep 8 /Resources << >>",
                              "0 0.5 0 rg 0 0 4 4 re 4 4 4 4 re f 1 0 0 rg 4 0 4 4 re f"),
                }));
            ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << label;
            Picture ours;
            ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << label;
            testsupport::ExpectMeetsReaders(label, path, kDpi, ours);
        }
    }
}

}  // namespace
