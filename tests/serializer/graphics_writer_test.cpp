// What the writer makes of graphics resources that outlive their table
// entries, of pattern cells with resources, and of the state fields readers
// interpret by name; judged with qpdf and mutool.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

// Collapses each run of blanks to one space and drops leading ones. A single trailing space may
// remain, which does no harm because the results are searched for substrings and not compared
// whole.
std::string Compact(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out.push_back(blank ? ' ' : c);
    }
    return out;
}

std::string Show(const std::string& path, const std::string& what) {
    return Compact(testsupport::RunTool({"mutool", "show", path, what}).output);
}

// Saves and checks a whole document in the constructor, so the tests only read a finished file
// afterwards. dir must stay declared before path, because members are initialised in that order
// and path is built from dir.
struct Saved {
    testsupport::TempDir dir;
    std::string path = dir.Path("out.pdf");

    explicit Saved(const std::function<void(void*)>& draw) {
        void* pdf = pdfNewPDF();
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        pdfSetCompressionLevel(pdf, 0);
        EXPECT_EQ(pdfAppend(pdf), -1);
        // Runs with the page open. An ASSERT that fails in draw leaves only the lambda, so the
        // file is still closed and checked.
        draw(pdf);
        pdfEndPage(pdf);
        EXPECT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
    bool Has(const std::string& what, const std::string& text) const {
        return Show(path, what).find(text) != std::string::npos;
    }
};

TEST(GraphicsWriter, DeletedTemplatesStayOnThePagesThatShowThem) {
    Saved s([](void* p) {
        const int32_t t = pdfBeginTransparencyGroup(p, 0, 0, 2, 0, 0, 10, 10);
        pdfRectangle(p, 0, 0, 0, 5, 5);
        pdfEndTemplate(p);
        pdfPlaceTemplate(p, t, 10, 10, 0, 0);
        // The template now has two users, the placement on the page and this mask. Both must
        // survive the deletion below.
        const int32_t mask = pdfCreateSoftMask(p, t, 0, 0);
        pdfSetExtGState(p, mask);
        ASSERT_EQ(pdfDeleteTemplate(p, t), -1);
        // The handle is dead for new placements and returns 0, while the placement made earlier
        // keeps its Tpl1 entry in the page's resources.
        EXPECT_EQ(pdfPlaceTemplate(p, t, 30, 30, 0, 0), 0);
    });
    EXPECT_TRUE(s.Has("pages/1/Resources/XObject/Tpl1", "/Subtype /Form"));
    // An alpha mask has no backdrop.
    EXPECT_TRUE(s.Has("pages/1/Resources/ExtGState/GS1", "/SMask << /Type /Mask /S /Alpha /G "));
    EXPECT_FALSE(s.Has("pages/1/Resources/ExtGState/GS1", "/BC"));
}

TEST(GraphicsWriter, WatermarkTemplatesCarryTheirMarker) {
    Saved s([](void* p) {
        const int32_t plain = pdfBeginTemplate(p, 10, 10);
        pdfEndTemplate(p);
        const int32_t mark = pdfBeginTemplate(p, 10, 10);
        pdfEndTemplate(p);
        ASSERT_EQ(pdfMarkTemplateAsWatermark(p, mark), -1);
        // Only two templates exist, so handle 9 is refused with 0.
        EXPECT_EQ(pdfMarkTemplateAsWatermark(p, 9), 0);
        pdfPlaceTemplate(p, plain, 0, 0, 0, 0);
        pdfPlaceTemplate(p, mark, 20, 0, 0, 0);
    });
    const std::string info = Show(s.path, "pages/1/Resources/XObject/Tpl2/PieceInfo");
    // The marker is checked in two pieces because the date between them changes with each run.
    EXPECT_NE(info.find("<< /ADBE_CompoundType << /LastModified (D:"), std::string::npos) << info;
    EXPECT_NE(info.find(") /Private /Watermark >> >>"), std::string::npos) << info;
    EXPECT_FALSE(s.Has("pages/1/Resources/XObject/Tpl1", "PieceInfo"));
}

TEST(GraphicsWriter, RemovedSeparationsStayUsable) {
    Saved s([](void* p) {
        const int32_t sep = pdfCreateSeparationCS(p, "Spot", 1, 0, 0x00FF0000);
        const uint8_t lookup[] = {0, 255};
        // An Indexed space whose base is the Separation, with one lookup byte per entry: index 0
        // is no ink and index 1 is full tint.
        const int32_t indexed = pdfCreateIndexedColorSpace(p, 9, sep, lookup, 2, 2);
        ASSERT_GT(indexed, 0);
        ASSERT_EQ(pdfSetSeparationInfo(p, sep), -1);
        ASSERT_EQ(pdfSetExtFillColorSpace(p, sep), -1);
        pdfSetFillColor(p, 0xFF);
        pdfRectangle(p, 0, 0, 0, 50, 50);
        ASSERT_EQ(pdfSetExtFillColorSpace(p, indexed), -1);
        pdfSetFillColor(p, 1);
        pdfRectangle(p, 0, 60, 0, 50, 50);
        // Removes the page's separation info after the spot colour has been used directly and
        // through the Indexed space. Only the /SeparationInfo entry may disappear, and both spaces
        // must still be written.
        ASSERT_EQ(pdfDeleteSeparationInfo(p), -1);
    });
    // mutool counts array elements from 1: CS3/4 is the tint function.
    const std::string res = "pages/1/Resources/ColorSpace/";
    EXPECT_TRUE(s.Has(res + "CS3", "[ /Separation /Spot /DeviceCMYK "));
    // The alternate 0x00FF0000 has only its third byte set, which is yellow in CMYK order. The
    // tint therefore runs from no ink to [ 0 0 1 0 ].
    EXPECT_TRUE(s.Has(res + "CS3/4", "/C0 [ 0 0 0 0 ] /C1 [ 0 0 1 0 ]"));
    EXPECT_TRUE(s.Has(res + "CS4", "[ /Indexed "));
    // A reference to object 0 would mean that the base space was not written as an object.
    EXPECT_FALSE(s.Has(res + "CS4", "0 0 R"));
    EXPECT_FALSE(s.Has("pages/1", "SeparationInfo"));
}

TEST(GraphicsWriter, CapturedCellsNameTheirResources) {
    Saved s([](void* p) {
        const int32_t pt = pdfBeginPattern(p, 1, 0, 40, 20);
        // Font and graphics state are selected while the cell is being captured, so they belong in
        // the pattern's own /Resources.
        ASSERT_GT(pdfSetFontA(p, "Helvetica", 0, 0, 10), 0);
        pdfWriteTextA(p, "A", 2, 5);
        ZorvaExtGState gs;
        pdfInitExtGState(&gs);
        gs.fillAlpha = 0.5f;
        pdfSetExtGState(p, pdfCreateExtGState(p, &gs));
        pdfEndPattern(p);
        pdfApplyPattern(p, pt, 0, 0);
        // Painting with the pattern, not just defining it, makes this a page that really uses the
        // cell.
        pdfRectangle(p, 0, 0, 0, 200, 200);
        const int32_t cell = pdfBeginPattern(p, 2, 0, 4, 4);
        pdfRectangle(p, 0, 0, 0, 2, 2);
        pdfEndPattern(p);
        // An uncoloured cell needs its colour from outside, so the page must name a Pattern space
        // with an underlying DeviceRGB, found below as PtRGB.
        pdfApplyPattern(p, cell, 1, 0xFF0000);
    });
    const std::string pattern = "pages/1/Resources/Pattern/Pt1/Resources";
    EXPECT_TRUE(s.Has(pattern, "/Font << /F"));
    EXPECT_TRUE(s.Has(pattern, "/ExtGState << /GS1 "));
    EXPECT_TRUE(s.Has("pages/1/Resources/ColorSpace/PtRGB", "[ /Pattern /DeviceRGB ]"));
}

TEST(GraphicsWriter, NamedStateFields) {
    Saved s([](void* p) {
        const struct {
            int32_t spot;
            const char* name;
        } spots[] = {{1, "Line"},   {2, "Round"}, {3, "Ellipse"},   {4, "Diamond"},
                     {5, "Square"}, {6, "Cross"}, {0, "SimpleDot"}, {9, "SimpleDot"}};
        // Creates eight states in a row, which become GS1 to GS8. Spot numbers 0 and 9 both end up
        // as SimpleDot, the fallback for a value outside 1 to 6.
        for (const auto& spot : spots) {
            ZorvaExtGState gs;
            pdfInitExtGState(&gs);
            const int32_t h = pdfCreateExtGState(p, &gs);
            ASSERT_EQ(pdfSetHalftone(p, h, spot.spot, 60, 45), -1);
            pdfSetExtGState(p, h);
        }
        const uint8_t ramp[] = {0, 128, 255};
        // States 1 and 2 were already selected on the page, yet the checks find these later
        // changes in GS1 and GS2. The dictionaries must therefore be written after this point.
        ASSERT_EQ(pdfSetTransferFunction(p, 1, ramp, 3), -1);
        ASSERT_EQ(pdfSetExtGStatePrepress(p, 2, 1, 2, 2, 0), -1);
        pdfSetColorSpace(p, 1);
        ASSERT_EQ(pdfCreateAxialShading(p, 0, 0xFF000000, 0, 0, 0, 0, 100, 0), 1);
        pdfApplyShading(p, 1);
    });
    // Parallel to the spots table above: entry i belongs to GS(i + 1), so both lists have to
    // change together.
    const char* names[] = {"Line",   "Round", "Ellipse",   "Diamond",
                           "Square", "Cross", "SimpleDot", "SimpleDot"};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(s.Has(
            "pages/1/Resources/ExtGState/GS" + std::to_string(i + 1),
            std::string("/HT << /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /") +
                names[i] + " >>"))
            << names[i];
    // The record from pdfInitExtGState sets its flags to 0 and SMask to /None.
    EXPECT_TRUE(
        s.Has("pages/1/Resources/ExtGState/GS1",
              "/op false /OP false /OPM 0 /SA false /TK false /FL 0 /SM 0 /RI /AbsoluteColorimetric /TR2 "));
    // The three ramp bytes become a sampled function with /Size [ 3 ].
    EXPECT_TRUE(s.Has("pages/1/Resources/ExtGState/GS1/TR2",
                      "/FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 3 ]"));
    EXPECT_TRUE(s.Has("pages/1/Resources/ExtGState/GS2", "/TR /Identity /BG2 /Default /UCR2 /Default "));
    EXPECT_TRUE(s.Has("pages/1/Resources/ExtGState/GS2", "/SMask /None"));
    // The fourth byte of 0xFF000000 is black, so the end colour has its 1 in the last place.
    EXPECT_TRUE(s.Has("pages/1/Resources/Shading/SH1", "/C0 [ 0 0 0 0 ] /C1 [ 0 0 0 1 ]"));
}

}  // namespace
