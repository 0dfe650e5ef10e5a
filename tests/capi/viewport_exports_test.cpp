// Viewport creation and the records and descriptors of the viewport queries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/doc.h"
#include "document/page.h"
#include "zorva.h"

namespace {

struct Pdf {
    Pdf() : h(pdfNewPDF()) { pdfCreateNewPDFA(h, ""); }
    ~Pdf() {
        if (h) pdfDeletePDF(h);
    }
    zorva::TRuzuvAduPage& Page(int number) {
        return *static_cast<zorva::TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(h))->GetPagePtr(number);
    }
    void* h;
};

// Fields read at the byte offsets the records are documented with.
template <class T>
T At(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

std::u16string Wide(const uint16_t* text) {
    std::u16string out;
    while (text && *text) out += static_cast<char16_t>(*text++);
    return out;
}

// A page with a rectilinear viewport (1) and a geospatial one (2).
void TwoViewports(Pdf& pdf) {
    pdfAppend(pdf.h);
    ASSERT_EQ(pdfCreateViewportA(pdf.h, "Scale", 10, 20, 300, 400), 1);
    ASSERT_EQ(pdfCreateViewportW(pdf.h, reinterpret_cast<const uint16_t*>(u"Map"), 0, 0, 100, 50), 2);
    ASSERT_EQ(pdfCreateRectilinearMeasureA(pdf.h, 1, "mm", "mm", "sq mm", 0.5), 1);
    ASSERT_EQ(pdfCreateGeospatialMeasure(pdf.h, 2, "GEOGCS[\"WGS 84\"]"), 2);
}

TEST(ViewportExports, CreationResults) {
    Pdf pdf;
    EXPECT_EQ(pdfCreateViewportA(pdf.h, "x", 0, 0, 1, 1), 0) << "no open page";
    EXPECT_EQ(pdfCreateRectilinearMeasureA(pdf.h, 1, "mm", "mm", "mm", 1), 0);
    TwoViewports(pdf);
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

TEST(ViewportExports, ViewportAndMeasureRecords) {
    Pdf pdf;
    TwoViewports(pdf);
    alignas(8) unsigned char vp[56];
    std::memset(vp, 0x5A, sizeof vp);
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, reinterpret_cast<TViewportInfo*>(vp)), -1);
    EXPECT_EQ(At<int32_t>(vp, 0), 56);
    EXPECT_EQ(At<float>(vp, 4), 10);
    EXPECT_EQ(At<float>(vp, 8), 20);
    EXPECT_EQ(At<float>(vp, 12), 300);
    EXPECT_EQ(At<float>(vp, 16), 400);
    EXPECT_STREQ(At<const char*>(vp, 32), "Scale");
    EXPECT_EQ(Wide(At<const uint16_t*>(vp, 40)), u"Scale");
    EXPECT_EQ(At<void*>(vp, 48), nullptr);
    void* measure = At<void*>(vp, 24);
    ASSERT_NE(measure, nullptr);

    alignas(8) unsigned char mi[232];
    std::memset(mi, 0x5A, sizeof mi);
    ASSERT_EQ(pdfGetMeasureObj(measure, reinterpret_cast<TMeasureInfo*>(mi)), -1);
    EXPECT_EQ(At<int32_t>(mi, 0), 232);
    EXPECT_EQ(At<int32_t>(mi, 4), -1);
    EXPECT_STREQ(At<const char*>(mi, 64), "1 = 0.5 mm");
    EXPECT_EQ(Wide(At<const uint16_t*>(mi, 72)), u"1 = 0.5 mm");
    for (size_t arrayAt : {24u, 40u, 96u}) {
        EXPECT_EQ(At<int32_t>(mi, arrayAt + 8), 1) << arrayAt;
        void* const* formats = At<void* const*>(mi, arrayAt);
        ASSERT_NE(formats, nullptr);
        EXPECT_NE(formats[0], nullptr);
        // A number-format descriptor is not a measure.
        alignas(8) unsigned char other[232];
        EXPECT_EQ(pdfGetMeasureObj(formats[0], reinterpret_cast<TMeasureInfo*>(other)), 0);
    }
    for (size_t gap : {8u, 36u, 52u, 80u, 108u, 228u}) EXPECT_EQ(At<int32_t>(mi, gap), 0) << gap;

    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 1, reinterpret_cast<TViewportInfo*>(vp)), -1);
    EXPECT_STREQ(At<const char*>(vp, 32), "Map");
    ASSERT_EQ(pdfGetMeasureObj(At<void*>(vp, 24), reinterpret_cast<TMeasureInfo*>(mi)), -1);
    EXPECT_EQ(At<int32_t>(mi, 4), 0) << "geospatial";
    EXPECT_STREQ(At<const char*>(mi, 64), "");
    for (size_t arrayAt : {24u, 40u, 96u}) {
        EXPECT_EQ(At<void* const*>(mi, arrayAt), nullptr);
        EXPECT_EQ(At<int32_t>(mi, arrayAt + 8), 0);
    }
    EXPECT_EQ(pdfGetMeasureObj(At<void*>(vp, 24), nullptr), 0);
}

TEST(ViewportExports, BadQueriesFailAndLeaveTheRecord) {
    Pdf pdf;
    TwoViewports(pdf);
    pdfCreateViewportA(pdf.h, "", 0, 0, 1, 1);  // no measure, no point data
    TViewportInfo info;
    const struct {
        const char* name;
        int32_t page, index;
    } cases[] = {
        {"page 0", 0, 0}, {"page -1", -1, 0}, {"page 2", 2, 0}, {"index -1", 1, -1}, {"index 3", 1, 3}};
    for (const auto& c : cases) {
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(pdfGetViewport(pdf.h, c.page, c.index, &info), 0) << c.name;
        EXPECT_EQ(info.structSize, 0x5A5A5A5A) << c.name;
    }
    EXPECT_EQ(pdfGetViewport(pdf.h, 1, 0, nullptr), 0);
    EXPECT_EQ(pdfGetViewport(nullptr, 1, 0, &info), 0);
    EXPECT_EQ(pdfGetMeasureObj(nullptr, nullptr), 0);
    EXPECT_EQ(pdfGetMeasureObj(pdf.h, reinterpret_cast<TMeasureInfo*>(&info)), 0)
        << "a document is no descriptor";
    EXPECT_EQ(pdfGetPtDataObj(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pdfGetPtDataArray(pdf.h, 0, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 2, &info), -1);
    EXPECT_EQ(info.measure, nullptr);
    EXPECT_EQ(info.ptData, nullptr);
    EXPECT_STREQ(info.name, "");
}

// Point data only comes with imported files; here it is put on a viewport
// through the object model.
TEST(ViewportExports, PointDataColumns) {
    using namespace zorva;
    Pdf pdf;
    TwoViewports(pdf);
    IPtr<IPdfArray> names = PdfArray();
    names->Add(PdfLitStr("LAT"));
    names->Add(PdfNameObj("LON"));
    names->Add(PdfLitStr("ALT"));
    IPtr<IPdfArray> rows = PdfArray();
    const std::vector<std::vector<double>> rowValues = {{1.5, 2, 3}, {4, 5}, {}};
    for (const auto& values : rowValues) {
        IPtr<IPdfArray> row = PdfArray();
        for (double v : values) row->Add(PdfReal(v));
        rows->Add(row);
    }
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
    EXPECT_EQ(count, 3);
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
        if (c.result == 0) continue;
        EXPECT_STREQ(name, c.name);
        ASSERT_EQ(n, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(std::vector<float>(values, values + n), c.values) << c.col;
    }
    EXPECT_EQ(pdfGetPtDataArray(info.ptData, 0, nullptr, nullptr, nullptr), -1);
}

TEST(ViewportExports, BoxOfThreeNumbersReadsAsZero) {
    Pdf pdf;
    TwoViewports(pdf);
    zorva::IPtr<zorva::IPdfArray> three = zorva::PdfArray();
    for (double v : {1.0, 2.0, 3.0}) three->Add(zorva::PdfReal(v));
    pdf.Page(1).viewports[0]->Put("BBox", three);
    TViewportInfo info;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &info), -1);
    for (float v : info.bbox) EXPECT_EQ(v, 0);
}

TEST(ViewportExports, DescriptorsDieWithTheirDocument) {
    Pdf pdf;
    TwoViewports(pdf);
    TViewportInfo info;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &info), -1);
    TMeasureInfo measure;
    ASSERT_EQ(pdfGetMeasureObj(info.measure, &measure), -1);
    void* format = measure.xFormats[0];
    pdfDeletePDF(pdf.h);
    pdf.h = nullptr;
    EXPECT_EQ(pdfGetMeasureObj(info.measure, &measure), 0);
    EXPECT_EQ(pdfGetMeasureObj(format, &measure), 0);
    EXPECT_EQ(pdfGetPtDataArray(info.measure, 0, nullptr, nullptr, nullptr), 0);
}

}  // namespace
