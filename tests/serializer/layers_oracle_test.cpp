// Layers as poppler draws them and mupdf reads them back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// mutool's view of one object, blanks collapsed (its paths count array elements from 1).
std::string Show(const std::string& path, const std::string& what) {
    return testsupport::MutoolShowCompact(path, what);
}

// A red square (visible layer) at the lower left, a blue one (layer created
// off) at the upper right; flip swaps both states before the save.
void WriteLayerFile(const std::string& path, bool flip) {
    void* p = pdfNewPDF();
    // A failed ASSERT returns from this helper only, which is why it must be void; the calling
    // test goes on.
    ASSERT_EQ(pdfCreateNewPDFA(p, path.c_str()), -1);
    pdfSetPageWidth(p, 200);
    pdfSetPageHeight(p, 200);
    pdfAppend(p);
    const int32_t red = pdfCreateOCGA(p, "Red", nullptr, 1);
    const int32_t blue = pdfCreateOCGA(p, "Blue", nullptr, 0);
    const int32_t extra = pdfCreateOCGA(p, "Extra", nullptr, 1);
    // The returned handle is the parent for the next two calls, which is what nests both layers
    // under (Maps) in /Order.
    const int32_t maps = pdfAddLayerToDisplTreeA(p, 0, 0, "Maps");
    pdfAddLayerToDisplTreeA(p, maps, red, "");
    pdfAddLayerToDisplTreeA(p, maps, blue, "");
    const int32_t pair[] = {red, blue};
    pdfAddOCGRadioGroup(p, 0, pair, 2);
    pdfLockLayer(p, extra);
    // The two value pairs come back as different events: 4, 4 as /View for red and 2, 2 as /Print
    // for blue.
    pdfAddOCGToAppEvent(p, red, 4, 4);
    pdfAddOCGToAppEvent(p, blue, 2, 2);
    const int32_t config = pdfCreateOCLayerConfigA(p, "Print", "Zorva", 2, 1);
    // The configuration is read back with /BaseState /OFF, so red has to be switched on explicitly
    // to appear in its /ON list.
    pdfSetOCGConfigState(p, config, red, 1);
    // Mode 2 is read back as /P /AnyOff.
    const int32_t any = pdfCreateOCMD(p, 2, pair, 2);
    pdfBeginLayer(p, red);
    pdfSetFillColor(p, 0x0000FF);
    pdfRectangle(p, 0, 20, 20, 60, 60);
    pdfEndLayer(p);
    pdfBeginLayer(p, blue);
    pdfSetFillColor(p, 0xFF0000);
    pdfRectangle(p, 0, 120, 120, 60, 60);
    pdfEndLayer(p);
    // Nothing is drawn inside, but the use on the page is what PropertiesListEveryPart relies on
    // to find OM1 among the page's properties.
    pdfBeginLayer(p, any);
    pdfEndLayer(p);
    // Visibility belongs to the layer and not to the drawing, so changing it after both squares
    // are drawn still decides what is shown.
    if (flip) {
        pdfSetOCGState(p, red, 0);
        pdfSetOCGState(p, blue, 1);
    }
    pdfEndPage(p);
    ASSERT_EQ(pdfCloseFile(p), -1);
    pdfDeletePDF(p);
}

testsupport::Rgb PixelAt(const std::string& path, int x, int y) {
    // At 72 dpi one point is one pixel, so the 200 by 200 point page can be addressed in page
    // units.
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    EXPECT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    if (x >= w || y >= h) return {};
    return pixels[static_cast<size_t>(y) * w + x];
}

bool Is(const testsupport::Rgb& c, int r, int g, int b) {
    // A channel may be off by up to 7, which absorbs small rendering differences but still tells
    // the page's pure colours apart.
    return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
}

TEST(LayerFiles, HiddenLayersStayWhiteUntilFlipped) {
    testsupport::TempDir dir;
    const struct {
        bool flip;
        int redSquare[3];
        int blueSquare[3];
    } cases[] = {{false, {255, 0, 0}, {255, 255, 255}}, {true, {255, 255, 255}, {0, 0, 255}}};
    for (const auto& c : cases) {
        const std::string path = dir.Path(c.flip ? "flipped.pdf" : "layers.pdf");
        WriteLayerFile(path, c.flip);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        // Image rows run top-down: the lower-left square is around row 150.
        const testsupport::Rgb low = PixelAt(path, 50, 150), high = PixelAt(path, 150, 50);
        EXPECT_TRUE(Is(low, c.redSquare[0], c.redSquare[1], c.redSquare[2]))
            << low.r << " " << low.g << " " << low.b;
        EXPECT_TRUE(Is(high, c.blueSquare[0], c.blueSquare[1], c.blueSquare[2]))
            << high.r << " " << high.g << " " << high.b;
    }
}

TEST(LayerFiles, PropertiesListEveryPart) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("layers.pdf");
    WriteLayerFile(path, false);
    const std::string res = Show(path, "trailer/Root/Pages/Kids/1/Resources/Properties");
    const auto ref = [&](const char* alias) {
        const size_t at = res.find(std::string("/") + alias + " ");
        EXPECT_NE(at, std::string::npos) << alias << " in " << res;
        // Skips the slash, the alias and the blank. In "/OC1 12 0 R" the reference starts at 5 and
        // " R" is found at 9, so 9 + 2 - 5 = 6 characters give "12 0 R".
        const size_t start = at + std::string(alias).size() + 2;
        return at == std::string::npos ? std::string("?")
                                       : res.substr(start, res.find(" R", start) + 2 - start);
    };
    const std::string red = ref("OC1"), blue = ref("OC2");
    const std::string oc = Show(path, "trailer/Root/OCProperties");
    // Several parts stop before the closing bracket because the third layer, Extra, may follow
    // there; it is not used on the page, so its object number is not looked up.
    const std::vector<std::string> expected = {
        "/OCGs [ " + red + " " + blue + " ",
        "/ON [ " + red + " ",
        "/OFF [ " + blue + " ]",
        "/Order [ [ (Maps) " + red + " " + blue + " ] ",
        "/Event /View /Category [ /View ] /OCGs [ " + red + " ]",
        "/Event /Print /Category [ /Print ] /OCGs [ " + blue + " ]",
        "/RBGroups [ [ " + red + " " + blue + " ] ]",
        "/Locked [ ",
        "/Configs [ << /Name (Print) /Creator (Zorva) /BaseState /OFF /Intent /Design /ON [ " + red +
            " ] >> ]",
    };
    for (const std::string& part : expected)
        EXPECT_NE(oc.find(part), std::string::npos) << part << "\n" << oc;
    const std::string ocmd = Show(path, "trailer/Root/Pages/Kids/1/Resources/Properties/OM1");
    EXPECT_NE(ocmd.find("/Type /OCMD"), std::string::npos) << ocmd;
    EXPECT_NE(ocmd.find("/P /AnyOff"), std::string::npos) << ocmd;
}

}  // namespace
