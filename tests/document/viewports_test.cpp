// Viewport lookups of a document's own pages.

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/page.h"

namespace zorva {
namespace {

TEST(Viewports, MeasureKindFollowsSubtype) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    const struct {
        const char* subtype;  // null: no /Subtype
        bool rectilinear;
    } cases[] = {{"GEO", false}, {"RL", true}, {nullptr, true}, {"geo", true}};
    for (const auto& c : cases) {
        const uint32_t vp = doc.CreateViewportH("", 0, 0, 1, 1);
        IPtr<IPdfDict> measure = PdfDict();
        if (c.subtype) measure->Put("Subtype", PdfNameObj(c.subtype));
        measure->Put("R", PdfLitStr("1 in = 1 ft"));
        doc.CurrentPagePtr()->viewports[vp - 1]->Put("Measure", measure);

        bool rectilinear = !c.rectilinear;
        std::string ratio;
        int32_t x = -1, d = -1, a = -1;
        ASSERT_TRUE(doc.GetMeasureInfoH(1, static_cast<int32_t>(vp - 1), rectilinear, ratio, x, d, a));
        EXPECT_EQ(rectilinear, c.rectilinear) << (c.subtype ? c.subtype : "none");
        EXPECT_EQ(ratio, "1 in = 1 ft");
        EXPECT_EQ(x + d + a, 0);
    }
    EXPECT_EQ(doc.ViewportCount(1), 4u);
    EXPECT_EQ(doc.ViewportCount(2), 0u) << "no such page and no import file";
    EXPECT_EQ(doc.ViewportCount(0), 0u);
}

TEST(Viewports, SecondMeasureReplacesTheFirstInPlace) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    ASSERT_EQ(doc.CreateViewportH("Plan", 1, 2, 3, 4), 1u);
    ASSERT_EQ(doc.CreateGeospatialMeasureH(1, "PROJCS[]"), 1u);
    ASSERT_EQ(doc.CreateRectilinearMeasureH(1, 2.5, "in", "in", "sq in"), 1u);
    const IPtr<IPdfDict> viewport = doc.CurrentPagePtr()->viewports[0];
    ASSERT_EQ(viewport->Count(), 4);
    EXPECT_EQ(viewport->KeyAt(3), "Measure");
    EXPECT_EQ(PdfGetStr(doc.ResolveMeasureDict(1, 0)->Get("R")), "1 = 2.5 in");
    EXPECT_FALSE(doc.ResolvePtDataDict(1, 0));
    EXPECT_EQ(doc.CreateRectilinearMeasureH(2, 1, "", "", ""), 0u);
}

}  // namespace
}  // namespace zorva
