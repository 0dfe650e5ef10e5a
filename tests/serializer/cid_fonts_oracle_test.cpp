// Documents with CJK text in CID fonts over built-in CMaps, embedded and
// not, judged by qpdf, poppler and mupdf.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::FontRow;
using testsupport::PdfFonts;
using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\f") lines.push_back(line);
    return lines;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\f')) s.pop_back();
    while (!s.empty() && s.front() == '\f') s.erase(s.begin());
    return s;
}

// The host fonts the CID fonts resolve to, under the file names a system
// font folder would give them.
struct FontFolder {
    TempDir dir;
    std::string missing;
    FontFolder() {
        const std::pair<const char*, const char*> links[] = {
            {"msgothic.ttf", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
            {"simsun.ttf", "/usr/share/fonts/truetype/arphic/uming.ttc"},
            {"gulim.ttf", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
        };
        fs::create_directories(dir.Path("Fonts"));
        for (const auto& [name, target] : links) {
            if (!fs::exists(target)) missing = target;
            fs::create_symlink(target, dir.Path(std::string("Fonts/") + name));
        }
        setenv("WINDIR", dir.Path("").c_str(), 1);
    }
    ~FontFolder() { unsetenv("WINDIR"); }
};

struct CidLine {
    const char* cmap;
    const char* font;
    bool embed;
    const char16_t* wide;  // UTF-16 text, or null for bytes
    const char* bytes;     // 8-bit codes of the CMap
    const char* utf8;      // what a reader extracts
};

TEST(CidFonts, CjkTextInCidFontsReadsBackExactly) {
    FontFolder fonts;
    if (!fonts.missing.empty()) GTEST_SKIP() << "missing " << fonts.missing;
    const CidLine lines[] = {
        {"UniJIS-UCS2-H", "MSGothic", true, u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", nullptr,
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
        {"UniJIS-UCS2-H", "MSGothic", false, u"\u6771\u4EAC\u90FD", nullptr,
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD"},
        // Shift-JIS bytes: ABC, the three kanji of Japanese (the second with a
        // trail byte that is also a one-byte code), half-width katakana a.
        {"90ms-RKSJ-H", "MSGothic", true, nullptr, "ABC\x93\xFA\x96\x7B\x8C\xEA\xB1",
         "ABC\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB1"},
        {"UniGB-UCS2-H", "SimSun", true, u"\u4E2D\u6587\u6D4B\u8BD5", nullptr,
         "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95"},
        {"UniKS-UCS2-H", "Gulim", false, u"\uD55C\uAD6D\uC5B4", nullptr,
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
    };
    TempDir dir;
    const std::string path = dir.Path("cjk.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    ASSERT_TRUE(pdfAppend(pdf));
    double y = 780;
    for (const CidLine& line : lines) {
        const int32_t cmap = pdfLoadCMap(pdf, line.cmap);
        ASSERT_GT(cmap, 0) << line.cmap;
        ASSERT_GT(pdfSetCIDFontA(pdf, cmap, line.font, 0, line.embed ? 1 : 0, 16), 0) << line.cmap;
        if (line.wide)
            EXPECT_TRUE(pdfWriteTextW(pdf, U16(line.wide), 50, y));
        else
            EXPECT_TRUE(pdfWriteTextA(pdf, line.bytes, 50, y));
        y -= 40;
    }
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const std::vector<FontRow> rows = PdfFonts(path);
    ASSERT_EQ(rows.size(), std::size(lines));
    for (size_t i = 0; i < rows.size(); ++i) {
        const CidLine& line = lines[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].type, "CID TrueType");
        // The CMap goes into the file as a stream, which pdffonts calls Custom.
        EXPECT_EQ(rows[i].encoding, "Custom");
        EXPECT_EQ(rows[i].flags, line.embed ? "yes yes yes" : "no no yes");
        const std::string plain = std::string(line.font) + "-" + line.cmap;
        if (line.embed) {
            ASSERT_EQ(rows[i].name.size(), plain.size() + 7);
            EXPECT_EQ(rows[i].name.substr(6), "+" + plain);
        } else {
            EXPECT_EQ(rows[i].name, plain);
        }
    }

    std::vector<std::string> expected;
    for (const CidLine& line : lines) expected.push_back(line.utf8);
    std::vector<std::string> extracted;
    for (const std::string& l : Lines(RunTool({"pdftotext", "-layout", path, "-"}).output))
        extracted.push_back(Trimmed(l.substr(l.find_first_not_of(' '))));
    EXPECT_EQ(extracted, expected);

    // mupdf names the first font as the tagged name with the CMap suffix.
    const std::string shown = RunTool({"mutool", "show", path, "pages/1/Resources/Font/F1"}).output;
    EXPECT_NE(shown.find("+MSGothic-UniJIS-UCS2-H"), std::string::npos) << shown;
    const std::string encoding = testsupport::MutoolShowCompact(path, "pages/1/Resources/Font/F1/Encoding");
    EXPECT_NE(encoding.find("/CMapName /UniJIS-UCS2-H"), std::string::npos) << encoding;

    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 36, width, height, pixels));
    size_t dark = 0;
    for (const auto& p : pixels) dark += p.r < 128 ? 1 : 0;
    EXPECT_GT(dark, 0u);
}

// Adobe-Japan1-UCS2 as installed maps CID 8295 to "<0058004900490049>"
// (XIII), CID 8061 to "<d83cdd00>" (U+1F100) and CID 1133 to
// "<9022db40dd00>" (a kanji and a variation selector); 90pv-RKSJ-H reaches
// them from 85AB and 8591, 90ms-RKSJ-H from 88A7.
TEST(CidFonts, DestinationsOfSeveralUnitsExtractWhole) {
    TempDir dir;
    const std::string path = dir.Path("whole.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_GT(pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "90pv-RKSJ-H"), "NoSuchFamily", 0, 0, 16), 0);
    EXPECT_TRUE(pdfWriteTextA(pdf, "\x85\xAB\x85\x91", 50, 700));
    ASSERT_GT(pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "90ms-RKSJ-H"), "NoSuchFamily", 0, 0, 16), 0);
    EXPECT_TRUE(pdfWriteTextA(pdf, "\x88\xA7", 50, 650));
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    std::vector<std::string> extracted;
    for (const std::string& l : Lines(RunTool({"pdftotext", "-raw", path, "-"}).output))
        extracted.push_back(Trimmed(l));
    EXPECT_EQ(extracted, (std::vector<std::string>{"XIII\xF0\x9F\x84\x80", "\xE9\x80\xA2\xF3\xA0\x84\x80"}));
}

}  // namespace
