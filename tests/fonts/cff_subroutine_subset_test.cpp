// CFF subsets that carry only the subroutines their glyphs call: the
// outlines fontTools draws from them against those of the source, the
// subroutines left, and a Japanese line out of a font collection against
// what pyftsubset makes of it and against the whole face drawn by poppler.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_subset.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace cfftest;
using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

const char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::string kOutlineCheck = std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/cff_outline_check.py";
const std::string kWholeFace = std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/cff_whole_face.py";

// Type 2 operators.
const std::string kRmoveto = "\x15", kRlineto = "\x05", kCallsubr = "\x0a", kCallgsubr = "\x1d",
                  kReturn = "\x0b", kEndchar = "\x0e", kHstemhm = "\x12", kHintmask = "\x13";

std::vector<std::string> Filler(size_t n) { return std::vector<std::string>(n, kReturn); }

// Name-keyed: more than 1,240 global and local subroutines, so both biases
// are 1131 in the source and 107 once the unused ones are gone. Glyphs 1-4
// call local 1200, which calls global 1250, which calls local 1210 (large,
// so carrying it once beats expanding it four times). Glyph 5 has nine
// stems: its hintmask, in local 1220 with the stem arguments left on the
// stack by the glyph, takes two bytes, the second of which reads as
// endchar to a walker that miscounts; local 1230 is reached only behind it.
CffSpec Nested() {
    CffSpec s;
    s.charsetOffset = 0;
    s.privateExtra = Int(0) + Op(21);
    s.globalSubrs = Filler(1300);
    s.globalSubrs[1250] = N(10) + N(0) + kRlineto + N(1210 - 1131) + kCallsubr + kReturn;
    s.localSubrs = Filler(1240);
    s.localSubrs[1200] = N(0) + N(50) + kRlineto + N(1250 - 1131) + kCallgsubr + kReturn;
    std::string zigzag;
    for (int k = 0; k < 10; ++k) zigzag += N(-30) + N(k % 2 ? 7 : -7) + kRlineto;
    s.localSubrs[1210] = zigzag + kReturn;
    s.localSubrs[1220] = kHintmask + "\xff\x0e" + N(100) + N(100) + kRmoveto + N(0) + N(-40) + kRlineto +
                         N(1230 - 1131) + kCallsubr + kReturn;
    s.localSubrs[1230] = N(-40) + N(0) + kRlineto + kReturn;
    s.charStrings = {kEndchar};
    for (int k = 1; k <= 4; ++k)
        s.charStrings.push_back(N(100) + N(100) + kRmoveto + N(k) + N(0) + kRlineto + N(1200 - 1131) +
                                kCallsubr + kEndchar);
    std::string stems;
    for (int k = 0; k < 18; ++k) stems += N(10 + k);
    s.charStrings.push_back(stems.substr(0, 6) + kHstemhm + stems.substr(6) + N(1220 - 1131) + kCallsubr +
                            N(30) + N(0) + kRlineto + kEndchar);
    return s;
}

// CID-keyed, two font DICTs: global 0 calls local 2 (large) of whichever
// font DICT the glyph has; glyphs 1-3 have font DICT 0, glyphs 4-6 font
// DICT 1, and these also call their local 0. Renumbered, local 2 would be
// 0 in one font DICT and 1 in the other, which the one call in global 0
// cannot say: the glyphs are expanded, though that is larger.
CffSpec SharedGlobalOverTwoFontDicts() {
    CffSpec s;
    s.cid = true;
    s.charset = Charset0({1, 2, 3, 4, 5, 6});
    s.globalSubrs = {N(2 - 107) + kCallsubr + kReturn};
    std::string across, up;
    for (int k = 0; k < 10; ++k) {
        across += N(30) + N(k % 2 ? 5 : -5) + kRlineto;
        up += N(k % 2 ? 5 : -5) + N(30) + kRlineto;
    }
    s.fds = {FontDictSpec{"", "", {kReturn, kReturn, across + kReturn}},
             FontDictSpec{"", "", {N(5) + N(5) + kRlineto + kReturn, kReturn, up + kReturn}}};
    s.fdSelect = std::string("\x00\x00\x00\x00\x00\x01\x01\x01", 8);
    s.charStrings = {kEndchar};
    for (int k = 1; k <= 6; ++k)
        s.charStrings.push_back(N(100) + N(100 + k) + kRmoveto + (k > 3 ? N(-107) + kCallsubr : "") +
                                N(-107) + kCallgsubr + kEndchar);
    return s;
}

TEST(CffSubroutineSubset, NestedSubroutinesSurviveRenumberedOrExpanded) {
    struct Case {
        const char* what;
        CffSpec spec;
        std::vector<uint16_t> glyphs;
        std::string kept;  // subroutines left: global count, local counts per font DICT
    } cases[] = {
        {"local, global, local and a hintmask in a subroutine", Nested(), {1, 2, 3, 4, 5}, "OK 1 4"},
        {"one global subroutine over two local numberings",
         SharedGlobalOverTwoFontDicts(),
         {1, 2, 3, 4, 5, 6},
         "OK 0 0,0"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = Build(c.spec);
        const std::string subset = zorva::RebuildCFFSubset(source, c.glyphs);
        ASSERT_FALSE(subset.empty());
        testsupport::WriteFile(dir.Path("source.cff"), source);
        testsupport::WriteFile(dir.Path("subset.cff"), subset);
        std::vector<std::string> argv = {"/usr/bin/python3", kOutlineCheck, dir.Path("subset.cff"),
                                         dir.Path("source.cff"), "0"};
        for (uint16_t g : c.glyphs) argv.push_back(std::to_string(g));
        const auto check = RunTool(argv);
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output, c.kept + "\n");
    }
}

// Subroutine numbers that are computed, not written before the call, cannot
// be followed: the rebuild stands aside for the subsetters that keep them.
TEST(CffSubroutineSubset, ComputedSubroutineNumberIsRefused) {
    CffSpec s;
    s.charsetOffset = 0;
    s.localSubrs = {N(10) + N(0) + kRlineto + kReturn};
    s.charStrings = {kEndchar,
                     N(100) + N(100) + kRmoveto + N(-50) + N(-57) + "\x0c\x0a" + kCallsubr + kEndchar};
    const std::string source = Build(s);
    EXPECT_TRUE(zorva::RebuildCFFSubset(source, {1}).empty());
    EXPECT_FALSE(zorva::SubsetCFFSimple(source, {1}).empty());
}

const uint16_t* U16(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

TEST(CffSubroutineSubset, JapaneseLineFromACollectionIsSmallAndDrawsLikeTheWholeFace) {
    if (!fs::exists(kNotoCJK)) GTEST_SKIP() << "missing " << kNotoCJK;
    // 25 distinct characters.
    const std::u16string line = u"日本語の文章を表示します。漢字と仮名が混ざる行であ";
    const std::string utf8 = "日本語の文章を表示します。漢字と仮名が混ざる行であ";
    TempDir dir;
    const std::string path = dir.Path("line.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GT(pdfLoadFontExA(pdf, kNotoCJK, 20), 0);
    ASSERT_TRUE(pdfWriteTextW(pdf, U16(line), 40, 700));
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto rows = testsupport::PdfFonts(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(testsupport::IsSubsetName(rows[0].name)) << rows[0].name;
    EXPECT_EQ(rows[0].type, "CID Type 0C");
    EXPECT_EQ(rows[0].flags, "yes yes yes");
    EXPECT_EQ(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output.substr(0, utf8.size()), utf8);

    // The font program against pyftsubset's for the same text and face.
    const std::string out = dir.Path("extract");
    fs::create_directories(out);
    RunTool({"sh", "-c", "cd '" + out + "' && mutool extract '" + path + "'"});
    uintmax_t ours = 0;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".cid") ours = fs::file_size(e.path());
    ASSERT_GT(ours, 0u);
    const auto peer = RunTool({"pyftsubset", kNotoCJK, "--font-number=0", "--text=" + utf8,
                               "--output-file=" + dir.Path("peer.otf")});
    ASSERT_EQ(peer.status, 0) << peer.output;
    EXPECT_LE(ours, 2 * fs::file_size(dir.Path("peer.otf")));

    // The same page with the whole face's CFF program in place of the subset
    // draws the same pixels.
    const auto whole = RunTool(
        {"/usr/bin/python3", kWholeFace, path, kNotoCJK, dir.Path("whole.pdf"), dir.Path("whole.cff")});
    ASSERT_EQ(whole.status, 0) << whole.output;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<testsupport::Rgb> subsetPixels, wholePixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 100, w1, h1, subsetPixels));
    ASSERT_TRUE(testsupport::RenderPage(dir.Path("whole.pdf"), 1, 100, w2, h2, wholePixels));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    size_t ink = 0, differ = 0;
    for (size_t i = 0; i < subsetPixels.size(); ++i) {
        const auto &a = subsetPixels[i], &b = wholePixels[i];
        if (b.r < 128) ++ink;
        if (a.r != b.r || a.g != b.g || a.b != b.b) ++differ;
    }
    EXPECT_GT(ink, 1000u) << "the whole face drew nothing";
    EXPECT_EQ(differ, 0u);
}

}  // namespace
