// The document's graphics tables: what their methods keep, and that a new
// document starts without them.

#include "document/graphics_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "save/output_intents.h"

namespace {

using zorva::TRuzuvAduDoc;

// With page coordinates 1, y counts from the top, so ShadeYH returns the height minus y: 500 - 100
// = 400. Which height applies depends on whether a page is open, and the test walks through
// before, during and after a page.
TEST(GraphicsTables, ShadingYFollowsThePendingHeightWithoutAPage) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.Part<zorva::Drawing>().SetPageCoords(1);
    doc.SetPendingHeight(500);
    EXPECT_DOUBLE_EQ(doc.Part<zorva::GraphicsResources>().ShadeYH(100), 400);  // no page yet
    doc.AppendPage();
    EXPECT_DOUBLE_EQ(doc.Part<zorva::GraphicsResources>().ShadeYH(100),
                     400);  // the page took the pending height
    doc.EndPage();
    // The ended page no longer supplies the height, so the new pending value counts at once: 300 -
    // 100 = 200.
    doc.SetPendingHeight(300);
    EXPECT_DOUBLE_EQ(doc.Part<zorva::GraphicsResources>().ShadeYH(100), 200);
}

TEST(GraphicsTables, RenderDataOfTemplates) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    const double matrix[] = {2, 0, 0, 2, 5, 6};
    // The first template of a document gets handle 1. BeginTemplateEx and DeleteTemplateH deal in
    // such handles from 1, while GetRenderTemplateH takes a row index from 0, so handle 1 is read
    // back as index 0.
    const int32_t t = doc.Part<zorva::GraphicsResources>().BeginTemplateEx(1, 2, 11, 22, true, matrix);
    ASSERT_EQ(t, 1);
    doc.Part<zorva::Drawing>().Rectangle(0, 0, 5, 5, 0);
    ASSERT_TRUE(doc.Part<zorva::GraphicsResources>().EndCaptureH());
    std::string alias, text;
    std::array<double, 4> box{};
    std::array<double, 6> m{};
    int32_t source = 0;
    ASSERT_TRUE(doc.Part<zorva::GraphicsResources>().GetRenderTemplateH(0, alias, text, box, m, source));
    EXPECT_EQ(alias, "Tpl1");
    // The capture holds just what was drawn between BeginTemplateEx and EndCaptureH: one rectangle
    // path and its fill operator. The matrix is kept beside the text and not written into it.
    EXPECT_EQ(text, "0 0 5 5 re\nf\n");
    EXPECT_EQ(box, (std::array<double, 4>{1, 2, 11, 22}));
    EXPECT_EQ(m, (std::array<double, 6>{2, 0, 0, 2, 5, 6}));
    EXPECT_EQ(source, -1);
    EXPECT_EQ(doc.Part<zorva::GraphicsResources>().RenderTemplateCountH(), 1);
    doc.Part<zorva::GraphicsResources>().DeleteTemplateH(t);
    // A deleted template can no longer be read, yet its row still counts. Dropping the row would
    // shift the index of each template after it.
    EXPECT_FALSE(doc.Part<zorva::GraphicsResources>().GetRenderTemplateH(0, alias, text, box, m, source));
    EXPECT_EQ(doc.Part<zorva::GraphicsResources>().RenderTemplateCountH(), 1);
}

TEST(GraphicsTables, ANewDocumentStartsEmpty) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    // Neither this template nor the pattern below is ended, so the reset happens in the middle of
    // a capture.
    doc.Part<zorva::GraphicsResources>().BeginTemplate(10, 10);  // left open
    doc.Part<zorva::GraphicsResources>().BeginCapturedPatternH(1, 0, 4, 4);
    doc.Part<zorva::GraphicsResources>().CreateExtGStateH(0.5, 1, 0, false, false, -1, -1, -1, -1, -1, -1, -1,
                                                          -1);
    const uint8_t profile[] = {1, 2};
    AddOutputIntentH(doc, profile, 2, 3, "");
    doc.ResetNewDocument("");
    const zorva::GraphicsTables& g = doc.Part<zorva::GraphicsResources>().graphics;
    EXPECT_TRUE(g.templates.empty() && g.patterns.empty() && g.extGStates.empty() && g.outputIntents.empty());
    // A surface pointer that outlived the reset would refer to an entry of the emptied tables.
    EXPECT_EQ(doc.CurrentSurface(), nullptr);
    doc.AppendPage();
    // Numbering starts over with the tables, so the first template and the first graphics state
    // both get 1 again.
    EXPECT_EQ(doc.Part<zorva::GraphicsResources>().BeginTemplate(1, 1), 1);
    EXPECT_EQ(doc.Part<zorva::GraphicsResources>().CreateExtGStateH(1, 1, 0, false, false, -1, -1, -1, -1, -1,
                                                                    -1, -1, -1),
              1);
}

}  // namespace
