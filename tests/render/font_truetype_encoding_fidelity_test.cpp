// Codes of simple TrueType fonts reach their glyphs in the order the PDF
// standard gives: the encoding's glyph names through the (3,1) subtable by
// their characters, or through the post table by name, or through the
// (1,0) subtable by their Mac Roman codes; otherwise the code itself
// through the (3,0) subtable (at 0xF000 on) and the (1,0) subtable. Each row
// embeds the host's DejaVu Sans, its character maps rewritten by fontTools
// where the row needs other subtables, and is held to the fidelity rule
// against `mutool draw` and pdftoppm at 150 dpi.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Rewrites the character maps of argv[1] into argv[2]. "symbolic": the
// (3,1) subtable stays and a (3,0) one maps 0xF041 on to the Greek
// capitals; "mac": a lone (1,0) subtable maps the Mac Roman codes.
const char* const kRewriteCmap =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "from fontTools.ttLib.tables._c_m_a_p import CmapSubtable\n"
    "f = TTFont(sys.argv[1])\n"
    "best = f.getBestCmap()\n"
    "def sub(fmt, pid, eid, m):\n"
    "    t = CmapSubtable.newSubtable(fmt)\n"
    "    t.platformID, t.platEncID, t.language, t.cmap = pid, eid, 0, m\n"
    "    return t\n"
    "if sys.argv[3] == 'symbolic':\n"
    "    greek = {0xF041 + i: best[0x391 + i] for i in range(17)}\n"
    "    bmp = {k: v for k, v in best.items() if k < 0x10000}\n"
    "    f['cmap'].tables = [sub(4, 3, 1, bmp), sub(4, 3, 0, greek)]\n"
    "else:\n"
    "    mac = {}\n"
    "    for b in range(32, 256):\n"
    "        u = ord(bytes([b]).decode('mac_roman'))\n"
    "        if u in best: mac[b] = best[u]\n"
    "    f['cmap'].tables = [sub(6, 1, 0, mac)]\n"
    "f.save(sys.argv[2])\n";

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

struct EncodingCase {
    const char* label;
    const char* cmap;      // "" keeps the program's own maps, else a kRewriteCmap mode
    const char* flags;     // /Flags of the descriptor
    const char* encoding;  // /Encoding entry of the font, may be empty
    const char* text;      // shown with Tj
};

const EncodingCase kCases[] = {
    {"Differences through the (3,1) subtable", "", "32",
     "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /Omega /alpha /beta] >>", "(ABCD)"},
    {"MacRoman base encoding", "", "32", "/Encoding /MacRomanEncoding", "(\\212\\232\\245\\321 ab)"},
    {"Differences through the post table", "", "32",
     "/Encoding << /Differences [65 /Tilde /Circumflex /Breve] >>", "(ABCD)"},
    {"symbolic font: (3,0) before (3,1)", "symbolic", "4", "", "(ABCDEF)"},
    {"Differences through the (1,0) subtable", "mac", "32",
     "/Encoding << /Differences [65 /adieresis /odieresis /bullet] >>", "(ABCD)"},
};

TEST(FontTrueTypeEncodingFidelity, CodesReachGlyphsInTheStandardOrder) {
    const std::string original = testsupport::ReadFile(kDejaVu);
    if (original.size() < 12) {
        if (UnderCi()) FAIL() << "no font program at " << kDejaVu;
        GTEST_SKIP() << "no font program at " << kDejaVu;
    }
    for (const EncodingCase& c : kCases) {
        testsupport::TempDir dir;
        std::string program = original;
        if (*c.cmap) {
            const std::string out = dir.Path("rewritten.ttf");
            testsupport::RunPython(kRewriteCmap, {kDejaVu, out, c.cmap});
            program = testsupport::ReadFile(out);
            ASSERT_GT(program.size(), 12u) << c.label;
        }
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(
            path, testsupport::BuildPdf(
                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 48] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>",
                       testsupport::StreamObj("", std::string("BT /F1 16 Tf 6 14 Td ") + c.text + " Tj ET\n"),
                       std::string("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans ") + c.encoding +
                           " /FontDescriptor 6 0 R >>",
                       std::string("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags ") + c.flags +
                           " /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                           "/CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
                       testsupport::StreamObj("/Length1 " + std::to_string(program.size()), program)}));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
