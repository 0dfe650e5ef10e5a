// A page of 200 distinct Latin, Greek and Cyrillic characters in an
// embedded TrueType font, judged by qpdf, poppler and fontTools: the subset
// reads, extracts and renders as the full program does, at about the size a
// dedicated subsetter makes of the same characters.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kProbe = std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/tt_subset_page_probe.py";

std::u16string TwoHundredCharacters() {
    std::u16string text;
    for (char16_t c = 0x21; c <= 0x7E; ++c) text += c;  // 94 ASCII
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) text += c;            // 62 accented Latin letters
    for (char16_t c = 0x3B1; c <= 0x3C9; ++c) text += c;  // 25 Greek
    for (char16_t c = 0x430; c <= 0x442; ++c) text += c;  // 19 Cyrillic
    return text;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r') out += c;
    return out;
}

TEST(TrueTypeSubsetPage, TwoHundredCharactersReadExtractAndRenderAsTheFullFont) {
    if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "missing " << kSans;
    const std::u16string text = TwoHundredCharacters();
    ASSERT_EQ(text.size(), 200u);
    testsupport::TempDir dir;
    const std::string pdfPath = dir.Path("page.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, pdfPath.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GT(pdfLoadFontExA(pdf, kSans, 10), 0);
    for (size_t at = 0; at < text.size(); at += 25) {
        const std::u16string line = text.substr(at, 25);
        ASSERT_EQ(
            pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(line.c_str()), 20, 780 - 20.0 * (at / 25)),
            -1);
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdfPath, &report)) << report;
    const auto fonts = testsupport::PdfFonts(pdfPath);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_TRUE(testsupport::IsSubsetName(fonts[0].name)) << fonts[0].name;
    EXPECT_EQ(fonts[0].type, "CID TrueType");
    EXPECT_EQ(fonts[0].flags, "yes yes yes");
    const auto extracted = RunTool({"pdftotext", "-enc", "UTF-8", pdfPath, "-"});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    EXPECT_EQ(WithoutBlanks(extracted.output), Utf8(text));

    // fontTools reads the embedded program; the pyftsubset peer keeps the
    // same tables and, like the embedded program, the hints.
    const std::string textFile = dir.Path("text.txt");
    testsupport::WriteFile(textFile, Utf8(text));
    const auto probe = RunTool({"/usr/bin/python3", kProbe, pdfPath, kSans, textFile, dir.Path("")});
    ASSERT_EQ(probe.status, 0) << probe.output;
    std::istringstream in(probe.output);
    double decoded = 0, compressed = 0, glyphs = 0, peer = 0, peerDeflated = 0;
    ASSERT_TRUE(in >> decoded >> compressed >> glyphs >> peer >> peerDeflated) << probe.output;
    EXPECT_GT(glyphs, 200);
    EXPECT_LE(decoded, 1.2 * peer);
    EXPECT_LE(compressed, 1.2 * peerDeflated);

    // The reference embeds the whole program under the same glyph ids.
    int width = 0, height = 0, refWidth = 0, refHeight = 0;
    std::vector<testsupport::Rgb> pixels, refPixels;
    ASSERT_TRUE(testsupport::RenderPage(pdfPath, 1, 100, width, height, pixels));
    ASSERT_TRUE(testsupport::RenderPage(dir.Path("reference.pdf"), 1, 100, refWidth, refHeight, refPixels));
    ASSERT_EQ(width, refWidth);
    ASSERT_EQ(height, refHeight);
    size_t differing = 0, inked = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto& a = pixels[i];
        const auto& b = refPixels[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
        if (a.r < 128) ++inked;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(inked, 1000u);  // the page shows the text, not blank glyphs
}

}  // namespace
