// Viewport lookups of a document's own pages.

#include "document/viewports.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/page.h"

namespace zorva {
namespace {

TEST(Viewports, MeasureKindFollowsSubtype) {
    TRuzuvAduDoc doc;
    Viewports& views = doc.Part<Viewports>();
    doc.ResetNewDocument("");
    doc.AppendPage();
    const struct {
        const char* subtype;  // null: no /Subtype
        bool rectilinear;
    } cases[] = {{"GEO", false}, {"RL", true}, {nullptr, true}, {"geo", true}};
    for (const auto& c : cases) {
        const uint32_t vp = views.CreateViewportH("", 0, 0, 1, 1);
        IPtr<IPdfDict> measure = PdfDict();
        if (c.subtype) measure->Put("Subtype", PdfNameObj(c.subtype));
        measure->Put("R", PdfLitStr("1 in = 1 ft"));
        doc.CurrentPagePtr()->viewports[vp - 1]->Put("Measure", measure);

        bool rectilinear = !c.rectilinear;
        std::string ratio;
        int32_t x = -1, d = -1, a = -1;
        ASSERT_TRUE(views.GetMeasureInfoH(1, static_cast<int32_t>(vp - 1), rectilinear, ratio, x, d, a));
        EXPECT_EQ(rectilinear, c.rectilinear) << (c.subtype ? c.subtype : "none");
        EXPECT_EQ(ratio, "1 in = 1 ft");
        EXPECT_EQ(x + d + a, 0);
    }
    EXPECT_EQ(views.ViewportCount(1), 4u);
    EXPECT_EQ(views.ViewportCount(2), 0u) << "no such page and no import file";
    EXPECT_EQ(views.ViewportCount(0), 0u);
}

TEST(Viewports, SecondMeasureReplacesTheFirstInPlace) {
    TRuzuvAduDoc doc;
    Viewports& views = doc.Part<Viewports>();
    doc.ResetNewDocument("");
    doc.AppendPage();
    ASSERT_EQ(views.CreateViewportH("Plan", 1, 2, 3, 4), 1u);
    ASSERT_EQ(views.CreateGeospatialMeasureH(1, "PROJCS[]"), 1u);
    ASSERT_EQ(views.CreateRectilinearMeasureH(1, 2.5, "in", "in", "sq in"), 1u);
    const IPtr<IPdfDict> viewport = doc.CurrentPagePtr()->viewports[0];
    ASSERT_EQ(viewport->Count(), 4);
    EXPECT_EQ(viewport->KeyAt(3), "Measure");
    EXPECT_EQ(PdfGetStr(views.ResolveMeasureDict(1, 0)->Get("R")), "1 = 2.5 in");
    EXPECT_FALSE(views.ResolvePtDataDict(1, 0));
    EXPECT_EQ(views.CreateRectilinearMeasureH(2, 1, "", "", ""), 0u);
}

TEST(Viewports, DescriptorsOutliveAReset) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    MeasureObjDescriptor* minted = doc.Part<Viewports>().MintMeasureDescriptor(kPtDataDescriptor, 2, 1, 0, 0);
    doc.ResetNewDocument("");
    TRuzuvAduDoc* owner = nullptr;
    int32_t kind = 0, page = 0, index = 0;
    ASSERT_EQ(Viewports::ResolveMeasureDescriptorH(static_cast<ZObject*>(minted), owner, kind, page, index), 1);
    EXPECT_EQ(owner, &doc);
    EXPECT_EQ(kind, kPtDataDescriptor);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(index, 1);
}

}  // namespace
}  // namespace zorva
