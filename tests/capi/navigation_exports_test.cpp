#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

TEST(NavigationExports, FindNextReportsTheEndWithMinusOne) {
    Doc doc;
    pdfAddBookmarkA(doc.h, "a", 0, 1, 0);
    pdfAddBookmarkA(doc.h, "b", 0, 1, 0);
    pdfAddBookmarkA(doc.h, "a", 0, 2, 0);
    EXPECT_EQ(pdfFindBookmarkA(doc.h, -1, "none"), 0);
    EXPECT_EQ(pdfFindBookmarkA(doc.h, -1, "a"), 1);
    EXPECT_EQ(pdfFindNextBookmark(doc.h), 3);
    EXPECT_EQ(pdfFindNextBookmark(doc.h), -1);
    const uint16_t b[] = {'b', 0};
    EXPECT_EQ(pdfFindBookmarkW(doc.h, 1, b), 2);
}

TEST(NavigationExports, StyleIsMappedOnTheWayIn) {
    Doc doc;
    const int32_t h = pdfAddBookmarkA(doc.h, "s", 0, 1, 0);
    struct Case {
        uint32_t style;
        int32_t stored;
    };
    for (const Case& c : {Case{2, 2}, Case{6, 2}, Case{0x400002, 0}, Case{3, 3}}) {
        ASSERT_EQ(pdfSetBookmarkStyle(doc.h, h, c.style, 0x00112233), -1);
        ZorvaBookmark bmk{};
        ASSERT_EQ(pdfGetBookmark(doc.h, h, &bmk), -1);
        EXPECT_EQ(bmk.style, c.stored) << c.style;
        EXPECT_EQ(bmk.color, 0x00112233u);
    }
    EXPECT_EQ(pdfSetBookmarkStyle(doc.h, 9, 1, 0), 0);
}

TEST(NavigationExports, PageLabelRecord) {
    Doc doc;
    const uint16_t prefix[] = {'A', '-', 0};
    EXPECT_EQ(pdfAddPageLabelW(doc.h, 2, 0, prefix, 1), 1);
    EXPECT_EQ(pdfAddPageLabelA(doc.h, 0, 2, nullptr, 1), 2);
    ZorvaPageLabel label;
    std::memset(&label, 0x5A, sizeof label);
    ASSERT_EQ(pdfGetPageLabel(doc.h, 0, &label), -1);
    EXPECT_EQ(label.startRange, 2u);
    EXPECT_EQ(label.prefixLen, 2u) << "FE FF 00 41 ...: the zero byte ends the length";
    EXPECT_EQ(label.reserved, 0x5A5A5A5A) << "bytes 12 to 15 are left alone";
    ASSERT_EQ(pdfGetPageLabel(doc.h, 1, &label), -1);
    EXPECT_EQ(label.format, 2);
    EXPECT_EQ(label.prefix, nullptr);
    EXPECT_EQ(pdfGetPageLabel(doc.h, 2, &label), 0);
    EXPECT_EQ(pdfGetPageLabel(doc.h, 0, nullptr), 0);
}

TEST(NavigationExports, BadHandlesAndStubs) {
    int dummy = 0;
    void* bad = &dummy;
    ZorvaBookmark bmk{};
    EXPECT_EQ(pdfGetBookmarkCount(bad), 0);
    EXPECT_EQ(pdfAddBookmarkA(nullptr, "x", 0, 1, 0), 0);
    EXPECT_EQ(pdfGetBookmark(bad, 1, &bmk), 0);
    EXPECT_EQ(pdfCompareOutlines(nullptr, 1, 1), -1);
    EXPECT_EQ(pdfGetOpenActionDestination(nullptr), -1);
    EXPECT_EQ(pdfAddBookmarkExA(nullptr, "x", 0, 1, 0), 0);
    EXPECT_EQ(pdfGetNamedDestCount(bad), 0);

    Doc doc;
    EXPECT_EQ(pdfGetBookmark(doc.h, 1, &bmk), 0);
    EXPECT_EQ(pdfGetOutlineObjectNumber(doc.h, 0), 0);
    EXPECT_EQ(pdfCompareOutlines(doc.h, 1, 1), -1);
    EXPECT_EQ(pdfGetOpenActionDestination(doc.h), -1);
    EXPECT_EQ(pdfPageLink(doc.h, 1, 0, 0, 10, 10), 0);
    EXPECT_EQ(pdfWebLinkA(doc.h, "https://example.org", 0, 0, 10, 10), 0);
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, nullptr), 0);
}

}  // namespace
