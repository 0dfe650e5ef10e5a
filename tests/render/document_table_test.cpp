// A table of generated documents, each drawn through the public drawing
// exports, saved, and rendered at 150 dpi twice: by a rasterizer on the
// document being built and by pdfRenderPDFFileExA from the saved file
// opened as import file. Both pictures meet the fidelity rule against
// `mutool draw -N` and pdftoppm. Rows in CMYK, Separation and DeviceN
// colours are judged at the centres of their patches against the
// renderer's own colour formula, byte for byte, and their shapes against
// mutool as black-and-white masks. Each row prints its figures.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
// At 150 dpi the page is exactly 600 x 450 pixels (288 * 150 / 72 and 216 * 150 / 72), so no
// picture size depends on how a fraction is rounded.
constexpr double kPageW = 288, kPageH = 216;

// A colour value as the renderer turns it into a byte: round half to even.
int Byte(double v) {
    // Clamping comes first so that the result stays within 0..255. nearbyint follows the current
    // rounding mode, by default ties to even: a scaled 76.5 becomes 76, while 127.5 becomes 128.
    v = std::min(1.0, std::max(0.0, v));
    return static_cast<int>(std::nearbyint(v * 255));
}

// Kept in page points rather than pixels; the test scales the centre and flips y when it looks up
// the pixel.
struct Patch {
    double x, y;  // centre in page points, origin bottom left
    int r, g, b;  // expected bytes
};

// The drawing appends the patches it paints, with their expected bytes;
// shape rows paint none.
using Draw = std::function<void(void* pdf, std::vector<Patch>& patches)>;

// The name also forms the row's .pdf and .bmp file names and its recorded property, so it must be
// unique and fit for a file name.
struct Row {
    const char* name;
    Draw draw;
    // The page's /Rotate: the engine draws the page unturned, the readers
    // turned, so their pictures are turned back.
    int rotate = 0;
};

// The first component lands in the lowest byte: Packed(200, 30, 30) is 0x1E1EC8. Grey uses one
// argument, RGB three and CMYK four. Nothing is masked, so a value above 255 would spill into the
// next component.
uint32_t Packed(int b0, int b1 = 0, int b2 = 0, int b3 = 0) {
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

int32_t AlphaState(void* pdf, float fill, float stroke, int32_t blend) {
    ZorvaExtGState gs;
    // Initialise before setting: the fields not assigned below keep the values that
    // pdfInitExtGState gives them.
    pdfInitExtGState(&gs);
    gs.fillAlpha = fill;
    gs.strokeAlpha = stroke;
    gs.blendMode = blend;
    return pdfCreateExtGState(pdf, &gs);
}

// Each step turns 144 degrees (4 * pi / 5), starting at the top, so the corners come at 90, 234,
// 18, 162 and 306 degrees and the outline crosses itself. The middle pentagon is wound twice: the
// nonzero rule fills it, even-odd leaves it open. With ZORVA_NO_PAINT as mode the star serves as a
// clip path.
void Star(void* pdf, double cx, double cy, double r, int32_t mode) {
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0) pdfMoveTo(pdf, x, y);
        else pdfLineTo(pdf, x, y);
    }
    pdfClosePath(pdf, mode);
}

// Patches of 40 x 40 points in rows of five from the top left; the drawing
// sets the colour before each patch.
void PatchAt(void* pdf, int i, std::vector<Patch>& patches, int r, int g, int b) {
    // Patch 0 has its corner at 14, 162 and its centre at 34, 182; patch 5 starts the second row
    // at 14, 108. A step of 54 leaves 14 points between patches. Four rows fit, the last at y = 0,
    // so i must stay below 20.
    const double x = 14 + (i % 5) * 54, y = kPageH - 54 - (i / 5) * 54;
    pdfRectangle(pdf, ZORVA_FILL, x, y, 40, 40);
    patches.push_back({x + 20, y + 20, r, g, b});
}

// Rows are independent, since each is drawn into a document of its own; a drawing may therefore
// leave its state changed at the end. Rows that add patches are judged by colour formula and mask,
// the others by their full pictures.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.push_back({"filled_paths", [](void* pdf, std::vector<Patch>&) {
                        pdfSetFillColor(pdf, Packed(200, 30, 30));
                        pdfRectangle(pdf, ZORVA_FILL, 20, 20, 120, 80);
                        pdfSetFillColor(pdf, Packed(30, 60, 200));
                        pdfTriangle(pdf, ZORVA_FILL, 100, 40, 260, 60, 180, 200);
                        pdfSetFillColor(pdf, Packed(20, 160, 60));
                        pdfDrawCircle(pdf, ZORVA_FILL, 220, 150, 45);
                    }});
    rows.push_back({"stroked_paths", [](void* pdf, std::vector<Patch>&) {
                        pdfSetLineWidth(pdf, 6);
                        pdfSetStrokeColor(pdf, Packed(10, 10, 120));
                        pdfSetLineJoinStyle(pdf, ZORVA_JOIN_MITER);
                        pdfMoveTo(pdf, 20, 20);
                        pdfLineTo(pdf, 80, 190);
                        pdfLineTo(pdf, 140, 30);
                        pdfLineTo(pdf, 200, 180);
                        pdfStrokePath(pdf);
                        pdfSetLineJoinStyle(pdf, ZORVA_JOIN_ROUND);
                        pdfSetLineCapStyle(pdf, ZORVA_CAP_SQUARE);
                        pdfSetStrokeColor(pdf, Packed(160, 20, 20));
                        pdfRectangle(pdf, ZORVA_STROKE, 210, 30, 60, 150);
                    }});
    rows.push_back({"curves", [](void* pdf, std::vector<Patch>&) {
                        pdfSetLineWidth(pdf, 3);
                        pdfSetFillColor(pdf, Packed(250, 180, 40));
                        pdfSetStrokeColor(pdf, Packed(90, 30, 10));
                        pdfMoveTo(pdf, 20, 100);
                        pdfBezier_1_2_3(pdf, 60, 230, 120, -40, 160, 100);
                        pdfBezier_1_3(pdf, 220, 200, 270, 100);
                        // This curve ends at 20, 100, where the path began, so closing it adds no
                        // visible line before the fill and stroke.
                        pdfBezier_2_3(pdf, 150, 10, 20, 100);
                        pdfClosePath(pdf, ZORVA_FILL_STROKE);
                        pdfEllipse(pdf, ZORVA_STROKE, 180, 130, 90, 60);
                    }});
    rows.push_back({"winding_rules", [](void* pdf, std::vector<Patch>&) {
                        pdfSetFillColor(pdf, Packed(40, 40, 40));
                        // The same star under both rules, side by side: only the second may show a
                        // hole in the middle.
                        Star(pdf, 75, 108, 90, ZORVA_FILL);
                        Star(pdf, 213, 108, 90, ZORVA_FILL_EVEN_ODD);
                    }});
    rows.push_back({"clipped_paths", [](void* pdf, std::vector<Patch>&) {
                        // A clip can only be narrowed, not widened, within a graphics state; the
                        // restore further down is what brings the whole page back.
                        pdfSaveGraphicState(pdf);
                        pdfDrawCircle(pdf, ZORVA_NO_PAINT, 144, 108, 80);
                        pdfClipPath(pdf, ZORVA_CLIP_NONZERO, ZORVA_NO_PAINT);
                        // Eight stripes of 26 points run from x = 40 to 248 and so cover the whole
                        // clip circle, which spans 64 to 224.
                        for (int i = 0; i < 8; ++i) {
                            pdfSetFillColor(pdf, Packed(30 * i, 255 - 30 * i, 128));
                            pdfRectangle(pdf, ZORVA_FILL, 40 + 26 * i, 0, 26, 216);
                        }
                        // The second clip intersects the first. Under even-odd the star's middle
                        // is outside the clip, so the black page-wide rectangle darkens only the
                        // five points and the stripes stay visible in the pentagon and around the
                        // star.
                        Star(pdf, 144, 108, 70, ZORVA_NO_PAINT);
                        pdfClipPath(pdf, ZORVA_CLIP_EVEN_ODD, ZORVA_NO_PAINT);
                        pdfSetFillColor(pdf, Packed(0, 0, 0));
                        pdfRectangle(pdf, ZORVA_FILL, 0, 0, 288, 216);
                        pdfRestoreGraphicState(pdf);
                        pdfSetFillColor(pdf, Packed(200, 0, 200));
                        // This square lies to the right of the circle, so it shows only if the
                        // restore really dropped both clips.
                        pdfRectangle(pdf, ZORVA_FILL, 240, 10, 30, 30);
                    }});
    rows.push_back({"nested_save_restore", [](void* pdf, std::vector<Patch>&) {
                        for (int i = 0; i < 6; ++i) {
                            pdfSaveGraphicState(pdf);
                            // The offsets add up because each level is saved inside the one
                            // before: at the sixth the origin is at 108, 72, and the rectangle
                            // starts at 118, 82 with a size of 60 x 50.
                            pdfTranslateCoords(pdf, 18, 12);
                            pdfSetFillColor(pdf, Packed(40 * i, 100, 250 - 40 * i));
                            pdfSetLineWidth(pdf, 1 + i);
                            pdfRectangle(pdf, ZORVA_FILL_STROKE, 10, 10, 120 - 12 * i, 90 - 8 * i);
                        }
                        for (int i = 0; i < 6; ++i) pdfRestoreGraphicState(pdf);
                        // Back in the page's own state: black, width 1, no offset.
                        pdfRectangle(pdf, ZORVA_FILL_STROKE, 240, 160, 30, 30);
                    }});
    rows.push_back({"rotation", [](void* pdf, std::vector<Patch>&) {
                        for (int i = 0; i < 6; ++i) {
                            pdfSaveGraphicState(pdf);
                            // The turn is about the page centre, and the restore in each pass
                            // keeps the angles from adding up: the bars stand at 0, 15, 30, 45, 60
                            // and 75 degrees.
                            pdfRotateCoords(pdf, 15 * i, 144, 108);
                            pdfSetFillColor(pdf, Packed(255 - 35 * i, 35 * i, 90));
                            pdfRectangle(pdf, ZORVA_FILL, 144, 100, 110, 16);
                            pdfRestoreGraphicState(pdf);
                        }
                    }});
    rows.push_back({"quarter_turned_thick_strokes", [](void* pdf, std::vector<Patch>&) {
                        pdfRotateCoords(pdf, 90, 144, 108);
                        pdfSetLineWidth(pdf, 12);
                        pdfSetStrokeColor(pdf, Packed(0, 80, 160));
                        pdfMoveTo(pdf, 60, 60);
                        pdfLineTo(pdf, 230, 80);
                        pdfLineTo(pdf, 100, 150);
                        pdfStrokePath(pdf);
                        pdfSetLineWidth(pdf, 20);
                        pdfSetStrokeColor(pdf, Packed(180, 40, 0));
                        pdfMoveTo(pdf, 200, 20);
                        pdfLineTo(pdf, 200, 200);
                        pdfStrokePath(pdf);
                    }});
    rows.push_back({"dotted_round_caps", [](void* pdf, std::vector<Patch>&) {
                        pdfSetLineWidth(pdf, 4);
                        pdfSetLineCapStyle(pdf, ZORVA_CAP_ROUND);
                        // Dashes of length zero show only through their caps: with round caps each
                        // one is a dot 4 points wide, and a dot every 2 points makes them overlap.
                        // Butt caps would paint nothing.
                        pdfSetLineDashPattern(pdf, "0 2", 0);
                        for (int i = 0; i < 8; ++i) {
                            pdfMoveTo(pdf, 20, 20 + 24 * i);
                            pdfLineTo(pdf, 268, 30 + 24 * i);
                            pdfStrokePath(pdf);
                        }
                        // A phase of 3 starts the circle three points into the first 12-point
                        // dash; the pattern repeats every 26 points.
                        pdfSetLineDashPattern(pdf, "12 6 2 6", 3);
                        pdfSetLineCapStyle(pdf, ZORVA_CAP_BUTT);
                        pdfSetLineWidth(pdf, 3);
                        pdfDrawCircle(pdf, ZORVA_STROKE, 144, 108, 60);
                    }});
    rows.push_back({"translucent_polyline", [](void* pdf, std::vector<Patch>&) {
                        // Half-transparent strokes show whether the line is painted as one shape.
                        // Where it crosses or joins itself it must not grow darker, as it would if
                        // each segment were blended separately.
                        pdfSetExtGState(pdf, AlphaState(pdf, 1, 0.5f, ZORVA_BLEND_NORMAL));
                        pdfSetLineWidth(pdf, 14);
                        pdfSetLineJoinStyle(pdf, ZORVA_JOIN_MITER);
                        pdfSetStrokeColor(pdf, Packed(0, 0, 200));
                        pdfMoveTo(pdf, 20, 30);
                        for (int i = 1; i < 12; ++i) pdfLineTo(pdf, 20 + 22 * i, i % 2 ? 180 : 30);
                        // The zigzag has reached 262, 180; this long way back cuts across its
                        // earlier legs and gives the self-crossings.
                        pdfLineTo(pdf, 30, 110);
                        pdfStrokePath(pdf);
                    }});
    rows.push_back({"fill_alpha", [](void* pdf, std::vector<Patch>&) {
                        pdfSetFillColor(pdf, Packed(220, 30, 30));
                        pdfRectangle(pdf, ZORVA_FILL, 30, 30, 140, 120);
                        pdfSetExtGState(pdf, AlphaState(pdf, 0.4f, 1, ZORVA_BLEND_NORMAL));
                        pdfSetFillColor(pdf, Packed(30, 30, 220));
                        pdfRectangle(pdf, ZORVA_FILL, 110, 70, 150, 120);
                        // The new state replaces the fill alpha of 0.4 with 0.7; the two are not
                        // multiplied.
                        pdfSetExtGState(pdf, AlphaState(pdf, 0.7f, 1, ZORVA_BLEND_NORMAL));
                        pdfSetFillColor(pdf, Packed(30, 200, 30));
                        pdfDrawCircle(pdf, ZORVA_FILL, 140, 108, 50);
                    }});
    rows.push_back({"blend_modes", [](void* pdf, std::vector<Patch>&) {
                        pdfSetFillColor(pdf, Packed(240, 200, 40));
                        pdfRectangle(pdf, ZORVA_FILL, 10, 10, 268, 90);
                        pdfSetFillColor(pdf, Packed(40, 90, 200));
                        pdfRectangle(pdf, ZORVA_FILL, 10, 110, 268, 90);
                        const int32_t modes[] = {ZORVA_BLEND_MULTIPLY, ZORVA_BLEND_SCREEN, ZORVA_BLEND_DARKEN,
                                                 ZORVA_BLEND_LIGHTEN, ZORVA_BLEND_DIFFERENCE};
                        for (int i = 0; i < 5; ++i) {
                            pdfSaveGraphicState(pdf);
                            pdfSetExtGState(pdf, AlphaState(pdf, 1, 1, modes[i]));
                            pdfSetFillColor(pdf, Packed(200, 60 + 30 * i, 120));
                            // Each bar runs from y = 40 to 180, so a single bar blends with the
                            // yellow band, with the white gap between 100 and 110, and with the
                            // blue band.
                            pdfRectangle(pdf, ZORVA_FILL, 20 + 52 * i, 40, 40, 140);
                            pdfRestoreGraphicState(pdf);
                        }
                    }});
    rows.push_back({"clip_hides_everything", [](void* pdf, std::vector<Patch>&) {
                        pdfRectangle(pdf, ZORVA_NO_PAINT, 10, 10, 40, 40);
                        pdfClipPath(pdf, ZORVA_CLIP_NONZERO, ZORVA_NO_PAINT);
                        // This square has no point in common with the first, so the intersection
                        // of the two clips is empty, and neither the fill nor the thick line below
                        // may leave a mark.
                        pdfRectangle(pdf, ZORVA_NO_PAINT, 100, 100, 40, 40);
                        pdfClipPath(pdf, ZORVA_CLIP_NONZERO, ZORVA_NO_PAINT);
                        pdfSetFillColor(pdf, Packed(0, 0, 0));
                        pdfRectangle(pdf, ZORVA_FILL, 0, 0, 288, 216);
                        pdfSetLineWidth(pdf, 30);
                        pdfMoveTo(pdf, 0, 0);
                        pdfLineTo(pdf, 288, 216);
                        pdfStrokePath(pdf);
                    }});
    rows.push_back({"page_rotated_90",
                    [](void* pdf, std::vector<Patch>&) {
                        // The angle must agree with the row's rotate value of 90 below, by which
                        // the test turns the readers' pictures back. A failed ASSERT leaves only
                        // this lambda; MakeDocument notices it afterwards.
                        ASSERT_EQ(pdfSetOrientation(pdf, 90), -1);
                        pdfSetFillColor(pdf, Packed(20, 120, 200));
                        pdfTriangle(pdf, ZORVA_FILL, 20, 20, 200, 40, 60, 190);
                        pdfSetLineWidth(pdf, 8);
                        pdfSetStrokeColor(pdf, Packed(200, 60, 20));
                        pdfRectangle(pdf, ZORVA_STROKE, 150, 100, 110, 80);
                    },
                    90});
    // Colour rows: values are multiples of 0.2, which the content writes
    // exactly, so the expected bytes follow from the formula alone.
    rows.push_back({"grey_and_cmyk", [](void* pdf, std::vector<Patch>& patches) {
        // Steps of 51 are steps of 0.2, since 51 / 255 = 0.2.
        const int levels[] = {0, 51, 102, 153, 204};
        pdfSetColorSpace(pdf, ZORVA_CS_DEVICE_GRAY);
        for (int i = 0; i < 5; ++i) {
            pdfSetFillColor(pdf, Packed(levels[i]));
            PatchAt(pdf, i, patches, levels[i], levels[i], levels[i]);
        }
        pdfSetColorSpace(pdf, ZORVA_CS_DEVICE_CMYK);
        // Each channel is (1 - ink) * (1 - black). For 51 102 153 51 that gives 0.8 * 0.8, 0.6 *
        // 0.8 and 0.4 * 0.8, or 163.2, 122.4 and 81.6 after scaling, hence the bytes 163, 122 and
        // 82.
        const int cmyk[][4] = {{255, 0, 0, 0}, {0, 204, 51, 0}, {51, 102, 153, 51}, {0, 0, 0, 153}, {204, 51, 0, 102},
                               {102, 102, 102, 0}, {0, 255, 255, 0}, {153, 0, 204, 51}, {0, 0, 0, 0}, {255, 255, 255, 255}};
        for (int i = 0; i < 10; ++i) {
            const int* k = cmyk[i];
            pdfSetFillColor(pdf, Packed(k[0], k[1], k[2], k[3]));
            const double kk = k[3] / 255.0;
            // The offset of 5 puts the CMYK patches in the second and third rows, below the five
            // greys.
            PatchAt(pdf, 5 + i, patches, Byte((1 - k[0] / 255.0) * (1 - kk)), Byte((1 - k[1] / 255.0) * (1 - kk)),
                    Byte((1 - k[2] / 255.0) * (1 - kk)));
        }
    }});
    rows.push_back({"separation", [](void* pdf, std::vector<Patch>& patches) {
        // Full tint 0.2 0.8 0.4 0.2 in CMYK: a tint t maps to t times it.
        const double full[4] = {0.2, 0.8, 0.4, 0.2};
        const int32_t cs =
            pdfCreateSeparationCS(pdf, "Spot Teal", ZORVA_CS_DEVICE_CMYK, 0, Packed(51, 204, 102, 51));
        ASSERT_GT(cs, 0) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfSetExtFillColorSpace(pdf, uint32_t(cs)), -1) << pdfGetErrorMessage(pdf);
        const int tints[] = {0, 51, 102, 153, 204, 255};
        for (int i = 0; i < 6; ++i) {
            const uint8_t tint = uint8_t(tints[i]);
            ASSERT_EQ(pdfSetFillColorEx(pdf, &tint, 1), -1) << pdfGetErrorMessage(pdf);
            const double t = tints[i] / 255.0;
            double o[4];
            // The tint scales black as well as the colours. Tint 102 is 0.4 and gives 0.08 0.32
            // 0.16 0.08, so red is 0.92 * 0.92 * 255 = 215.8, or 216; green comes to 160 and blue
            // to 197.
            for (int c = 0; c < 4; ++c) o[c] = t * full[c];
            PatchAt(pdf, i, patches, Byte((1 - o[0]) * (1 - o[3])), Byte((1 - o[1]) * (1 - o[3])),
                    Byte((1 - o[2]) * (1 - o[3])));
        }
    }});
    rows.push_back({"devicen", [](void* pdf, std::vector<Patch>& patches) {
        // Two inks into CMYK as cyan and magenta: { 0 0 } appends yellow and black.
        const char* inks[] = {"Ink A", "Ink B"};
        const int32_t cs = pdfCreateDeviceNColorSpace(pdf, inks, 2, "{ 0 0 }", ZORVA_CS_DEVICE_CMYK);
        ASSERT_GT(cs, 0) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfSetExtFillColorSpace(pdf, uint32_t(cs)), -1) << pdfGetErrorMessage(pdf);
        const int pairs[][2] = {{0, 0}, {255, 0}, {0, 255}, {51, 153}, {204, 102}, {255, 255}, {102, 51}};
        for (int i = 0; i < 7; ++i) {
            const uint8_t v[2] = {uint8_t(pairs[i][0]), uint8_t(pairs[i][1])};
            ASSERT_EQ(pdfSetFillColorEx(pdf, v, 2), -1) << pdfGetErrorMessage(pdf);
            // With yellow and black at zero the black factor drops out and blue stays 255: the
            // pair 51, 153 gives 204 102 255.
            PatchAt(pdf, i, patches, Byte(1 - v[0] / 255.0), Byte(1 - v[1] / 255.0), 255);
        }
    }});
    return rows;
}

// The row's page in a new file, its rasterizer picture taken from the
// document while it is being built.
bool MakeDocument(const Row& row, const std::string& path, Picture& rasterized, std::vector<Patch>& patches) {
    // Steps are chained through ok, so a failure skips the later ones yet still reaches the report
    // and the deletion. The rasterizer picture is taken after the page ends and before the file
    // closes.
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) == -1 && pdfSetPageWidth(pdf, kPageW) == -1 &&
              pdfSetPageHeight(pdf, kPageH) == -1 && pdfAppend(pdf) == -1;
    if (ok) {
        row.draw(pdf, patches);
        // An ASSERT inside a drawing returns from the drawing alone, so the fatal failure has to
        // be asked for here; without this a half-drawn page would be saved and compared.
        ok = !::testing::Test::HasFatalFailure() && pdfEndPage(pdf) == -1;
    }
    if (ok) {
        const int w = int(std::lround(kPageW * kDpi / 72)), h = int(std::lround(kPageH * kDpi / 72));
        rasterized = renderpictures::RasterizeCurrentPage(pdf, w, h);
        ok = pdfCloseFile(pdf) == -1;
    }
    // The message belongs to the document, so it is read before pdfDeletePDF. The failure is
    // recorded here, and the caller needs only to skip the row.
    EXPECT_TRUE(ok) << row.name << ": " << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return ok;
}

// Channels of 251 and above count as paper, so very faint edge smoothing is not taken for paint.
// The position must lie inside the picture.
bool NearWhite(const Picture& p, int x, int y) {
    const uint8_t* px = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    return px[0] > 250 && px[1] > 250 && px[2] > 250;
}

// Black where something was painted, white elsewhere.
Picture Mask(const Picture& p) {
    // The copy takes over the size; pixels are read from p and written to m, so earlier writes
    // cannot affect later tests.
    Picture m = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = NearWhite(p, x, y) ? 255 : 0;
            uint8_t* px = &m.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            px[0] = px[1] = px[2] = v;
        }
    return m;
}

TEST(DocumentTable, RendersMeetTheFidelityRule) {
    testsupport::TempDir dir;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::string pdfPath = dir.Path(std::string(row.name) + ".pdf");
        Picture rasterized;
        std::vector<Patch> patches;
        if (!MakeDocument(row, pdfPath, rasterized, patches)) continue;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(pdfPath, &report)) << report;

        Picture fromFile;
        const std::string bmp = dir.Path(std::string(row.name) + ".bmp");
        EXPECT_TRUE(renderpictures::RenderImportFileToBmp(pdfPath, bmp, kDpi)) << row.name;
        EXPECT_TRUE(renderpictures::ReadBmp24(bmp, fromFile)) << bmp;

        Picture mutool, poppler;
        ASSERT_TRUE(testsupport::RenderPageMutool(pdfPath, 1, kDpi, mutool, true));
        ASSERT_TRUE(testsupport::RenderPagePoppler(pdfPath, 1, kDpi, poppler));
        // A row rotated by 90 gives -1, one quarter turn back; the others give 0. Only the two
        // readers need this, as the engine's own pictures are not turned.
        mutool = testsupport::QuarterTurn(mutool, -row.rotate / 90);
        poppler = testsupport::QuarterTurn(poppler, -row.rotate / 90);

        const bool colourRow = !patches.empty();
        // On colour rows the reference renderers may convert inks differently, so only painted
        // against unpainted is compared with them; the colours themselves are checked at the
        // patches further down.
        Picture refA = colourRow ? Mask(mutool) : mutool;
        Picture refB = colourRow ? Mask(poppler) : poppler;
        renderpictures::CutToCommonArea(refA, refB);
        // How well the two references agree sets the yardstick for the row: a page they draw
        // differently cannot be asked to match one of them more closely.
        const double peers = testsupport::Psnr(refA, refB);
        const struct {
            const char* how;
            const Picture* pic;
        } ours[] = {{"rasterizer", &rasterized}, {"pdfRenderPDFFileExA", &fromFile}};
        std::string figures;
        for (const auto& o : ours) {
            // The exact size is checked before any pixel lookup, since the patch positions are
            // computed for 600 x 450. An unread file picture also stops here.
            ASSERT_EQ(o.pic->width, int(std::lround(kPageW * kDpi / 72))) << o.how;
            ASSERT_EQ(o.pic->height, int(std::lround(kPageH * kDpi / 72))) << o.how;
            // The reference is copied afresh for each picture because the cut changes both
            // arguments; otherwise the first comparison could trim the second.
            Picture mine = colourRow ? Mask(*o.pic) : *o.pic, ref = refA;
            renderpictures::CutToCommonArea(mine, ref);
            const double psnr = testsupport::Psnr(mine, ref);
            EXPECT_GE(psnr, 20.0) << o.how;
            // Both floors apply. If the references agree at 35 dB, at least 33 is needed; if they
            // agree at only 21, the fixed 20 above is the stricter one.
            EXPECT_GE(psnr, peers - 2.0) << o.how << " against mutool; mutool against pdftoppm " << peers;
            char cell[96];
            std::snprintf(cell, sizeof cell, " %s %.2f dB", o.how, psnr);
            figures += cell;
            for (const Patch& p : patches) {
                // Pixels count from the top and points from the bottom, hence the flip. The centre
                // 34, 182 becomes 70, 70 (34 * 150 / 72 is 70.8, cut to 70). Dropping the fraction
                // does no harm, as a patch reaches over 41 pixels to each side.
                const int x = int(p.x * kDpi / 72), y = int((kPageH - p.y) * kDpi / 72);
                const uint8_t* px = &o.pic->rgb[(size_t(y) * size_t(o.pic->width) + size_t(x)) * 3];
                // No tolerance here: at a patch's centre there is no edge smoothing, so the byte
                // must equal the formula's result.
                EXPECT_EQ(px[0], p.r) << o.how << " red at " << p.x << "," << p.y;
                EXPECT_EQ(px[1], p.g) << o.how << " green at " << p.x << "," << p.y;
                EXPECT_EQ(px[2], p.b) << o.how << " blue at " << p.x << "," << p.y;
            }
        }
        std::printf("[ figures  ] %-30s mutool vs pdftoppm %.2f dB;%s%s\n", row.name, peers, figures.c_str(),
                    colourRow ? " (masks)" : "");
        ::testing::Test::RecordProperty(std::string(row.name) + "_mutool_pdftoppm", std::to_string(peers));
    }
}

}  // namespace
