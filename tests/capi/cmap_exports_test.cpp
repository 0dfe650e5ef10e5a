// The CMap exports: the CMap list behind CID font selection and the CMaps
// that a document's fonts use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using OpenDoc = testsupport::DocWithPage;

// Positions start at 1 and go up in the order names are first loaded. Loading UniJIS-UCS2-H a
// second time gives its old position 1, not 3.
TEST(CMapExports, TheListHandsOutStablePositions) {
    OpenDoc doc;
    EXPECT_EQ(pdfLoadCMap(doc.h, "UniJIS-UCS2-H"), 1);
    EXPECT_EQ(pdfLoadCMap(doc.h, "Identity-H"), 2);
    EXPECT_EQ(pdfLoadCMap(doc.h, "UniJIS-UCS2-H"), 1);
    // Names match by exact case: "identity-h" fails although Identity-H already holds position 2.
    for (const char* bad : {"", "identity-h", "NoSuchCMap"}) EXPECT_EQ(pdfLoadCMap(doc.h, bad), -1) << bad;
    EXPECT_EQ(pdfLoadCMap(doc.h, nullptr), -1);
    EXPECT_EQ(pdfLoadCMap(nullptr, "UniJIS-UCS2-H"), -1);
    // The list outlives the document it was filled for.
    pdfFreePDF(doc.h);
    EXPECT_EQ(pdfLoadCMap(doc.h, "Identity-H"), 2);
}

TEST(CMapExports, ActiveListDescribesTheFontsCMaps) {
    OpenDoc doc;
    ZorvaCMapInfo info;
    // The fill pattern makes any write visible. structSize is set after the memset, which would
    // otherwise overwrite it.
    std::memset(&info, 0xAB, sizeof info);
    info.structSize = sizeof info;
    EXPECT_EQ(pdfGetCMapCount(doc.h), 0);
    EXPECT_EQ(pdfGetCMap(doc.h, 0, &info), 0);

    // Both fonts use Identity-H, and the list holds a CMap once however many fonts share it, so
    // the count is 1.
    ASSERT_GT(pdfSetFontA(doc.h, "Arial", 0, 1, 12), 0);
    ASSERT_GT(pdfSetFontA(doc.h, "Courier New", 0, 1, 12), 0);
    ASSERT_EQ(pdfGetCMapCount(doc.h), 1);
    // With one entry the valid index is 0, so -1 and 1 are the nearest misses on either side.
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(pdfGetCMap(doc.h, index, &info), 0);
        EXPECT_EQ(info.writingMode, static_cast<int32_t>(0xABABABAB));  // untouched
    }
    EXPECT_EQ(pdfGetCMap(doc.h, 0, nullptr), 0);
    // Here -1 means success and 0 failure, the reverse of pdfLoadCMap, where -1 is the failure.
    ASSERT_EQ(pdfGetCMap(doc.h, 0, &info), -1);
    EXPECT_EQ(info.structSize, 128u);
    EXPECT_STREQ(info.name, "Identity-H");
    EXPECT_STREQ(info.registry, "Adobe");
    EXPECT_STREQ(info.ordering, "Identity");
    EXPECT_STREQ(info.baseName, "Identity");
    EXPECT_STREQ(info.description, "Identity-H");
    EXPECT_EQ(info.writingMode, 0);
    EXPECT_EQ(info.one, 1);
    EXPECT_EQ(info.null1, nullptr);

    // A CID font adds its CMap, described from its header (as installed:
    // UniKS-UCS2-H, Adobe Korea1 supplement 1, version 10.006).
    ASSERT_GT(pdfSetCIDFontA(doc.h, pdfLoadCMap(doc.h, "UniKS-UCS2-H"), "Gulim", 0, 0, 12), 0);
    ASSERT_EQ(pdfGetCMapCount(doc.h), 2);
    ASSERT_EQ(pdfGetCMap(doc.h, 1, &info), -1);
    EXPECT_STREQ(info.baseName, "UniKS-UCS2-H");
    // The description appends registry, ordering and supplement to the name, whereas Identity-H
    // above was described by its name alone.
    EXPECT_STREQ(info.description, "UniKS-UCS2-H Adobe Korea1 1");
    EXPECT_FLOAT_EQ(info.version, 10.006f);
    EXPECT_FLOAT_EQ(info.version2, 10.006f);
}

TEST(CMapExports, ShortRecordsAreNeverOverrun) {
    OpenDoc doc;
    ASSERT_GT(pdfSetFontA(doc.h, "Arial", 0, 1, 12), 0);
    for (uint32_t size : {0u, 4u, 8u, 30u, 127u}) {
        // The 16 spare bytes behind the record reveal a write past its end.
        unsigned char buffer[sizeof(ZorvaCMapInfo) + 16];
        std::memset(buffer, 0xCD, sizeof buffer);
        std::memcpy(buffer, &size, sizeof size);
        EXPECT_EQ(pdfGetCMap(doc.h, 0, reinterpret_cast<ZorvaCMapInfo*>(buffer)), -1);
        // Below 8 nothing may be written; from 8 on, writes must stay within the stated size. For
        // size 30 the check starts at byte 30, for size 0 at byte 4, because the first four bytes
        // hold the size itself.
        const size_t written = size >= 8 ? size : 0;
        for (size_t i = std::max<size_t>(written, 4); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0xCD) << "byte " << i << " written for size " << size;
    }
}

}  // namespace
