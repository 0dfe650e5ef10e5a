// Text pages the engine writes, drawn by a rasterizer on the document at
// 150 dpi: standard fonts, a TrueType, a Type 1 and a CFF program, each at
// 9, 12 and 36 points, upright, on a page turned by /Rotate, under a text
// matrix turned by 90 degrees and at 50% horizontal scaling. Each page
// meets the fidelity rule against `mutool draw -N` and pdftoppm, and the
// ink of each line lies within 2 pixels of where mutool puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "render/text_ink.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Picture;
using textink::Band;
using textink::InkBox;

constexpr int kDpi = 150;
// The upright layout: three lines in a wide page. Turned pages hold the
// same layout on their side, so every picture is judged upright.
constexpr double kPageW = 432, kPageH = 216, kLeft = 12;

struct Line {
    double size, baseline;  // points, from the bottom of the upright page
};
constexpr Line kLines[] = {{36, 140}, {12, 90}, {9, 50}};

struct FontCase {
    const char* name;
    const char* standard;  // a standard font name, or null for a file
    const char* file;      // a program file; a Type 1 .pfb gets its .afm copied beside it
    const char* afm;
    const char* text;
};

const FontCase kFonts[] = {
    {"helvetica", "Helvetica", nullptr, nullptr, "Hamburgefonstiv 0123"},
    {"times-bolditalic", "Times-BoldItalic", nullptr, nullptr, "Hamburgefonstiv 0123"},
    {"courier", "Courier", nullptr, nullptr, "Hamburgefonstiv"},
    {"symbol", "Symbol", nullptr, nullptr, "abgdepqW \245\336"},
    {"zapfdingbats", "ZapfDingbats", nullptr, nullptr, "3456HIJ\252\253"},
    {"truetype-dejavu", nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr,
     "Hamburgefonstiv 0123"},
    {"type1-c059", nullptr, "/usr/share/fonts/X11/Type1/C059-Roman.pfb",
     "/usr/share/fonts/type1/urw-base35/C059-Roman.afm", "Hamburgefonstiv 0123"},
    {"cff-nimbussans", nullptr, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf", nullptr,
     "Hamburgefonstiv 0123"},
};

enum class Variant { Upright, PageRotate, TextMatrix, Scaled };

struct VariantCase {
    const char* name;
    Variant variant;
    // Quarter turns clockwise that bring our picture and the readers' back
    // to the upright layout: the engine draws a page unturned, the readers
    // turned by its /Rotate.
    int oursTurn, readersTurn;
};

const VariantCase kVariants[] = {
    {"upright", Variant::Upright, 0, 0},
    {"rotate90", Variant::PageRotate, 0, -1},
    {"matrix90", Variant::TextMatrix, 1, 1},
    {"tz50", Variant::Scaled, 0, 0},
};

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The font's file, with its .afm beside it in dir for a Type 1 program (the
// loader looks for the metrics next to the program).
std::string FontPath(const FontCase& font, const testsupport::TempDir& dir) {
    if (!font.afm) return font.file;
    const std::string stem = std::filesystem::path(font.file).stem().string();
    const std::string program = dir.Path(stem + ".pfb");
    if (!std::filesystem::exists(program)) {
        std::filesystem::copy_file(font.file, program);
        std::filesystem::copy_file(font.afm, dir.Path(stem + ".afm"));
    }
    return program;
}

bool SelectFont(void* pdf, const FontCase& font, const std::string& path, double size) {
    if (font.standard) return pdfSetFontA(pdf, font.standard, 0, 0, size) >= 1;
    return pdfLoadFontExA(pdf, path.c_str(), size) >= 1;
}

// One page of the three lines in a new file at path; our picture of it
// comes from a rasterizer on the document before it is closed.
bool MakePage(const FontCase& font, const VariantCase& v, const std::string& fontPath,
              const std::string& path, Picture& ours) {
    const bool sideways = v.variant == Variant::TextMatrix;
    const double w = sideways ? kPageH : kPageW, h = sideways ? kPageW : kPageH;
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) == -1 && pdfSetPageWidth(pdf, w) == -1 &&
              pdfSetPageHeight(pdf, h) == -1 && pdfAppend(pdf) == -1;
    if (ok && v.variant == Variant::PageRotate) ok = pdfSetOrientation(pdf, 90) == -1;
    if (ok && v.variant == Variant::Scaled) ok = pdfSetTextScaling(pdf, 50) == -1;
    ok = ok && SelectFont(pdf, font, fontPath, kLines[0].size);
    for (const Line& line : kLines) {
        if (!ok) break;
        ok = pdfChangeFontSize(pdf, line.size) == -1;
        if (!sideways) {
            ok = ok && pdfWriteTextA(pdf, font.text, kLeft, line.baseline) == -1;
        } else {
            // Turned a quarter anticlockwise: the upright point (x, y) lands on (kPageH - y, x).
            const double m[6] = {0, 1, -1, 0, kPageH - line.baseline, kLeft};
            ok = ok && pdfWriteTextMatrixA(pdf, m, font.text) == -1;
        }
    }
    ok = ok && pdfEndPage(pdf) == -1;
    if (ok) {
        ours = renderpictures::RasterizeCurrentPage(pdf, int(std::lround(w * kDpi / 72)),
                                                    int(std::lround(h * kDpi / 72)));
        ok = !ours.rgb.empty() && pdfCloseFile(pdf) == -1;
    }
    EXPECT_TRUE(ok) << font.name << " " << v.name << ": " << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return ok;
}

// Pixel rows of each line in the upright picture: from a little below the
// descenders to a little above the ascenders, apart from the next line.
std::vector<Band> LineBands() {
    std::vector<Band> bands;
    const double k = kDpi / 72.0;
    for (const Line& line : kLines) {
        const double lo = line.baseline - 0.35 * line.size - 3, hi = line.baseline + 1.05 * line.size + 3;
        bands.push_back({0, int(std::floor((kPageH - hi) * k)), int(std::lround(kPageW * k)),
                         int(std::ceil((kPageH - lo) * k))});
    }
    return bands;
}

TEST(TextFidelity, AuthoredPagesMeetTheRuleAndPlaceEachLine) {
    std::vector<std::string> missing;
    for (const char* tool : {"/usr/bin/mutool", "/usr/bin/pdftoppm"})
        if (!std::filesystem::exists(tool)) missing.push_back(tool);
    for (const FontCase& f : kFonts) {
        if (f.file && !std::filesystem::exists(f.file)) missing.push_back(f.file);
        if (f.afm && !std::filesystem::exists(f.afm)) missing.push_back(f.afm);
    }
    if (!missing.empty()) {
        if (UnderCi()) FAIL() << "missing under CI: " << missing.front();
        GTEST_SKIP() << "missing: " << missing.front();
    }

    testsupport::TempDir dir;
    const std::vector<Band> bands = LineBands();
    for (const FontCase& font : kFonts) {
        const std::string fontPath = font.file ? FontPath(font, dir) : std::string();
        for (const VariantCase& v : kVariants) {
            const std::string name = std::string(font.name) + "-" + v.name;
            SCOPED_TRACE(name);
            const std::string pdfPath = dir.Path(name + ".pdf");
            Picture ours, mutool, poppler;
            if (!MakePage(font, v, fontPath, pdfPath, ours)) continue;
            ASSERT_TRUE(testsupport::RenderPageMutool(pdfPath, 1, kDpi, mutool));
            ASSERT_TRUE(testsupport::RenderPagePoppler(pdfPath, 1, kDpi, poppler));
            ours = testsupport::QuarterTurn(ours, v.oursTurn);
            mutool = testsupport::QuarterTurn(mutool, v.readersTurn);
            poppler = testsupport::QuarterTurn(poppler, v.readersTurn);
            // The page's own size: the crop box is the media box here.
            EXPECT_EQ(ours.width, int(std::lround(kPageW * kDpi / 72)));
            EXPECT_EQ(ours.height, int(std::lround(kPageH * kDpi / 72)));
            renderpictures::CutToCommonArea(mutool, poppler);
            renderpictures::CutToCommonArea(ours, mutool);
            renderpictures::CutToCommonArea(mutool, poppler);

            const double peers = testsupport::Psnr(mutool, poppler), psnr = testsupport::Psnr(ours, mutool);
            std::printf("[ figures  ] %-28s ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                        name.c_str(), psnr, peers);
            std::string why;
            EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;

            for (size_t i = 0; i < bands.size(); ++i) {
                const InkBox want = textink::FindInk(mutool, bands[i]),
                             got = textink::FindInk(ours, bands[i]);
                ASSERT_TRUE(want.found) << "mutool drew no ink for the " << kLines[i].size << " pt line";
                EXPECT_TRUE(textink::Near(got, want, 2))
                    << kLines[i].size << " pt line: ours " << textink::Describe(got) << ", mutool "
                    << textink::Describe(want);
            }
        }
    }
}

// The ink finder on pictures small enough to check by hand.
TEST(TextFidelity, InkBoxesOfBands) {
    // 6 x 4 white, with dark pixels at (1, 0), (4, 1) and (2, 3), and a
    // mid grey at (5, 2) that is not dark enough (grey 128 is not ink).
    Picture p = testsupport::PictureFromRgb(6, 4, std::string(6 * 4 * 3, '\xFF'));
    auto set = [&p](int x, int y, int v) {
        for (int c = 0; c < 3; ++c) p.rgb[(size_t(y) * 6 + size_t(x)) * 3 + size_t(c)] = uint8_t(v);
    };
    set(1, 0, 0);
    set(4, 1, 100);
    set(2, 3, 127);
    set(5, 2, 128);
    struct Case {
        const char* what;
        Band band;
        const char* want;
    };
    const Case cases[] = {
        {"whole picture", {0, 0, 6, 4}, "x 1..4, y 0..3"},
        {"top two rows", {0, 0, 6, 2}, "x 1..4, y 0..1"},
        {"only the mid grey", {5, 2, 6, 3}, "no ink"},
        {"band beyond the picture", {3, 1, 60, 40}, "x 4..4, y 1..1"},
        {"empty band", {2, 2, 2, 4}, "no ink"},
    };
    for (const Case& c : cases) EXPECT_EQ(textink::Describe(textink::FindInk(p, c.band)), c.want) << c.what;

    const InkBox a{true, 10, 20, 30, 40};
    EXPECT_TRUE(textink::Near(a, {true, 12, 18, 31, 42}, 2));
    EXPECT_FALSE(textink::Near(a, {true, 13, 20, 30, 40}, 2));
    EXPECT_FALSE(textink::Near(a, {false, 10, 20, 30, 40}, 2));
}

}  // namespace
