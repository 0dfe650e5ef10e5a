// Viewport creation and the records and descriptors of the viewport queries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "support/viewport_scene.h"
#include "zorva.h"

namespace {

using testsupport::TwoViewports;
using Pdf = testsupport::PdfHandle;

// Fields read at the byte offsets the records are documented with.
template <class T>
T At(const void* record, size_t offset) {
    // The bytes are copied out with memcpy because the records below are plain byte buffers. This
    // reads any trivially copyable type at any offset without casting the buffer to that type.
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Null reads as an empty string, so a missing text fails a comparison with a non-empty one instead
// of crashing the test.
std::u16string Wide(const uint16_t* text) {
    std::u16string out;
    while (text && *text) out += static_cast<char16_t>(*text++);
    return out;
}

TEST(ViewportExports, ViewportAndMeasureRecords) {
    Pdf pdf;
    TwoViewports(pdf.h);
    // The buffer is aligned to 8 because the library writes pointers into it. The 0x5A fill makes
    // an untouched field visible: the null expected at offset 48 can only come from the call. The
    // size field holds the fill as well, so the 56 read back was written by the library.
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
    // Each array is an 8-byte pointer followed by a 32-bit count: the pointer at 24 has its count
    // at 32, the one at 40 at 48, the one at 96 at 104.
    for (size_t arrayAt : {24u, 40u, 96u}) {
        EXPECT_EQ(At<int32_t>(mi, arrayAt + 8), 1) << arrayAt;
        void* const* formats = At<void* const*>(mi, arrayAt);
        ASSERT_NE(formats, nullptr);
        EXPECT_NE(formats[0], nullptr);
        // A number-format descriptor is not a measure.
        alignas(8) unsigned char other[232];
        EXPECT_EQ(pdfGetMeasureObj(formats[0], reinterpret_cast<TMeasureInfo*>(other)), 0);
    }
    // Offsets 36, 52 and 108 are the four bytes after those counts, and 228 is the end of the
    // 232-byte record. Zero here means the call overwrote the fill.
    for (size_t gap : {8u, 36u, 52u, 80u, 108u, 228u}) EXPECT_EQ(At<int32_t>(mi, gap), 0) << gap;

    // Both buffers still hold the first viewport's values, so the nulls and zeros expected below
    // also show that nothing stale survives a second query.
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
    TwoViewports(pdf.h);
    // This viewport gets index 2 on page 1, which makes 3 the first index out of range. Pages
    // count from 1, indexes from 0.
    pdfCreateViewportA(pdf.h, "", 0, 0, 1, 1);  // no measure, no point data
    TViewportInfo info;
    const struct {
        const char* name;
        int32_t page, index;
    } cases[] = {
        {"page 0", 0, 0}, {"page -1", -1, 0}, {"page 2", 2, 0}, {"index -1", 1, -1}, {"index 3", 1, 3}};
    for (const auto& c : cases) {
        // The fill is renewed for each case, so a write in one cannot mask or cause a failure in
        // the next.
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

    // A viewport without a measure is still a successful query: its descriptors are null, but its
    // name is an empty string, not null.
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 2, &info), -1);
    EXPECT_EQ(info.measure, nullptr);
    EXPECT_EQ(info.ptData, nullptr);
    EXPECT_STREQ(info.name, "");
}

TEST(ViewportExports, DescriptorsDieWithTheirDocument) {
    Pdf pdf;
    TwoViewports(pdf.h);
    TViewportInfo info;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &info), -1);
    TMeasureInfo measure;
    ASSERT_EQ(pdfGetMeasureObj(info.measure, &measure), -1);
    // The format's address is taken while the document lives. After the deletion the test only
    // hands the old addresses back and never reads through them.
    void* format = measure.xFormats[0];
    pdfDeletePDF(pdf.h);
    pdf.h = nullptr;
    EXPECT_EQ(pdfGetMeasureObj(info.measure, &measure), 0);
    EXPECT_EQ(pdfGetMeasureObj(format, &measure), 0);
    EXPECT_EQ(pdfGetPtDataArray(info.measure, 0, nullptr, nullptr, nullptr), 0);
}

}  // namespace
