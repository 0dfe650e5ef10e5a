// One page of a hand-built laid-out report rendered to an image file: the
// page chosen, the resolution and the refusals, read back by Python.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "report/rpt_lir.h"
#include "report/rpt_model.h"
#include "report/rpt_outputs.h"
#include "support/image_probe.h"
#include "support/oracle.h"

namespace zorva {
namespace {

// Format codes handed to RptExportImageFile; the table below pairs each with the kind name the
// probe must read back.
constexpr int32_t kPng = 2;
constexpr int32_t kBmp = 4;

// Two 127 x 63.5 mm pages (5 x 2.5 inches), each filled by one box: red on
// page 1, blue on page 2 (colours read 0x00BBGGRR).
class TwoPages : public ::testing::Test {
protected:
    // Page index 0 gets 0x0000FF, whose low byte is red, and index 1 gets 0xFF0000, which is blue,
    // so the sampled colour tells which page was rendered.
    void SetUp() override {
        doc_.pageWidth = 127;
        doc_.pageHeight = 63.5;
        for (PackedColor colour : {PackedColor{0x0000FF}, PackedColor{0xFF0000}}) {
            auto style = std::make_unique<TRptStyle>();
            style->backColor = colour;
            // The document takes ownership of the style, because the box node holds only the plain
            // pointer and the style must live as long as the node.
            const TRptStyle* s = doc_.AdoptOwned(std::move(style));
            doc_.NewPage()->Add(RptLirRectNode(0, 0, 127, 63.5, s, kRptShapeRectangle));
        }
    }

    TRptLirDoc doc_;
    testsupport::TempDir dir_;
};

TEST_F(TwoPages, ChosenPageAtTheGivenResolution) {
    struct Case {
        int32_t page;
        int32_t dpi;
        int32_t format;
        const char* kind;
        // Expected pixels are millimetres / 25.4 * dpi: at 200 dpi, 127 mm is 5 inches or 1000
        // pixels, and 63.5 mm is 2.5 inches or 500.
        int width, height;
        int r, g, b;
    };
    // 0 and below stand for 96 dpi: 480 x 240 pixels.
    const Case cases[] = {
        {0, 0, kPng, "PNG", 480, 240, 255, 0, 0},    {0, -7, kBmp, "BMP", 480, 240, 255, 0, 0},
        {1, 96, kBmp, "BMP", 480, 240, 0, 0, 255},   {1, 48, kPng, "PNG", 240, 120, 0, 0, 255},
        {0, 200, kPng, "PNG", 1000, 500, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " dpi " + std::to_string(c.dpi));
        // The name has no extension, so the image kind can come only from the format argument.
        const std::string path = dir_.Path("out");
        std::string message = "untouched";
        ASSERT_TRUE(RptExportImageFile(doc_, c.page, path, c.dpi, c.format, message)) << message;
        // The box covers the whole page, so the centre pixel shows its colour at every resolution.
        const testsupport::ImageProbe probe = testsupport::ProbeImage(path, {{c.width / 2, c.height / 2}});
        EXPECT_EQ(probe.format, c.kind);
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        ASSERT_EQ(probe.samples.size(), 1u);
        EXPECT_EQ(probe.samples[0].r, c.r);
        EXPECT_EQ(probe.samples[0].g, c.g);
        EXPECT_EQ(probe.samples[0].b, c.b);
        // Without this, a later case that wrote nothing could pass on the previous image.
        std::filesystem::remove(path);
    }
}

TEST_F(TwoPages, PageOutsideTheDocumentIsRefusedBeforeAnythingIsWritten) {
    const std::string path = dir_.Path("out.png");
    // Valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int32_t page : {-1, 2, 1000}) {
        std::string message;
        EXPECT_FALSE(RptExportImageFile(doc_, page, path, 96, kPng, message)) << page;
        EXPECT_EQ(message, "Page index out of range") << page;
    }
    // It has a page size but no pages, so even index 0 is out of range.
    TRptLirDoc empty;
    empty.pageWidth = 210;
    empty.pageHeight = 297;
    std::string message;
    EXPECT_FALSE(RptExportImageFile(empty, 0, path, 96, kPng, message));
    EXPECT_EQ(message, "Page index out of range");
    // All four refused calls used this path, so one check at the end covers them.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zorva
