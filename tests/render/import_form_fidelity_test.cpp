// A page of an import file drawn by pdfRenderPDFFileExA at 150 dpi whose
// form XObject carries its own /F1, /Im0 and /GS0, the same keys as the
// page's own resources but other fonts, images and alphas, and draws a
// form nested two levels deep, each level with a graphics state of its
// own. Judged against `mutool draw -N` and pdftoppm by the fidelity rule.
// The page's own image is masked out of all three pictures until images of
// import-file pages are drawn; the form's private image is judged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;
using testsupport::StreamObj;

// A Type 3 font of one glyph, 'a', one em wide, drawn by proc (object
// procRef).
std::string Type3Font(const std::string& procRef) {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /a " +
           procRef +
           " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
           "/Widths [1000] /Resources << >> >>";
}

// Paints the pixels x0..x1-1, y0..y1-1 (rows from the top) white.
void Blank(Picture& p, int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + size_t(c)] = 255;
}

std::string FormsPage() {
    const std::string pageContent =
        "q 80 0 0 80 10 110 cm /Im0 Do Q\n"
        "/GS0 gs 0 g BT /F1 40 Tf 10 50 Td (aa) Tj ET\n"
        "0.9 0.5 0.1 rg 10 10 120 30 re f\n"
        "q 1 0 0 1 150 0 cm /Fm0 Do Q\n";
    const std::string formContent =
        "q 80 0 0 80 10 110 cm /Im0 Do Q\n"
        "0 0 1 rg BT /F1 40 Tf 10 50 Td (aa) Tj ET\n"
        "/GS0 gs 0.9 0.5 0.1 rg 10 10 120 30 re f\n"
        "q 1 0 0 1 100 110 cm /Fm1 Do Q\n";
    const std::string levelOne = "/GS0 gs 1 0 0 rg 0 0 40 40 re f q 1 0 0 1 10 10 cm /Fm1 Do Q";
    const std::string levelTwo = "/GS0 gs 0 0.6 0 rg 0 0 30 50 re f";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        // 3: the page; its /F1 draws squares, its /Im0 is 2 x 2, its /GS0 opaque.
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        ">> /XObject << /Im0 7 0 R /Fm0 8 0 R >> /ExtGState << /GS0 << /ca 1 >> >> >> >>",
        StreamObj("", pageContent),
        Type3Font("6 0 R"),
        StreamObj("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
        StreamObj(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
            std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12)),
        // 8: the form; its /F1 draws triangles, its /Im0 is 2 x 1, its /GS0 half alpha.
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 150 200] /Resources << /Font << /F1 9 0 R >> "
                  "/XObject << /Im0 11 0 R /Fm1 12 0 R >> /ExtGState << /GS0 << /ca 0.5 >> >> >>",
                  formContent),
        Type3Font("10 0 R"),
        StreamObj("", "1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l f"),
        StreamObj(
            "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
            std::string("\x00\xFF\xFF\xFF\x00\xFF", 6)),
        // 12 and 13: the nested forms, both named Fm1 in their parents, each
        // with a /GS0 of its own.
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 45 80] /Resources << /XObject << /Fm1 13 0 R >> "
                  "/ExtGState << /GS0 << /ca 0.3 >> >> >>",
                  levelOne),
        StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 30 50] /Resources << /ExtGState << /GS0 << /ca 0.8 "
            "/BM /Multiply >> >> >>",
            levelTwo),
    });
}

TEST(ImportFormFidelity, PrivateResourcesOfFormsMeetTheRule) {
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("forms.pdf");
    testsupport::WriteFile(pdf, FormsPage());
    constexpr int kDpi = 150;
    const std::string bmp = dir.Path("forms.bmp");
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(pdf, bmp, kDpi));
    Picture ours, mutool, poppler;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
    ASSERT_TRUE(testsupport::RenderPageMutool(pdf, 1, kDpi, mutool));
    ASSERT_TRUE(testsupport::RenderPagePoppler(pdf, 1, kDpi, poppler));
    renderpictures::CutToCommonArea(mutool, poppler);
    renderpictures::CutToCommonArea(ours, mutool);
    renderpictures::CutToCommonArea(mutool, poppler);
    // The page's image covers 10..90 x 110..190 points: 21..188 pixels
    // from the top-left on both axes.
    for (Picture* p : {&ours, &mutool, &poppler}) Blank(*p, 16, 16, 193, 193);
    std::printf("[ figures  ] forms: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                testsupport::Psnr(ours, mutool), testsupport::Psnr(mutool, poppler));
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
}

}  // namespace
