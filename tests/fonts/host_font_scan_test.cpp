// One scan of the host's font folders serves every font request of a
// document: the same answers as a fresh search, without reading the file
// system again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/host_font_search.h"
#include "support/doc_access.h"
#include "text/host_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Families found by file name, found by name table only (a collection face),
// and not on the host at all, so every folder and font file gets read.
const char* const kFamilies[] = {"DejaVu Sans", "Noto Sans CJK JP", "Liberation Serif", "No Such Family",
                                 "Another Missing Family"};

TEST(HostFontScan, KeptScanAnswersAsAFreshSearchAndReadsOnce) {
    HostFontScan scan;
    uint64_t directories = 0, files = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* family : kFamilies) {
            SCOPED_TRACE(family);
            for (int32_t style : {0, 3}) {
                const HostFontFace fresh = FindSystemFontFace(family, style);
                const HostFontFace kept = FindSystemFontFace(scan, family, style);
                EXPECT_EQ(kept.path, fresh.path);
                EXPECT_EQ(kept.face, fresh.face);
                EXPECT_EQ(kept.collection, fresh.collection);
                EXPECT_EQ(FindSystemFontPath(scan, family, style), FindSystemFontPath(family, style));
            }
        }
        if (round == 0) {
            directories = scan.DirectoryReads();
            files = scan.FontFileReads();
            EXPECT_GT(directories, 1u);
            EXPECT_GT(files, 1u);
        } else {
            EXPECT_EQ(scan.DirectoryReads(), directories) << "round " << round;
            EXPECT_EQ(scan.FontFileReads(), files) << "round " << round;
        }
    }
}

// Font requests of one document share its scan; the next document makes its
// own, so fonts installed in between are seen there.
TEST(HostFontScan, OneWalkPerDocument) {
    void* pdf = pdfNewPDF();
    for (int document = 0; document < 2; ++document) {
        SCOPED_TRACE(document);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
        const ZorvaFntPub* record = nullptr;
        ASSERT_EQ(pdfEnumDocFonts(pdf, &record,
                                  [](void* data, const ZorvaFntPub* font, int32_t, const char*, const char*,
                                     int32_t, int32_t, int32_t) -> int32_t {
                                      *static_cast<const ZorvaFntPub**>(data) = font;
                                      return 0;
                                  }),
                  1);
        const HostFontScan& scan = testsupport::DocOf(pdf).Part<HostFonts>().scan;
        EXPECT_EQ(scan.DirectoryReads(), 0u);
        ASSERT_GT(pdfReplaceFontA(pdf, record, "No Such Family 0"), 0);
        const uint64_t firstWalk = scan.DirectoryReads();
        EXPECT_GT(firstWalk, 1u);
        for (int request = 1; request < 20; ++request) {
            const std::string family = "No Such Family " + std::to_string(request);
            ASSERT_GT(pdfReplaceFontA(pdf, record, family.c_str()), 0);
        }
        ASSERT_GT(pdfReplaceFontA(pdf, record, "DejaVu Sans"), 0);
        EXPECT_EQ(record->hasTTProgram, 1);
        EXPECT_EQ(scan.DirectoryReads(), firstWalk);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
    }
    pdfDeletePDF(pdf);
}

}  // namespace
