// Japanese written vertically, through the Identity-V CMap over an OpenType
// program and through a vertical predefined CMap: poppler and mupdf must
// set it top to bottom and read it back in order, and the vertical metrics
// must be those fontTools reads from the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/font_tools_metrics.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr double kSize = 24;
constexpr double kX = 300;
constexpr double kTop = 700;  // bottom-up; the A4 page is 842 high

const uint16_t* U16(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// "Japanese vertical writing". The kana repeat mark is two ems tall in Noto
// Sans CJK: a vertical advance that differs from the width, so that a
// line measured with widths ends in the wrong place.
const char16_t kLine[] = u"\u65E5\u672C\u8A9E\u306E\u7E26\u66F8\u304D";
const char kLineUtf8[] =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE7\xB8\xA6\xE6\x9B\xB8\xE3\x81\x8D";
const char16_t kRepeatMark = u'\u3031';
const char16_t kIdeographicSpace = u'\u3000';

struct VerticalCase {
    const char* name;
    const char* cmap;
    const char* family;   // as the font search finds it
    const char* program;  // the file it resolves to, read by fontTools
    bool repeatMark;      // the line ends in the two-em repeat mark
    const char* fontType;
};

const VerticalCase kCases[] = {
    {"identity", "Identity-V", "NotoSansCJK-Regular", kNotoCJK, true, "CID Type 0C"},
    {"predefined", "UniJIS-UCS2-V", "MSGothic", kIpaGothic, false, "CID TrueType"},
};

std::u16string LineOf(const VerticalCase& c) {
    std::u16string line = kLine;
    if (c.repeatMark) line += kRepeatMark;
    return line;
}

std::string LineUtf8(const VerticalCase& c) {
    return std::string(kLineUtf8) + (c.repeatMark ? "\xE3\x80\xB1" : "");
}

// The host fonts: the OpenType collection through a search folder, the
// CID font's host program under the file name a system folder gives it.
struct HostFonts {
    TempDir dir;
    HostFonts() {
        fs::create_directories(dir.Path("Fonts"));
        fs::create_symlink(kIpaGothic, dir.Path("Fonts/msgothic.ttf"));
        fs::create_symlink(kNotoCJK, dir.Path("Fonts/NotoSansCJK-Regular.ttc"));
        setenv("WINDIR", dir.Path("").c_str(), 1);
    }
    ~HostFonts() { unsetenv("WINDIR"); }
};

struct Written {
    double lastX = 0, lastY = 0;
};

// One page with text in the case's font from (kX, y); false when a step
// fails.
bool WriteVertical(const VerticalCase& c, const HostFonts& fonts, const std::string& path,
                   const std::u16string& text, bool topDown, double y, Written& out, bool underline = false) {
    void* pdf = pdfNewPDF();
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) && pdfAppend(pdf) &&
              pdfAddFontSearchPathA(pdf, fonts.dir.Path("Fonts").c_str()) > 0;
    if (ok && topDown) ok = pdfSetPageCoords(pdf, ZORVA_COORDS_TOP_DOWN);
    if (ok && underline) ok = pdfSetTextUnderline(pdf, 1);
    ok = ok && pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, c.cmap), c.family, 0, 1, kSize) > 0;
    ok = ok && pdfWriteTextW(pdf, U16(text), kX, y);
    out.lastX = pdfGetLastTextPosX(pdf);
    out.lastY = pdfGetLastTextPosY(pdf);
    ok = ok && pdfEndPage(pdf) && pdfCloseFile(pdf);
    pdfDeletePDF(pdf);
    return ok;
}

using testsupport::FontToolsMetrics;
using Metrics = testsupport::FontToolsFaceMetrics;

struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};

Ink InkOf(const std::string& path) {
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    Ink ink;
    if (!testsupport::RenderPage(path, 1, 72, width, height, pixels)) return ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y) * width + x].r >= 128) continue;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

// The integers of the descendant font's entry key, as mupdf shows them.
std::vector<long> DescendantInts(const std::string& path, const std::string& key) {
    const std::string refs =
        RunTool({"mutool", "show", path, "pages/1/Resources/Font/F1/DescendantFonts"}).output;
    std::smatch m;
    if (!std::regex_search(refs, m, std::regex("(\\d+) 0 R"))) return {};
    const std::string dict = RunTool({"mutool", "show", path, m[1].str()}).output;
    const size_t at = dict.find("/" + key + " [");
    if (at == std::string::npos) return {};
    // The entry's array ends at the first bracket that closes the outer one.
    std::string body;
    int depth = 0;
    for (size_t i = dict.find('[', at); i < dict.size(); ++i) {
        if (dict[i] == '[') ++depth;
        if (dict[i] == ']' && --depth == 0) break;
        body += dict[i] == '[' || dict[i] == ']' ? ' ' : dict[i];
    }
    std::istringstream in(body);
    std::vector<long> out;
    for (long v = 0; in >> v;) out.push_back(v);
    return out;
}

struct WordBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

std::vector<WordBox> Words(const std::string& path) {
    const std::string html = RunTool({"pdftotext", "-bbox", path, "-"}).output;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<WordBox> out;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        out.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\f' || s.back() == ' ')) s.pop_back();
    return s;
}

// The fonts of the cases and the reader of their metrics, or empty.
std::string MissingTool() {
    for (const char* file : {kNotoCJK, kIpaGothic, "/usr/bin/python3"})
        if (!fs::exists(file)) return file;
    return {};
}

TEST(VerticalWriting, JapaneseLineRunsTopToBottomAndReadsInOrder) {
    if (const std::string missing = MissingTool(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    HostFonts fonts;
    for (const VerticalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string line = LineOf(c);
        TempDir dir;
        const std::string path = dir.Path("vertical.pdf");
        Written written;
        ASSERT_TRUE(WriteVertical(c, fonts, path, line, false, kTop, written));

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(path);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].type, c.fontType);
        // A built-in CMap other than Identity goes into the file as a
        // stream, which pdffonts calls Custom.
        EXPECT_EQ(rows[0].encoding, std::string(c.cmap) == "Identity-V" ? std::string(c.cmap) : "Custom");
        EXPECT_EQ(rows[0].flags, "yes yes yes");

        EXPECT_EQ(Trimmed(RunTool({"pdftotext", path, "-"}).output), LineUtf8(c));
        const std::vector<WordBox> words = Words(path);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].text, LineUtf8(c));
        EXPECT_GT(words[0].yMax - words[0].yMin, 5 * (words[0].xMax - words[0].xMin));

        // Blanking the first character lowers the ink's top, blanking the
        // last raises its bottom: the first is on top, the last below.
        std::u16string blankFirst = line, blankLast = line;
        blankFirst.front() = kIdeographicSpace;
        blankLast.back() = kIdeographicSpace;
        Written unused;
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("first.pdf"), blankFirst, false, kTop, unused));
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("last.pdf"), blankLast, false, kTop, unused));
        const Ink all = InkOf(path), noFirst = InkOf(dir.Path("first.pdf")),
                  noLast = InkOf(dir.Path("last.pdf"));
        ASSERT_GE(all.top, 0);
        EXPECT_GT(all.bottom - all.top, 4 * (all.right - all.left));
        EXPECT_GT(noFirst.top, all.top + kSize / 2);
        EXPECT_NEAR(noFirst.bottom, all.bottom, 1);
        EXPECT_LT(noLast.bottom, all.bottom - kSize / 2);
        EXPECT_NEAR(noLast.top, all.top, 1);

        // The line ends where the program's vertical advances take it.
        const Metrics m = FontToolsMetrics(c.program, line);
        ASSERT_EQ(m.advanceHeights.size(), line.size());
        double height = 0;
        for (long h : m.advanceHeights) height += static_cast<double>(h * 1000 / m.unitsPerEm) * kSize / 1000;
        EXPECT_DOUBLE_EQ(written.lastX, kX);
        EXPECT_NEAR(written.lastY, kTop - height, 1e-9);

        // Each glyph hangs from the middle of its top, at the ascender, and
        // advances by its vertical advance.
        const long v = std::lround(m.ascender * 1000.0 / m.unitsPerEm);
        EXPECT_EQ(DescendantInts(path, "DW2"), (std::vector<long>{v, -1000}));
        std::vector<std::vector<long>> expected, found;
        for (size_t i = 0; i < line.size(); ++i)
            expected.push_back({-(m.advanceHeights[i] * 1000 / m.unitsPerEm),
                                m.advanceWidths[i] * 1000 / m.unitsPerEm / 2, v});
        const std::vector<long> w2 = DescendantInts(path, "W2");
        ASSERT_EQ(w2.size() % 4, 0u);
        for (size_t i = 0; i < w2.size(); i += 4)
            if (w2[i] != 0) found.push_back({w2[i + 1], w2[i + 2], w2[i + 3]});  // 0 is the missing glyph
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

// In top-down coordinates y is where the column starts, as it is for the
// top of a horizontal line; the column lands where the bottom-up one does.
TEST(VerticalWriting, TopDownCoordinatesStartTheColumnAtY) {
    if (const std::string missing = MissingTool(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    HostFonts fonts;
    for (const VerticalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Written up, down;
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("up.pdf"), kLine, false, kTop, up));
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("down.pdf"), kLine, true, 842 - kTop, down));
        const std::vector<WordBox> a = Words(dir.Path("up.pdf")), b = Words(dir.Path("down.pdf"));
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(a[0].yMin, b[0].yMin, 0.01);
        EXPECT_NEAR(a[0].yMax, b[0].yMax, 0.01);
        EXPECT_NEAR(a[0].xMin, b[0].xMin, 0.01);
        EXPECT_NEAR(down.lastY, 842 - up.lastY, 1e-9);
    }
}

// An underline runs along a horizontal line; under the first glyph of a
// column it would strike across the neighbouring columns, so none is drawn.
TEST(VerticalWriting, UnderliningDrawsNoRuleAcrossTheColumn) {
    if (const std::string missing = MissingTool(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    HostFonts fonts;
    for (const VerticalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Written unused;
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("plain.pdf"), kLine, false, kTop, unused));
        ASSERT_TRUE(WriteVertical(c, fonts, dir.Path("underlined.pdf"), kLine, false, kTop, unused, true));
        const Ink plain = InkOf(dir.Path("plain.pdf")), underlined = InkOf(dir.Path("underlined.pdf"));
        ASSERT_GE(plain.top, 0);
        EXPECT_EQ(underlined.left, plain.left);
        EXPECT_EQ(underlined.right, plain.right);
        EXPECT_EQ(underlined.top, plain.top);
        EXPECT_EQ(underlined.bottom, plain.bottom);
    }
}

}  // namespace
