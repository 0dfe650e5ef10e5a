/*
 * Exercises page content and page-level exports on a document that starts without an open page, so
 * many checks first show a call failing and then succeeding after pdfAppend. Content goes in
 * through the fixture's Set helper and is read back with Content, which exposes what balancing and
 * cloning did to it. Page boxes are changed through page objects and then checked through the
 * document's width and height. Return conventions differ between the exports: several give -1 for
 * success and 0 for failure, while others return 1 or a count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

struct Pdf : testsupport::PdfHandle {
    void Set(const std::string& text) {
        pdfSetContent(h, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    }
};

TEST(ContentExports, SetAndBalance) {
    Pdf pdf;
    const uint8_t one = 'x';
    EXPECT_EQ(pdfSetContent(pdf.h, &one, 1), 0) << "no open page";
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfSetContent(pdf.h, &one, 0), 0);
    EXPECT_EQ(pdfSetContent(pdf.h, nullptr, 1), 0);

    struct Case {
        const char* in;
        const char* out;
    };
    // A missing Q is added at the end and a missing q at the front. The first case opens twice and
    // closes once, so one Q is appended.
    const Case cases[] = {
        {"q\nq\n0 0 m\nQ\n", "q\nq\n0 0 m\nQ\nQ\n"}, {"Q\n", "q\nQ\n"},
        {"q (a Q ) Tj Q\n", "q (a Q ) Tj Q\n"},                         // a Q inside a string does not count
        {"q\n(\\) Q) Tj\n", "q\n(\\) Q) Tj\nQ\n"},   {"qQ\n", "qQ\n"},  // not a lone operator
    };
    for (const Case& c : cases) {
        pdf.Set(c.in);
        // The result is 1 even when the stream was balanced already and stays as it was.
        EXPECT_EQ(pdfBalanceContentStream(pdf.h), 1);
        EXPECT_EQ(pdf.Content(), c.out) << c.in;
    }
    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfBalanceContentStream(pdf.h), 0);
}

TEST(ContentExports, NewContentStreamCounts) {
    Pdf pdf;
    EXPECT_EQ(pdfNewContentStream(pdf.h), 0);
    pdfAppend(pdf.h);
    // The count starts at 1 with the first call on the open page; 0 is the failure value.
    EXPECT_EQ(pdfNewContentStream(pdf.h), 1);
    EXPECT_EQ(pdfNewContentStream(pdf.h), 2);
    EXPECT_EQ(pdfNewContentStream(pdf.h), 3);
}

TEST(ContentExports, ClonePages) {
    Pdf pdf;
    // Page i is 100 x i wide and carries its own number as content, so a copy can be traced to its
    // source.
    for (int i = 1; i <= 5; ++i) {
        pdfSetPageWidth(pdf.h, 100 * i);
        pdfAppend(pdf.h);
        pdf.Set("% page " + std::to_string(i));
        pdfEndPage(pdf.h);
    }
    // Refused in turn: a range that runs backwards, page 0, a last page beyond the five, and a
    // negative target position.
    EXPECT_EQ(pdfClonePages(pdf.h, 3, 2, 0), 0);
    EXPECT_EQ(pdfClonePages(pdf.h, 0, 2, 0), 0);
    EXPECT_EQ(pdfClonePages(pdf.h, 2, 6, 0), 0);
    EXPECT_EQ(pdfClonePages(pdf.h, 2, 3, -1), 0);
    // A position past the end is accepted and appends. Pages 2 and 3 become 6 and 7, and the
    // result is the number of pages copied.
    EXPECT_EQ(pdfClonePages(pdf.h, 2, 3, 99), 2);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 7);
    EXPECT_STREQ(pdfGetPageMetricsToStringA(pdf.h, 6), "Width=200.00 Height=842.00 Rotation=0");
    EXPECT_STREQ(pdfGetPageMetricsToStringA(pdf.h, 7), "Width=300.00 Height=842.00 Rotation=0");
    pdfEditPage(pdf.h, 7);
    EXPECT_EQ(pdf.Content(), "% page 3") << "the copy has its own content";

    // Cloning in front of the open page keeps that page open.
    EXPECT_EQ(pdfClonePages(pdf.h, 1, 1, 0), 1);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 8);
    EXPECT_EQ(pdf.Content(), "% page 3");
}

TEST(ContentExports, PageMetricsAndBoxes) {
    Pdf pdf;
    pdfSetPageWidth(pdf.h, 612.345);
    pdfAppend(pdf.h);
    EXPECT_STREQ(pdfGetPageMetricsToString(pdf.h, 1), "Width=612.35 Height=842.00 Rotation=0");
    // A page that does not exist gives an empty string, whereas a null document gives a null
    // pointer.
    EXPECT_STREQ(pdfGetPageMetricsToStringA(pdf.h, 2), "");
    EXPECT_EQ(pdfGetPageMetricsToStringA(nullptr, 1), nullptr);
    const uint16_t* wide = pdfGetPageMetricsToStringW(pdf.h, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 'W');
    EXPECT_EQ(wide[std::strlen("Width=612.35 Height=842.00 Rotation=0")], 0);

    void* page = pdfGetPageObject(pdf.h, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pdfGetPageObject(pdf.h, 2), nullptr);
    float box[4] = {};
    EXPECT_EQ(pdfGetPageBBox(page, 2, box), 0) << "no crop box set";
    EXPECT_EQ(pdfGetPageBBox(page, -1, box), -1);
    // The box keeps the unrounded width; the two decimals belong to the metrics text alone.
    EXPECT_FLOAT_EQ(box[2], 612.345f);
    EXPECT_EQ(pdfGetPageBBox(pdf.h, 5, box), 0) << "a document is not a page";

    const float media[4] = {10, 10, 210, 310};
    // The page size follows from the box edges, not its corner: 210 - 10 = 200 wide and 310 - 10 =
    // 300 high.
    EXPECT_EQ(pdfSetPageBBox(page, 4, media), -1);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 200);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 300);
    EXPECT_EQ(pdfSetPageBBox(page, 2, media), -1) << "other codes change nothing";
    const float inverted[4] = {210, 10, 10, 310};
    // Left 210 lies beyond right 10, so the box is refused and the previous width of 200 stays.
    EXPECT_EQ(pdfSetPageBBox(page, 4, inverted), 0);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 200);
}

TEST(ContentExports, VersionAndImportFacts) {
    Pdf pdf;
    EXPECT_EQ(pdfGetPDFVersion(pdf.h), 5);
    ZorvaVersionInfo info{};
    static_assert(sizeof(ZorvaVersionInfo) == 128, "the version record is 128 bytes");
    // The record is zero-initialised, so its size is 0 here. Unlike the CMap record, a short size
    // is refused outright.
    EXPECT_EQ(pdfGetPDFVersionEx(pdf.h, &info), 0) << "size must be 128";
    info.structSize = 128;
    info.reserved = 77;
    EXPECT_EQ(pdfGetPDFVersionEx(pdf.h, &info), -1);
    EXPECT_EQ(info.major, 1);
    EXPECT_EQ(info.minor, 5);
    EXPECT_EQ(info.reserved, 0) << "the record is zeroed";
    EXPECT_EQ(info.last1, -1);
    EXPECT_EQ(info.conformance, nullptr);

    // The top bit is set, so the signed result is negative; the cast compares the bit pattern.
    EXPECT_EQ(static_cast<uint32_t>(pdfGetInPDFVersion(pdf.h)), 0xBFFFFF45u);
    ZorvaVersionInfo in{};
    EXPECT_EQ(pdfGetInPDFVersionEx(pdf.h, &in), 0);
    EXPECT_EQ(pdfGetInPDFVersionEx(pdf.h, nullptr), 0);
    EXPECT_EQ(in.structSize, 0) << "nothing written without an import file";
    EXPECT_EQ(pdfDecryptPDFA(pdf.h, "x.pdf", 0, nullptr), 0);
    EXPECT_EQ(pdfDecryptPDFA(pdf.h, nullptr, 0, nullptr), 0);
    EXPECT_EQ(pdfHaveOpenDoc(pdf.h), -1) << "no reset without an import file";
    EXPECT_EQ(pdfSetUseObjectStreams(pdf.h, 0), -1);

    EXPECT_EQ(pdfFlushPages(pdf.h), -1);
    EXPECT_EQ(pdfFlushPageContent(pdf.h, nullptr), 0) << "no page open";
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfFlushPageContent(pdf.h, nullptr), -1);
    const double blank[4] = {0, 0, 0, 0};
    // A null rectangle is accepted, but one with four zeros is refused.
    EXPECT_EQ(pdfFlushPageContent(pdf.h, blank), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "FlushPageContent: Object is not initialized!");
}

}  // namespace
