// Exports over records that no export makes yet: an ink annotation with a
// further stroke and a 3D annotation with its appearance template. The
// records are made through the engine's own calls, the way the coming
// exports will make them; everything else goes through the exports.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "zorva.h"

namespace {

using testsupport::DocWithPage;
using testsupport::LastLogged;

class InkList : public ::testing::Test {
protected:
    void SetUp() override {
        const float points[] = {1, 2, 3, 4, 5, 6};
        ink = pdfInkAnnotA(pdf.h, points, 3, 0xFF, 0, "a", "s", "c", 1);
        ASSERT_GT(ink, 0u);
        // No export adds a stroke yet; the engine's own call does.
        const double more[] = {7, 8, 9, 10};
        ASSERT_TRUE(zorva::AddInkListH(testsupport::DocOf(pdf.h), ink, more, 2));
    }
    DocWithPage pdf;
    uint32_t ink = 0;
};

TEST_F(InkList, CountAndCopyThroughTheHandle) {
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, ink, &ex), -1);
    EXPECT_EQ(ex.inkCoordCount, 10);
    ASSERT_NE(ex.inkList, nullptr);
    ZorvaAnnotEx again{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, ink, &again), -1);
    EXPECT_EQ(again.inkList, ex.inkList) << "one handle per annotation";

    uint32_t count = 99;
    EXPECT_EQ(pdfGetInkList(ex.inkList, nullptr, &count), -1);
    EXPECT_EQ(count, 10u);
    const struct {
        uint32_t asked;
        std::vector<float> copied;
    } cases[] = {
        {4, {1, 2, 3, 4}},
        {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {50, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        std::vector<float> buffer(64, -7);
        count = c.asked;
        EXPECT_EQ(pdfGetInkList(ex.inkList, buffer.data(), &count), -1);
        EXPECT_EQ(count, c.copied.size());
        EXPECT_EQ(std::vector<float>(buffer.begin(), buffer.begin() + count), c.copied);
        EXPECT_EQ(buffer[count], -7) << "nothing beyond the count";
    }
    float one = 0;
    EXPECT_EQ(pdfGetInkList(ex.inkList, &one, nullptr), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetInkList: Invalid value!");
    EXPECT_EQ(pdfGetInkList(ex.inkList, nullptr, nullptr), -1);
}

TEST_F(InkList, ForeignAndStaleHandlesAreEmptyLists) {
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, ink, &ex), -1);
    int marker = 0;
    const void* foreign[] = {nullptr, pdf.h, &marker};
    for (const void* handle : foreign) {
        uint32_t count = 5;
        float buffer[4] = {};
        EXPECT_EQ(pdfGetInkList(handle, buffer, &count), -1);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(pdfGetInkList(handle, buffer, nullptr), -1) << "nothing to copy, nothing refused";
    }
    // The handle goes with its document.
    const void* list = ex.inkList;
    pdfDeletePDF(pdf.h);
    pdf.h = nullptr;
    uint32_t count = 5;
    EXPECT_EQ(pdfGetInkList(list, nullptr, &count), -1);
    EXPECT_EQ(count, 0u);
}

// No export makes a 3D annotation yet: the record is made as its creator
// will leave it, with an appearance template of its own.
TEST(AnnotationExportsOverRecords, ResetAppearanceDropsTheTemplateOfA3DAnnotation) {
    DocWithPage pdf;
    const int32_t model = pdfBeginTemplate(pdf.h, 50, 50);
    ASSERT_GT(model, 0);
    ASSERT_EQ(pdfEndTemplate(pdf.h), -1);
    const int32_t kept = pdfBeginTemplate(pdf.h, 50, 50);
    ASSERT_EQ(pdfEndTemplate(pdf.h), -1);
    zorva::Annotations& table = testsupport::DocOf(pdf.h).Part<zorva::Annotations>();
    const auto add = [&](uint32_t kind, const char* subtype, int32_t ap) {
        zorva::Annot record;
        record.kind = kind;
        record.subtype = subtype;
        record.page = 0;
        record.apTemplate = ap;
        return table.AddCreated(std::move(record));
    };
    const uint32_t scene = add(zorva::kAnnot3D, "3D", model);
    const uint32_t note = add(zorva::kAnnotText, "Text", kept);
    ASSERT_EQ(pdfGetAnnotType(pdf.h, scene), ZORVA_ANNOT_3D);

    EXPECT_EQ(pdfResetAnnotAP(pdf.h, note), -1);
    EXPECT_EQ(pdfResetAnnotAP(pdf.h, scene), -1);
    EXPECT_EQ(pdfResetAnnotAP(pdf.h, scene), -1) << "nothing left to drop";
    EXPECT_EQ(pdfDeleteTemplate(pdf.h, model), 0) << "dropped with the appearance";
    EXPECT_EQ(pdfDeleteTemplate(pdf.h, kept), -1) << "the note keeps its appearance";
}

}  // namespace
