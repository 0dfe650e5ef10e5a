// Transparency pictures judged by two independent readers: blend modes over
// a colour ramp, transparency groups (isolated, non-isolated, knockout),
// alpha and luminosity soft masks, and the soft masks and groups this
// engine writes itself. Every picture is rendered at 150 dpi and must meet
// the fidelity rule against `mutool draw -N` and pdftoppm.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
constexpr double kPageW = 200, kPageH = 120;

// Sixteen vertical stripes from dark teal to light orange with a white and
// a black stripe at the ends: every blend meets dark, light and mid values.
std::string Ramp() {
    std::string s = "1 g 0 0 12.5 120 re f 0 g 187.5 0 12.5 120 re f\n";
    for (int i = 1; i < 15; ++i) {
        const double t = i / 15.0;
        using zorva::FloatToFixedInv;
        s += FloatToFixedInv(0.05 + 0.9 * t, 3) + " " + FloatToFixedInv(0.35 + 0.45 * t, 3) + " " +
             FloatToFixedInv(0.4 - 0.3 * t, 3) + " rg " + FloatToFixedInv(i * 12.5, 1) + " 0 12.5 120 re f\n";
    }
    return s;
}

// The file at pdfPath opened as import file and rendered by
// pdfRenderPDFFileExA, judged against the readers.
void JudgeImportRender(const char* label, const testsupport::TempDir& dir, const std::string& pdfPath) {
    const std::string bmp = dir.Path("ours.bmp");
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(pdfPath, bmp, kDpi)) << label;
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << label;
    testsupport::ExpectMeetsReaders(label, pdfPath, kDpi, ours);
}

void JudgeGeneratedPdf(const char* label, const std::vector<std::string>& objects) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf");
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));
    JudgeImportRender(label, dir, path);
}

std::string PageObject(const std::string& resources) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] /Contents 4 0 R /Resources << " + resources +
           " >> >>";
}

const char* const kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* const kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

TEST(TransparencyFidelity, BlendModesOverAColourRamp) {
    const char* const modes[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                 "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                 "HardLight", "SoftLight",  "Difference", "Exclusion",
                                 "Hue",       "Saturation", "Color",      "Luminosity"};
    // Four bands across the ramp: red, a light green, blue at 0.8 alpha and
    // a mid grey.
    const std::string bands =
        "/B gs 0.9 0.1 0.1 rg 0 90 200 25 re f 0.6 0.9 0.5 rg 0 60 200 25 re f "
        "/B8 gs 0.1 0.2 0.9 rg 0 30 200 25 re f /B gs 0.5 g 0 5 200 20 re f\n";
    for (const char* mode : modes) {
        const std::string m = mode;
        JudgeGeneratedPdf(mode, {kCatalog, kPages,
                                 PageObject("/ExtGState << /B << /BM /" + m + " /ca 1 >> /B8 << /BM /" + m +
                                            " /ca 0.8 >> >>"),
                                 testsupport::StreamObj("", Ramp() + bands)});
    }
}

// Two overlapping squares, red then blue, inside each kind of group drawn
// at fill alpha 0.5; the knockout group's squares are themselves at 0.5.
TEST(TransparencyFidelity, GroupsAtHalfAlpha) {
    const std::string squares = "0.9 0.1 0.1 rg 10 10 60 60 re f 0.1 0.2 0.9 rg 40 40 60 60 re f";
    const std::string halfSquares = "/H gs " + squares;
    const std::string content = Ramp() +
                                "q /H gs 0.55 0 0 0.55 0 5 cm /Gi Do Q\n"
                                "q /H gs 0.55 0 0 0.55 65 5 cm /Gn Do Q\n"
                                "/Gk Do\n";
    const std::string half = "/ExtGState << /H << /ca 0.5 /CA 0.5 >> >>";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 110 110] ";
    JudgeGeneratedPdf("groups",
                      {kCatalog, kPages, PageObject(half + " /XObject << /Gi 5 0 R /Gn 6 0 R /Gk 7 0 R >>"),
                       testsupport::StreamObj("", content),
                       testsupport::StreamObj(form + "/Group << /S /Transparency /I true >>", squares),
                       testsupport::StreamObj(form + "/Group << /S /Transparency >>", squares),
                       testsupport::StreamObj(form + "/Matrix [0.55 0 0 0.55 130 5] /Resources << " + half +
                                                  " >> /Group << /S /Transparency /K true >>",
                                              halfSquares)});
}

// A filled circle as an alpha mask, and grey steps as a luminosity mask on
// a black and on a white backdrop; each masks a blue fill over its third
// of the ramp.
const char* const kCircleMask =
    "0 g 60 60 m 60 76.57 46.57 90 30 90 c 13.43 90 0 76.57 0 60 c 0 43.43 13.43 30 30 30 c "
    "46.57 30 60 43.43 60 60 c f";
const char* const kStepsMask = "0.25 g 5 10 15 100 re f 0.5 g 22 10 15 100 re f 1 g 40 10 15 100 re f";
const char* const kMaskGroup = "/Type /XObject /Subtype /Form /BBox [0 0 66 120] /Group << /S /Transparency ";

TEST(TransparencyFidelity, SoftMasks) {
    const std::string content = Ramp() +
                                "q /Ma gs 0.1 0.2 0.9 rg 0 0 66 120 re f Q\n"
                                "q 1 0 0 1 67 0 cm /Ml gs 0.1 0.2 0.9 rg 0 0 66 120 re f Q\n"
                                "q 1 0 0 1 134 0 cm /Mw gs 0.1 0.2 0.9 rg 0 0 66 120 re f Q\n";
    const std::string group = kMaskGroup;
    JudgeGeneratedPdf("soft masks",
                      {kCatalog, kPages,
                       PageObject("/ExtGState << /Ma << /SMask << /S /Alpha /G 5 0 R >> >> "
                                  "/Ml << /SMask << /S /Luminosity /G 6 0 R /BC [0] >> >> "
                                  "/Mw << /SMask << /S /Luminosity /G 6 0 R /BC [1] >> >> >>"),
                       testsupport::StreamObj("", content), testsupport::StreamObj(group + ">>", kCircleMask),
                       testsupport::StreamObj(group + "/CS /DeviceGray >>", kStepsMask)});
}

// The steps through an inverting transfer function: the fill shows where
// the mask group paints nothing and fades where it paints white. `mutool
// draw` leaves the transfer function out of soft masks, so pdftoppm alone
// judges this picture, at the fidelity rule's floor.
TEST(TransparencyFidelity, SoftMaskThroughAnInvertingTransfer) {
    const std::string group = kMaskGroup;
    const std::string pdf = testsupport::BuildPdf(
        {kCatalog, kPages,
         PageObject("/ExtGState << /Mt << /SMask << /S /Luminosity /G 5 0 R /BC [0] /TR 6 0 R >> >> >>"),
         testsupport::StreamObj("", Ramp() + "q 1 0 0 1 67 0 cm /Mt gs 0.1 0.2 0.9 rg 0 0 66 120 re f Q\n"),
         testsupport::StreamObj(group + "/CS /DeviceGray >>", kStepsMask),
         "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"});
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path, pdf);
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi));
    Picture ours, poppler;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, kDpi, poppler));
    renderpictures::CutToCommonArea(ours, poppler);
    const double psnr = testsupport::Psnr(ours, poppler);
    std::printf("[ figures  ] inverting transfer: ours vs pdftoppm %.2f dB\n", psnr);
    EXPECT_GE(psnr, 20.0);  // the fidelity rule's floor
}

uint32_t Packed(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The ramp drawn through the exports.
void DrawRamp(void* pdf) {
    pdfSetFillColor(pdf, Packed(255, 255, 255));
    pdfRectangle(pdf, ZORVA_FILL, 0, 0, 12.5, kPageH);
    for (int i = 1; i < 16; ++i) {
        const double t = i / 15.0;
        pdfSetFillColor(pdf, i == 15 ? 0
                                     : Packed(int(255 * (0.05 + 0.9 * t)), int(255 * (0.35 + 0.45 * t)),
                                              int(255 * (0.4 - 0.3 * t))));
        pdfRectangle(pdf, ZORVA_FILL, i * 12.5, 0, 12.5, kPageH);
    }
}

void* NewDocument(const std::string& path) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    EXPECT_EQ(pdfSetPageWidth(pdf, kPageW), -1);
    EXPECT_EQ(pdfSetPageHeight(pdf, kPageH), -1);
    EXPECT_EQ(pdfAppend(pdf), -1);
    return pdf;
}

// A soft mask made through the exports, drawn by a rasterizer on the
// document being built, against the readers' pictures of the saved file.
TEST(TransparencyFidelity, OwnSoftMasks) {
    // The mask's group made as a transparency group, or as a plain template
    // that the writer must still give its group entry.
    for (const bool plain : {false, true})
        for (const int type : {ZORVA_SOFTMASK_ALPHA, ZORVA_SOFTMASK_LUMINOSITY}) {
            const std::string label =
                std::string(type == ZORVA_SOFTMASK_ALPHA ? "own alpha mask" : "own luminosity mask") +
                (plain ? " on a plain template" : "");
            SCOPED_TRACE(label);
            testsupport::TempDir dir;
            const std::string path = dir.Path("own.pdf");
            void* pdf = NewDocument(path);
            DrawRamp(pdf);
            const int32_t tmpl =
                plain ? pdfBeginTemplate(pdf, kPageW, kPageH)
                      : pdfBeginTransparencyGroup(pdf, 0, 0, ZORVA_CS_DEVICE_RGB, 0, 0, kPageW, kPageH);
            ASSERT_GT(tmpl, 0);
            pdfSetFillColor(pdf, Packed(255, 255, 255));
            pdfDrawCircle(pdf, ZORVA_FILL, 60, 60, 40);
            pdfSetFillColor(pdf, Packed(128, 128, 128));
            pdfRectangle(pdf, ZORVA_FILL, 110, 20, 70, 80);
            ASSERT_EQ(pdfEndTemplate(pdf), -1);
            const int32_t mask = pdfCreateSoftMask(pdf, tmpl, type, 0);
            ASSERT_GT(mask, 0);
            ASSERT_EQ(pdfSetExtGState(pdf, mask), -1);
            pdfSetFillColor(pdf, Packed(25, 50, 230));
            pdfRectangle(pdf, ZORVA_FILL, 0, 0, kPageW, kPageH);
            ASSERT_EQ(pdfEndPage(pdf), -1) << pdfGetErrorMessage(pdf);
            const int w = int(kPageW * kDpi / 72 + 0.5), h = int(kPageH * kDpi / 72 + 0.5);
            const Picture ours = renderpictures::RasterizeCurrentPage(pdf, w, h);
            ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
            pdfDeletePDF(pdf);
            ASSERT_EQ(ours.width, w);
            testsupport::ExpectMeetsReaders(label, path, kDpi, ours);
        }
}

// Transparency groups made through the exports, saved, and the saved file
// rendered by pdfRenderPDFFileExA.
TEST(TransparencyFidelity, OwnGroups) {
    const struct {
        const char* label;
        int isolated, knockout;
    } cases[] = {
        {"own isolated group", 1, 0}, {"own non-isolated group", 0, 0}, {"own knockout group", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const std::string path = dir.Path("own.pdf");
        void* pdf = NewDocument(path);
        DrawRamp(pdf);
        ZorvaExtGState half;
        pdfInitExtGState(&half);
        half.fillAlpha = 0.5f;
        half.strokeAlpha = 0.5f;
        const int32_t halfGs = pdfCreateExtGState(pdf, &half);
        ASSERT_GT(halfGs, 0);
        const int32_t group =
            pdfBeginTransparencyGroup(pdf, c.isolated, c.knockout, ZORVA_CS_DEVICE_RGB, 0, 0, 110, 110);
        ASSERT_GT(group, 0);
        if (c.knockout) {
            ASSERT_EQ(pdfSetExtGState(pdf, halfGs), -1);
        }
        pdfSetFillColor(pdf, Packed(230, 25, 25));
        pdfRectangle(pdf, ZORVA_FILL, 10, 10, 60, 60);
        pdfSetFillColor(pdf, Packed(25, 50, 230));
        pdfRectangle(pdf, ZORVA_FILL, 40, 40, 60, 60);
        ASSERT_EQ(pdfEndTemplate(pdf), -1);
        if (!c.knockout) {
            ASSERT_EQ(pdfSetExtGState(pdf, halfGs), -1);
        }
        ASSERT_EQ(pdfPlaceTemplate(pdf, group, 40, 5, 110, 110), -1) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfEndPage(pdf), -1) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);
        JudgeImportRender(c.label, dir, path);
    }
}

}  // namespace
