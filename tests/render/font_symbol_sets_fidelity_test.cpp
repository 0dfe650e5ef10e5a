// Fonts of imported pages whose codes name symbols rather than letters:
// Symbol and ZapfDingbats without a program, drawn through the host's
// standard symbol and dingbat programs by their built-in encodings; a
// symbolic TrueType program whose only character map is a (3,0) or a (1,0)
// subtable, drawn through that map; and a program the engine cannot open,
// drawn by a substitute placed by the file's widths; and a font chosen
// inside q ... Q, given up at its Q. Each row is held to the fidelity rule
// against `mutool draw` and pdftoppm at 150 dpi, through both render routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/judge_routes.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// One page at path showing text through font object 5 (further objects
// from 6 on), drawn by us and held against the readers.
void ExpectPageMeetsReaders(const std::string& label, const testsupport::TempDir& dir,
                            const std::string& text, const std::vector<std::string>& fontObjects) {
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 64] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        testsupport::StreamObj("", "BT /F1 20 Tf 8 20 Td " + text + " Tj ET\n")};
    objects.insert(objects.end(), fontObjects.begin(), fontObjects.end());
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));
    renderpictures::JudgeBothRoutes(label, path, bmp, kDpi);
}

struct SymbolSetCase {
    const char* label;
    const char* font;  // the font dictionary
    const char* text;  // shown with Tj
};

const SymbolSetCase kSymbolSets[] = {
    {"Symbol by its built-in encoding", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
     "(abgdpqW \\245\\336\\256 \\310\\345)"},
    {"ZapfDingbats by its built-in encoding", "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
     "(3456HIJ \\252\\253\\300\\325)"},
    {"Symbol with a WinAnsi encoding named",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol "
     "/Encoding /WinAnsiEncoding >>",
     "(abgdpqW)"},
    {"ZapfDingbats with Differences",
     "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats "
     "/Encoding << /Differences [65 /a20 /a21 /a22] >> >>",
     "(ABCn4)"},
    {"SymbolMT with a descriptor",
     "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT "
     "/FontDescriptor << /Type /FontDescriptor /FontName /SymbolMT /Flags 4 /FontBBox [0 -220 1113 1005] "
     "/ItalicAngle 0 /Ascent 1005 /Descent -220 /CapHeight 700 /StemV 80 >> >>",
     "(abgdpqW \\245)"},
    {"Symbol with widths",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /FirstChar 97 /LastChar 100 "
     "/Widths [800 800 800 800] >>",
     "(abcd)"},
};

TEST(FontSymbolSetsFidelity, SymbolAndDingbatsDrawThroughTheirBuiltInEncodings) {
    for (const char* host : {"/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1",
                             "/usr/share/fonts/type1/urw-base35/D050000L.t1"})
        if (!std::filesystem::exists(host)) {
            if (UnderCi()) FAIL() << "no host program at " << host;
            GTEST_SKIP() << "no host program at " << host;
        }
    for (const SymbolSetCase& c : kSymbolSets) {
        testsupport::TempDir dir;
        ExpectPageMeetsReaders(c.label, dir, c.text, {c.font});
    }
}

// Rewrites the character maps of argv[1] into argv[2] for a symbolic
// font whose codes 32 to 126 show the letters of ASCII: "f000" keeps one
// (3,0) subtable at 0xF000 plus the code, "plain" one (3,0) subtable at the
// code itself, "mac" one (1,0) subtable, "none" no character map at all. It prints the /Widths of codes 32
// to 126, without which the readers place the glyphs each their own way.
const char* const kSymbolicCmap =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "from fontTools.ttLib.tables._c_m_a_p import CmapSubtable\n"
    "f = TTFont(sys.argv[1])\n"
    "best = f.getBestCmap()\n"
    "def sub(fmt, pid, eid, m):\n"
    "    t = CmapSubtable.newSubtable(fmt)\n"
    "    t.platformID, t.platEncID, t.language, t.cmap = pid, eid, 0, m\n"
    "    return t\n"
    "mode = sys.argv[3]\n"
    "base = 0xF000 if mode == 'f000' else 0\n"
    "m = {base + c: best[c] for c in range(32, 127) if c in best}\n"
    "if mode == 'none':\n"
    "    del f['cmap']\n"
    "else:\n"
    "    f['cmap'].tables = [sub(6, 1, 0, m) if mode == 'mac' else sub(4, 3, 0, m)]\n"
    "f.save(sys.argv[2])\n"
    "upem = f['head'].unitsPerEm\n"
    "print(' '.join(str(round(f['hmtx'][best[c]][0] * 1000 / upem)) for c in range(32, 127)))\n";

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct SymbolicCase {
    const char* label;
    const char* cmap;      // a kSymbolicCmap mode
    const char* encoding;  // an /Encoding entry, may be empty
};

const SymbolicCase kSymbolic[] = {
    {"(3,0) subtable at 0xF000 on", "f000", ""},
    {"(3,0) subtable at the codes", "plain", ""},
    {"(1,0) subtable alone", "mac", ""},
    {"(3,0) subtable under a Differences", "f000", "/Encoding << /Differences [200 /Aacute] >>"},
    {"no character map: names through the post table", "none",
     "/Encoding << /Differences [32 /space 48 /zero /one /two /three 72 /H 97 /a /b 102 /f /g 109 /m /n /o "
     "114 /r /s /t /u] >>"},
    {"no character map nor encoding", "none", ""},
};

TEST(FontSymbolSetsFidelity, SymbolicTrueTypeDrawsThroughItsOwnMaps) {
    if (!std::filesystem::exists(kDejaVu)) {
        if (UnderCi()) FAIL() << "no font program at " << kDejaVu;
        GTEST_SKIP() << "no font program at " << kDejaVu;
    }
    for (const SymbolicCase& c : kSymbolic) {
        testsupport::TempDir dir;
        const std::string out = dir.Path("symbolic.ttf");
        const std::string widths = testsupport::RunPython(kSymbolicCmap, {kDejaVu, out, c.cmap});
        const std::string program = testsupport::ReadFile(out);
        ASSERT_GT(program.size(), 12u) << c.label;
        ExpectPageMeetsReaders(
            c.label, dir, "(Hamburg 0123 fonts)",
            {std::string("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Pi ") + c.encoding +
                 " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /FontDescriptor 6 0 R >>",
             "<< /Type /FontDescriptor /FontName /ABCDEF+Pi /Flags 4 /FontBBox [-1021 -463 1793 1232] "
             "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
             testsupport::StreamObj("/Length1 " + std::to_string(program.size()), program)});
    }
}

// The clear, private and trailing parts of a .pfb file; false when its
// segments do not read.
bool PfbParts(const std::string& pfb, std::string parts[3]) {
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (at + 6 > pfb.size() || static_cast<uint8_t>(pfb[at]) != 0x80) return false;
        const auto byte = [&](size_t k) { return static_cast<size_t>(static_cast<uint8_t>(pfb[at + k])); };
        const size_t length = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
        if (length > pfb.size() - at - 6) return false;
        parts[i] = pfb.substr(at + 6, length);
        at += 6 + length;
    }
    return true;
}

TEST(FontSymbolSetsFidelity, SymbolicType1DrawsThroughItsBuiltInEncoding) {
    const char* const file = "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb";
    const std::string pfb = testsupport::ReadFile(file);
    std::string parts[3];
    if (!PfbParts(pfb, parts)) {
        if (UnderCi()) FAIL() << "no Type 1 program at " << file;
        GTEST_SKIP() << "no Type 1 program at " << file;
    }
    testsupport::TempDir dir;
    ExpectPageMeetsReaders(
        "Type 1 program by its own encoding", dir, "(abgdpqW \\245\\336\\256)",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Pi /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /ABCDEF+Pi /Flags 4 /FontBBox [-180 -293 1090 1010] "
         "/ItalicAngle 0 /Ascent 1010 /Descent -293 /CapHeight 700 /StemV 85 /FontFile 7 0 R >>",
         testsupport::StreamObj("/Length1 " + std::to_string(parts[0].size()) + " /Length2 " +
                                    std::to_string(parts[1].size()) + " /Length3 " +
                                    std::to_string(parts[2].size()),
                                parts[0] + parts[1] + parts[2])});
}

struct DamagedCase {
    const char* label;
    const char* subtype;
    const char* fileKey;
    const char* entries;  // further entries of the program stream
};

const DamagedCase kDamaged[] = {
    {"TrueType program of damaged bytes", "TrueType", "FontFile2", "/Length1 600"},
    {"Type 1 program of damaged bytes", "Type1", "FontFile", "/Length1 300 /Length2 300 /Length3 0"},
    {"CFF program of damaged bytes", "Type1", "FontFile3", "/Subtype /Type1C"},
};

// The messages the document's log holds after page 1 of the file at path,
// imported, is rendered.
std::vector<std::string> RenderLog(const std::string& path, const testsupport::TempDir& dir) {
    std::vector<std::string> out;
    void* doc = pdfNewPDF();
    if (pdfCreateNewPDFA(doc, "") == -1 && pdfOpenImportFileA(doc, path.c_str(), 0, "") == 0 &&
        pdfImportPDFFile(doc) >= 1) {
        pdfClearErrorLog(doc);
        EXPECT_EQ(pdfRenderPageToImageA(doc, 1, dir.Path("log.bmp").c_str(), 72, 0, 0, 0, 0, 0, 3), -1);
        for (int32_t i = 0; i < pdfGetErrLogMessageCount(doc); ++i) {
            ZorvaErrLogRecord record{};
            if (pdfGetErrLogMessage(doc, i, &record) == -1 && record.message) out.push_back(record.message);
        }
    }
    pdfDeletePDF(doc);
    return out;
}

TEST(FontSymbolSetsFidelity, ProgramThatDoesNotLoadFallsBackToASubstituteByItsWidths) {
    std::string junk;
    for (int i = 0; i < 600; ++i) junk.push_back(static_cast<char>((i * 73 + 41) % 251));
    // Wide widths, so that a substitute placed by its own advances misses.
    std::string widths = "[";
    for (int c = 32; c <= 122; ++c) widths += c == 32 ? " 400" : " 900";
    widths += "]";
    for (const DamagedCase& c : kDamaged) {
        testsupport::TempDir dir;
        ExpectPageMeetsReaders(
            c.label, dir, "(Hamburg 0123)",
            {std::string("<< /Type /Font /Subtype /") + c.subtype +
                 " /BaseFont /Helvetica /FirstChar 32 /LastChar 122 /Widths " + widths +
                 " /FontDescriptor 6 0 R >>",
             std::string(
                 "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] "
                 "/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 /") +
                 c.fileKey + " 7 0 R >>",
             testsupport::StreamObj(c.entries, junk)});
        // The host hears which font was drawn with a substitute.
        const std::vector<std::string> log = RenderLog(dir.Path("page.pdf"), dir);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
            return m.find(
                       "RenderPageToImage: Warning: page 1: font \"Helvetica\": its embedded program "
                       "does not load") != std::string::npos;
        })) << c.label;
    }
}

// A font chosen inside q ... Q, or inside a form, is given up at the
// matching Q: the text after it draws in the font chosen before, as a
// bullet of a symbol set before a line of letters shows.
struct RestoreCase {
    const char* label;
    const char* content;
};

const RestoreCase kRestores[] = {
    {"font chosen inside q and Q",
     "BT /F1 16 Tf 8 40 Td (Before) Tj ET q BT /F2 16 Tf 8 20 Td (n) Tj ET Q BT 28 20 Td (After) Tj ET\n"},
    {"size chosen inside q and Q",
     "BT /F1 16 Tf 8 40 Td (Before) Tj ET q BT /F1 30 Tf ET Q BT 8 20 Td (After) Tj ET\n"},
    {"font chosen inside a form", "BT /F1 16 Tf 8 40 Td (Before) Tj ET /X1 Do BT 28 20 Td (After) Tj ET\n"},
};

TEST(FontSymbolSetsFidelity, FontChosenInsideSavedStateIsGivenUpAtItsRestore) {
    for (const RestoreCase& c : kRestores) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(
            path, testsupport::BuildPdf(
                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 64] /Contents 4 0 R /Resources << "
                       "/Font << /F1 5 0 R /F2 6 0 R >> /XObject << /X1 7 0 R >> >> >>",
                       testsupport::StreamObj("", c.content),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                       testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 288 64] "
                                              "/Resources << /Font << /F2 6 0 R >> >>",
                                              "BT /F2 16 Tf 8 20 Td (n) Tj ET")}));
        renderpictures::JudgeBothRoutes(c.label, path, bmp, kDpi);
    }
}

}  // namespace
