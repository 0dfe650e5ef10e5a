// Viewport lookups of a document's own pages, and the viewport exports over
// viewports whose dictionaries a test changes directly.

#include "document/viewports.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/page.h"
#include "support/doc_access.h"
#include "support/viewport_scene.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::TwoViewports;

// Only the exact name GEO reads as geospatial. A missing Subtype and the lower-case spelling both
// fall back to rectilinear.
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
        // Creation returns a number counted from 1, while the page's vector and the measure lookup
        // count from 0, hence vp - 1 below. The first pass gets 1 and uses index 0.
        const uint32_t vp = views.CreateViewportH("", 0, 0, 1, 1);
        IPtr<IPdfDict> measure = PdfDict();
        if (c.subtype) measure->Put("Subtype", PdfNameObj(c.subtype));
        measure->Put("R", PdfLitStr("1 in = 1 ft"));
        doc.CurrentPagePtr()->viewports[vp - 1]->Put("Measure", measure);

        // Starts as the opposite of the expected value, so a lookup that never writes its output
        // fails the check.
        bool rectilinear = !c.rectilinear;
        std::string ratio;
        // The dictionary holds no arrays to count, so all three must be overwritten with 0. Left
        // untouched they would sum to -3.
        int32_t x = -1, d = -1, a = -1;
        ASSERT_TRUE(views.GetMeasureInfoH(1, static_cast<int32_t>(vp - 1), rectilinear, ratio, x, d, a));
        EXPECT_EQ(rectilinear, c.rectilinear) << (c.subtype ? c.subtype : "none");
        EXPECT_EQ(ratio, "1 in = 1 ft");
        EXPECT_EQ(x + d + a, 0);
    }
    // Each of the four passes added one viewport to the same page. Pages count from 1, so page 0
    // is as unknown as page 2 and gives 0, not an error.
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
    // Four entries with Measure at index 3 show that the second call overwrote the value under the
    // existing key and did not add a fifth entry.
    ASSERT_EQ(viewport->Count(), 4);
    EXPECT_EQ(viewport->KeyAt(3), "Measure");
    EXPECT_EQ(PdfGetStr(views.ResolveMeasureDict(1, 0)->Get("R")), "1 = 2.5 in");
    EXPECT_FALSE(views.ResolvePtDataDict(1, 0));
    // The page has only one viewport, so number 2 is refused with 0.
    EXPECT_EQ(views.CreateRectilinearMeasureH(2, 1, "", "", ""), 0u);
}

TEST(Viewports, DescriptorsOutliveAReset) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    // Page 2 and index 1 match nothing in this empty document. Resolving only has to give back the
    // numbers recorded here.
    MeasureObjDescriptor* minted = doc.Part<Viewports>().MintMeasureDescriptor(kPtDataDescriptor, 2, 1, 0, 0);
    doc.ResetNewDocument("");
    TRuzuvAduDoc* owner = nullptr;
    int32_t kind = 0, page = 0, index = 0;
    // The handle is taken from the minted pointer after the second reset, so the document must
    // keep the descriptor alive across it.
    ASSERT_EQ(Viewports::ResolveMeasureDescriptorH(minted->Handle(), owner, kind, page, index), 1);
    EXPECT_EQ(owner, &doc);
    EXPECT_EQ(kind, kPtDataDescriptor);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(index, 1);
}

// Through the exports: a new document whose pages the tests reach.
struct Pdf : testsupport::PdfHandle {
    // The page pointer is dereferenced unchecked, so the page must already exist. Numbers count
    // from 1.
    TRuzuvAduPage& Page(int number) { return *testsupport::DocOf(h).GetPagePtr(number); }
};

TEST(ViewportExports, CreationResults) {
    Pdf pdf;
    EXPECT_EQ(pdfCreateViewportA(pdf.h, "x", 0, 0, 1, 1), 0) << "no open page";
    EXPECT_EQ(pdfCreateRectilinearMeasureA(pdf.h, 1, "mm", "mm", "mm", 1), 0);
    TwoViewports(pdf.h);
    // The calls run in order while this table is initialised, and the loop afterwards only
    // compares. The last one gets 3 because the refused calls before it added no viewport.
    const struct {
        const char* name;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"measure on viewport 3", pdfCreateRectilinearMeasureA(pdf.h, 3, "mm", "mm", "mm", 1), 0},
        {"measure on viewport 0", pdfCreateRectilinearMeasureA(pdf.h, 0, "mm", "mm", "mm", 1), 0},
        {"measure on viewport -1", pdfCreateGeospatialMeasure(pdf.h, -1, "x"), 0},
        {"geospatial on viewport 3", pdfCreateGeospatialMeasure(pdf.h, 3, "x"), 0},
        {"W measure, null units", pdfCreateRectilinearMeasureW(pdf.h, 2, nullptr, nullptr, nullptr, 2), 2},
        {"null handle", pdfCreateViewportA(nullptr, "x", 0, 0, 1, 1), 0},
        {"third viewport", pdfCreateViewportA(pdf.h, nullptr, 0, 0, 1, 1), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    // The W measure replaced the geospatial one in place.
    const auto measure = pdf.Page(1).viewports[1]->Get("Measure");
    EXPECT_EQ(zorva::PdfGetName(zorva::DynamicIPtrCast<zorva::IPdfDict>(measure)->Get("Subtype")), "RL");
    EXPECT_EQ(pdf.Page(1).viewports[1]->Count(), 4);
}

// Point data only comes with imported files; here it is put on a viewport
// through the object model.
TEST(ViewportExports, PointDataColumns) {
    using namespace zorva;
    Pdf pdf;
    TwoViewports(pdf.h);
    IPtr<IPdfArray> names = PdfArray();
    names->Add(PdfLitStr("LAT"));
    // One column is named by a name object among strings, and both kinds must come back as plain
    // text.
    names->Add(PdfNameObj("LON"));
    names->Add(PdfLitStr("ALT"));
    IPtr<IPdfArray> rows = PdfArray();
    // The rows are uneven on purpose: column 2 exists only in the first, so it reads 3, 0, 0 for
    // these three.
    const std::vector<std::vector<double>> rowValues = {{1.5, 2, 3}, {4, 5}, {}};
    for (const auto& values : rowValues) {
        IPtr<IPdfArray> row = PdfArray();
        for (double v : values) row->Add(PdfReal(v));
        rows->Add(row);
    }
    // It still takes a place in every column, as a fourth value of 0, so row positions stay
    // aligned.
    rows->Add(PdfInt(7));  // not an array
    IPtr<IPdfDict> data = PdfDict();
    data->Put("Subtype", PdfNameObj("Cloud"));
    data->Put("Names", names);
    data->Put("XPTS", rows);
    pdf.Page(1).viewports[0]->Put("PtData", data);

    TViewportInfo info;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &info), -1);
    ASSERT_NE(info.ptData, nullptr);
    EXPECT_NE(info.measure, nullptr);
    TMeasureInfo measure;
    EXPECT_EQ(pdfGetMeasureObj(info.ptData, &measure), 0) << "point data is no measure";
    EXPECT_EQ(pdfGetPtDataObj(info.measure, nullptr, nullptr), 0) << "a measure is no point data";

    const char* subtype = nullptr;
    int32_t count = 0;
    ASSERT_EQ(pdfGetPtDataObj(info.ptData, &subtype, &count), -1);
    EXPECT_STREQ(subtype, "Cloud");
    // Counts the three column names, not the four rows.
    EXPECT_EQ(count, 3);
    // Both outputs are optional, and the call still succeeds without them.
    EXPECT_EQ(pdfGetPtDataObj(info.ptData, nullptr, nullptr), -1);

    const struct {
        int32_t col;
        int32_t result;
        const char* name;
        std::vector<float> values;
    } cases[] = {
        {0, -1, "LAT", {1.5f, 4, 0, 0}},
        {1, -1, "LON", {2, 5, 0, 0}},
        {2, -1, "ALT", {3, 0, 0, 0}},
        {3, 0, nullptr, {}},
        {-1, 0, nullptr, {}},
    };
    for (const auto& c : cases) {
        const char* name = nullptr;
        const float* values = nullptr;
        int32_t n = -1;
        ASSERT_EQ(pdfGetPtDataArray(info.ptData, c.col, &name, &values, &n), c.result) << c.col;
        // A refused column, past the last name or negative, has no outputs to compare.
        if (c.result == 0) continue;
        EXPECT_STREQ(name, c.name);
        ASSERT_EQ(n, static_cast<int32_t>(c.values.size()));
        // Exact comparison works because 1.5 and the small whole numbers have exact float forms.
        EXPECT_EQ(std::vector<float>(values, values + n), c.values) << c.col;
    }
    EXPECT_EQ(pdfGetPtDataArray(info.ptData, 0, nullptr, nullptr, nullptr), -1);
}

TEST(ViewportExports, BoxOfThreeNumbersReadsAsZero) {
    Pdf pdf;
    TwoViewports(pdf.h);
    zorva::IPtr<zorva::IPdfArray> three = zorva::PdfArray();
    for (double v : {1.0, 2.0, 3.0}) three->Add(zorva::PdfReal(v));
    // Replaces the viewport's box with one that lacks its fourth number. The lookup still
    // succeeds, but the whole box reads as 0 instead of 1, 2, 3 and a filler.
    pdf.Page(1).viewports[0]->Put("BBox", three);
    TViewportInfo info;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &info), -1);
    for (float v : info.bbox) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace zorva
