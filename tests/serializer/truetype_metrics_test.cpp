// The descriptor numbers and the character map of embedded TrueType
// programs, judged by fontTools, qpdf and poppler.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

const std::string kProbe = std::string(ZORVA_SOURCE_DIR) + "/tests/serializer/font_descriptor_probe.py";

struct Descriptor {
    double bbox[4] = {0, 0, 0, 0};
    double angle = 0;
    int reached = 0, glyphs = 0;
};

// The single descriptor of a one-font file, as qpdf and fontTools read it.
bool ProbeDescriptor(const std::string& pdf, Descriptor& d) {
    const auto r = RunTool({"/usr/bin/python3", kProbe, pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream in(r.output);
    return static_cast<bool>(in >> d.bbox[0] >> d.bbox[1] >> d.bbox[2] >> d.bbox[3] >> d.angle >> d.reached >>
                             d.glyphs);
}

// Saves one page of text, 32 characters a line, in the font file at
// fontPath or, when given, the program bytes; false when a step fails.
bool SaveText(const std::string& pdfPath, const std::string& fontPath, const std::u16string& text,
              const std::string* program = nullptr) {
    void* pdf = pdfNewPDF();
    bool ok = pdfCreateNewPDFA(pdf, pdfPath.c_str()) && pdfAppend(pdf) &&
              (program ? pdfLoadFont(pdf, program->data(), static_cast<uint32_t>(program->size()), 10)
                       : pdfLoadFontExA(pdf, fontPath.c_str(), 10)) > 0;
    for (size_t at = 0; ok && at < text.size(); at += 32) {
        const std::u16string line = text.substr(at, 32);
        ok = pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(line.c_str()), 20, 780 - 20.0 * (at / 32));
    }
    ok = ok && pdfEndPage(pdf) && pdfCloseFile(pdf);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdfPath, &report)) << report;
    return ok;
}

TEST(TrueTypeMetrics, DescriptorTakesBoundsAndSlantFromTheProgram) {
    const char* fonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"};
    testsupport::TempDir dir;
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        const auto ft =
            RunTool({"/usr/bin/python3", "-c",
                     "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                     "h=f['head']\nprint(h.unitsPerEm,h.xMin,h.yMin,h.xMax,h.yMax,f['post'].italicAngle)",
                     font});
        ASSERT_EQ(ft.status, 0) << ft.output;
        std::istringstream in(ft.output);
        double upem = 0, bounds[4] = {0, 0, 0, 0}, angle = 0;
        ASSERT_TRUE(in >> upem >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3] >> angle);
        const std::string pdf = dir.Path("metrics.pdf");
        ASSERT_TRUE(SaveText(pdf, font, u"Bounds"));
        Descriptor d;
        ASSERT_TRUE(ProbeDescriptor(pdf, d));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.bbox[i], std::lround(bounds[i] * 1000 / upem)) << i;
        EXPECT_NEAR(d.angle, angle, 0.01);
    }
}

void PutU16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

// Offset of a table in a single-face program's directory, 0 when absent.
size_t TableOffset(const std::string& program, const char* tag) {
    auto u16 = [&](size_t at) {
        return static_cast<uint8_t>(program[at]) << 8 | static_cast<uint8_t>(program[at + 1]);
    };
    for (size_t i = 0, n = u16(4); i < n; ++i) {
        const size_t rec = 12 + 16 * i;
        if (program.compare(rec, 4, tag) == 0) return static_cast<size_t>(u16(rec + 8)) << 16 | u16(rec + 10);
    }
    return 0;
}

// Inverted head bounds and a slant past the vertical are damage: the
// descriptor keeps its estimate from the line metrics and an upright angle.
TEST(TrueTypeMetrics, DamagedBoundsAndSlantKeepTheEstimate) {
    const char* font = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
    const auto ft = RunTool({"/usr/bin/python3", "-c",
                             "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                             "print(f['head'].unitsPerEm,f['hhea'].ascent,f['hhea'].descent)",
                             font});
    ASSERT_EQ(ft.status, 0) << ft.output;
    std::istringstream in(ft.output);
    double upem = 0, ascent = 0, descent = 0;
    ASSERT_TRUE(in >> upem >> ascent >> descent);
    std::string program = testsupport::ReadFile(font);
    const size_t head = TableOffset(program, "head"), post = TableOffset(program, "post");
    ASSERT_TRUE(head != 0 && post != 0);
    PutU16(program, head + 36, 500);  // xMin past xMax
    PutU16(program, head + 40, 100);
    PutU16(program, post + 4, 0x7FFF);  // 32767 degrees
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("damaged.pdf");
    ASSERT_TRUE(SaveText(pdf, "", u"Damaged", &program));
    Descriptor d;
    ASSERT_TRUE(ProbeDescriptor(pdf, d));
    const double expected[4] = {0, static_cast<double>(std::lround(descent * 1000 / upem)), 1000,
                                static_cast<double>(std::lround(ascent * 1000 / upem))};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.bbox[i], expected[i]) << i;
    EXPECT_EQ(d.angle, 0);
}

// More distinct glyphs than one byte of codes holds: the compact subset's
// own character map still reaches every glyph it keeps, and the text reads
// back whole.
TEST(TrueTypeMetrics, CompactSubsetMapReachesEveryGlyph) {
    std::u16string text;
    for (char16_t c = 0x100; c <= 0x17F; ++c) text += c;
    for (char16_t c = 0x410; c <= 0x44F; ++c) text += c;
    for (char16_t c = 0x3B1; c <= 0x3C9; ++c) text += c;
    for (char16_t c = 0x391; c <= 0x3A9; ++c)
        if (c != 0x3A2) text += c;
    ASSERT_GT(text.size(), 224u);
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("many.pdf");
    ASSERT_TRUE(SaveText(pdf, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", text));
    Descriptor d;
    ASSERT_TRUE(ProbeDescriptor(pdf, d));
    EXPECT_GT(d.glyphs, 224);
    EXPECT_EQ(d.reached, d.glyphs - 1);  // all but .notdef, which needs no code

    std::string expected;
    for (char16_t c : text) {
        expected += static_cast<char>(0xC0 | (c >> 6));
        expected += static_cast<char>(0x80 | (c & 0x3F));
    }
    std::string got = RunTool({"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf, "-"}).output;
    std::string joined;
    for (char c : got)
        if (c != '\n' && c != ' ') joined += c;
    EXPECT_EQ(joined, expected);
}

}  // namespace
