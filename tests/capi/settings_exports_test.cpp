/*
 * Checks that document settings survive a trip through the C interface: a test sets a value, reads
 * it back through the matching getter and, for document information, also searches the saved
 * bytes. Success is not one fixed value: many setters return -1, some return 1, and others return
 * an index or a length, with 0 as the usual refusal. Record-filling exports get memory preset to
 * 0x5A, so a zero or a default found later must have been written by the call. Each test opens its
 * own document, but the lines within a test build on each other's state, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

// Copies the document's buffer with its explicit size, so zero bytes inside it survive for the
// searches. A null buffer gives an empty string, in which no search for real text succeeds.
std::string Saved(void* pdf) {
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

// Separates what the setter accepts from what the page then reports. For example, 360 is accepted
// but reads back as 0, while 450 is refused although it is a multiple of 90.
TEST(SettingsExports, Orientation) {
    Doc doc;
    pdfAppend(doc.h);
    struct Case {
        // rotation is looked at only when result is non-zero; for refused angles its 0 is a
        // filler.
        int32_t angle, result, rotation;
    };
    // Keep 270 last: the check after the loop expects that value once the page is closed.
    const Case cases[] = {{45, 0, 0},   {90, -1, 90},  {-90, -1, 0},  {450, 0, 0},
                          {360, -1, 0}, {-270, -1, 0}, {270, -1, 270}};
    for (const Case& c : cases) {
        // Starts each row from 180, a value no row expects to read back, so a refused angle shows
        // as an unchanged 180 and an accepted one as a real change.
        pdfSetOrientation(doc.h, 180);
        EXPECT_EQ(pdfSetOrientation(doc.h, c.angle), c.result) << c.angle;
        EXPECT_EQ(pdfGetOrientation(doc.h), c.result ? c.rotation : 180) << c.angle;
    }
    pdfEndPage(doc.h);
    EXPECT_EQ(pdfGetOrientation(doc.h), 270) << "the default without an open page";
}

// A return of -1 does not mean the value was stored as given: several setters accept an
// out-of-range number and put another in its place, which only the getter reveals.
TEST(SettingsExports, ValueRules) {
    Doc doc;
    // Accepted, yet the getter then gives 24, whereas 32 below is refused outright.
    EXPECT_EQ(pdfSetDefBitsPerPixel(doc.h, 4), -1);
    EXPECT_EQ(pdfGetDefBitsPerPixel(doc.h), 24);
    EXPECT_EQ(pdfSetDefBitsPerPixel(doc.h, 32), 0);
    EXPECT_EQ(pdfSetDefBitsPerPixel(doc.h, 8), -1);
    // Reads 8 and not 24, so the setting does follow the setter and is no constant.
    EXPECT_EQ(pdfGetDefBitsPerPixel(doc.h), 8);
    EXPECT_EQ(pdfSetJPEGQuality(doc.h, 0), -1);
    EXPECT_EQ(pdfGetJPEGQuality(doc.h), 70);
    EXPECT_EQ(pdfSetUserUnit(doc.h, -1), -1);
    EXPECT_EQ(pdfGetUserUnit(doc.h), 1.0f);
    // The name goes in as "row" and comes back as the short form "R"; a near miss such as "rows"
    // is refused.
    EXPECT_EQ(pdfSetTabOrderModeA(doc.h, "row"), 1);
    EXPECT_STREQ(pdfGetTabOrderModeA(doc.h), "R");
    EXPECT_EQ(pdfSetTabOrderModeA(doc.h, "rows"), 0);
    EXPECT_EQ(pdfSelectImage(doc.h, 0), 1);
    EXPECT_EQ(pdfSelectImage(doc.h, 1), 0) << "one past the image count";
    // One above the highest value kept: 7 is accepted and reads back as 6.
    EXPECT_EQ(pdfSetPageLayout(doc.h, 7), -1);
    EXPECT_EQ(pdfGetPageLayout(doc.h), 6);
    // Unset strings come back as null, not as empty text, so callers must test the pointer.
    EXPECT_EQ(pdfGetLanguage(doc.h), nullptr);
    EXPECT_EQ(pdfGetBaseURLA(doc.h), nullptr);
    EXPECT_EQ(pdfSetBaseURLA(doc.h, "http://x"), 1);
    EXPECT_STREQ(pdfGetBaseURL(doc.h), "http://x");
    EXPECT_EQ(pdfGetUserRights(doc.h), -1);
    EXPECT_EQ(pdfFreeImageObjEx(nullptr), -1);
    EXPECT_EQ(pdfSetWatermarkTextA(doc.h, "draft", 0, 0, 45, 0.5), -1);
}

TEST(SettingsExports, BoxCodes) {
    Doc doc;
    double box[4] = {};
    EXPECT_EQ(pdfSetBBox(doc.h, 2, 0, 0, 10, 10), 0) << "no open page";
    pdfAppend(doc.h);
    // Code 7 changes the page size itself, as the width of 300 shows, while code 2 sets a separate
    // box inside it.
    EXPECT_EQ(pdfSetBBox(doc.h, 7, 0, 0, 300, 400), -1);
    EXPECT_EQ(pdfGetPageWidth(doc.h), 300);
    EXPECT_EQ(pdfSetBBox(doc.h, 2, 10, 20, 30, 40), -1);
    ASSERT_EQ(pdfGetBBox(doc.h, 2, box), -1);
    // The values are corner coordinates: the box 10, 20, 30, 40 returns 40 here, where a height
    // would be 20.
    EXPECT_EQ(box[3], 40);
    EXPECT_EQ(pdfGetBBox(doc.h, 0, box), 0) << "art box never set";
    // An unknown negative code still succeeds and yields the 300-wide page box; the 30 left by the
    // earlier read would show if nothing were written.
    ASSERT_EQ(pdfGetBBox(doc.h, -5, box), -1);
    EXPECT_EQ(box[2], 300);
    EXPECT_EQ(pdfGetBBox(doc.h, 2, nullptr), 0);
}

TEST(SettingsExports, DocumentInformation) {
    Doc doc;
    EXPECT_EQ(pdfSetDocInfoA(doc.h, 5, nullptr), 0);
    EXPECT_EQ(pdfSetDocInfoA(doc.h, 4, "\xE9"), -1);
    const uint16_t* text = nullptr;
    // The getter returns the length in UTF-16 units, so the single byte E9 gives 1.
    ASSERT_EQ(pdfGetDocInfo(doc.h, 4, &text), 1);
    EXPECT_EQ(text[0], 0x00E9);
    EXPECT_EQ(pdfGetDocInfo(doc.h, 2, &text), 0);
    // text pointed at the subject a moment ago, so null here proves that a missing entry resets
    // the output.
    EXPECT_EQ(text, nullptr);
    // The output pointer is optional; a caller may ask for the length alone.
    EXPECT_EQ(pdfGetDocInfo(doc.h, 4, nullptr), 1);

    const uint16_t title[] = {0x0141, 0x00F3, 'd', 0x017A, 0};  // "Łódź"
    ASSERT_EQ(pdfSetDocInfoW(doc.h, 5, title), -1);
    ASSERT_EQ(pdfGetDocInfo(doc.h, 5, &text), 4);
    EXPECT_EQ(std::vector<uint16_t>(text, text + 4), std::vector<uint16_t>(title, title + 4));
    ASSERT_EQ(pdfSetDocInfoExW(doc.h, 8, "City", title), -1);
    EXPECT_EQ(pdfGetDocInfoCount(doc.h), 3) << "Producer, Subject, Title; custom entries are not counted";

    pdfSetTrapped(doc.h, 1);
    EXPECT_EQ(pdfGetTrapped(doc.h), -1);
    // The custom entry is accepted here, but the search of the saved bytes below must not find its
    // text.
    ASSERT_EQ(pdfSetDocInfoExA(doc.h, 8, "Trapped", "custom"), -1);
    const std::string pdf = Saved(doc.h);
    // A text string: FE FF, then the units big-endian.
    const std::string utf16be("(\xFE\xFF\x01\x41\x00\xF3\x00\x64\x01\x7A)", 12);
    // The searched text holds a zero byte, so it is built with its length: 2 parentheses, 2 marker
    // bytes and 8 bytes of text make 12.
    EXPECT_NE(pdf.find("/Title " + utf16be), std::string::npos);
    EXPECT_NE(pdf.find("/City " + utf16be), std::string::npos);
    EXPECT_NE(pdf.find("/Trapped /True"), std::string::npos);
    EXPECT_EQ(pdf.find("custom"), std::string::npos) << "the written /Trapped wins over a custom entry";
}

TEST(SettingsExports, PrintSettingsRecord) {
    Doc doc;
    ZorvaPrintSettings record;
    std::memset(&record, 0x5A, sizeof record);
    ASSERT_EQ(pdfGetPrintSettings(doc.h, &record), -1);
    EXPECT_EQ(record.numCopies, 1);
    EXPECT_EQ(record.pageRanges, nullptr);
    EXPECT_EQ(record.reserved1[0], 0);
    // Ranges are pairs of first and last page: three values give one range, 1 to 3, and the
    // unpaired 5 is dropped.
    const uint32_t values[] = {1, 3, 5};
    ASSERT_EQ(pdfSetPrintSettings(doc.h, 3, 1, 2, 1, values, 3), -1);
    ASSERT_EQ(pdfGetPrintSettings(doc.h, &record), -1);
    EXPECT_EQ(record.duplexMode, 3);
    EXPECT_EQ(record.pickTrayByPDFSize, 1);
    EXPECT_EQ(record.printScalingNone, 1);
    ASSERT_EQ(record.pageRangeCount, 1u);
    EXPECT_EQ(record.pageRanges[0], 1);
    EXPECT_EQ(record.pageRanges[1], 3);
    // A null array overrides its count of 9: the call succeeds and clears the ranges set before.
    EXPECT_EQ(pdfSetPrintSettings(doc.h, 0, 0, 1, 0, nullptr, 9), -1);
    ASSERT_EQ(pdfGetPrintSettings(doc.h, &record), -1);
    EXPECT_EQ(record.pageRangeCount, 0u);
    EXPECT_EQ(pdfGetPrintSettings(doc.h, nullptr), 0);

    ZorvaOutputIntent intent;
    std::memset(&intent, 0x5A, sizeof intent);
    EXPECT_EQ(pdfGetOutputIntent(doc.h, 0, &intent), 0);
    EXPECT_EQ(intent.structSize, 104u) << "zeroed and sized before the index check";
    EXPECT_EQ(intent.identifier, nullptr);
}

TEST(SettingsExports, OutputIntentRecordsDescribeTheAddedProfile) {
    const char* profile = "/usr/share/color/icc/sRGB.icc";
    std::error_code ec;
    // The error_code overload reports a missing profile through ec instead of throwing, which lets
    // the test skip.
    const auto size = std::filesystem::file_size(profile, ec);
    if (ec) GTEST_SKIP() << profile << " is not installed";
    Doc doc;
    EXPECT_EQ(pdfGetOutputIntentCount(doc.h), 0);
    // Returns the new intent's index, so 0 is success here, unlike in the getter below.
    ASSERT_EQ(pdfAddOutputIntentA(doc.h, profile), 0);
    EXPECT_EQ(pdfGetOutputIntentCount(doc.h), 1);
    ZorvaOutputIntent intent;
    std::memset(&intent, 0x5A, sizeof intent);
    ASSERT_EQ(pdfGetOutputIntent(doc.h, 0, &intent), -1);
    EXPECT_EQ(intent.structSize, 104u);
    EXPECT_EQ(intent.profileLength, size);
    EXPECT_EQ(intent.kind, 3) << "an RGB profile";
    ASSERT_NE(intent.identifier, nullptr);
    EXPECT_STRNE(intent.identifier, "");
    // Refilled because the record still describes the profile; otherwise stale and freshly written
    // fields could not be told apart.
    std::memset(&intent, 0x5A, sizeof intent);
    EXPECT_EQ(pdfGetOutputIntent(doc.h, 1, &intent), 0);
    EXPECT_EQ(intent.profileLength, 0u);
    EXPECT_EQ(intent.identifier, nullptr);
}

TEST(SettingsExports, RecordInitialisers) {
    // Raw bytes stand in for the record to pin its field offsets. The caller states its size in
    // the first four bytes, and memcpy avoids misaligned or aliased access.
    uint8_t record[112];
    std::memset(record, 0x5A, sizeof record);
    uint32_t size = 100;
    std::memcpy(record, &size, 4);
    EXPECT_EQ(pdfInitHeaderFooter(record, nullptr, 0), 0);
    EXPECT_EQ(record[8], 0x5A) << "nothing written";
    size = 112;
    std::memcpy(record, &size, 4);
    uint8_t items[2][96];
    std::memset(items, 0x5A, sizeof items);
    ASSERT_EQ(pdfInitHeaderFooter(record, items, 2), -1);
    int32_t i32 = 0;
    float f32 = 0;
    const char* text = nullptr;
    std::memcpy(&i32, record + 8, 4);
    EXPECT_EQ(i32, 3);
    std::memcpy(&i32, record + 32, 4);
    EXPECT_EQ(i32, 2);
    std::memcpy(&text, record + 40, sizeof text);
    EXPECT_STREQ(text, "Helvetica");
    std::memcpy(&f32, record + 56, 4);
    EXPECT_EQ(f32, 8.0f);
    std::memcpy(&text, record + 64, sizeof text);
    EXPECT_STREQ(text, "Type1");
    // Looks at the second item, so an initialiser that handled only the first, or stepped by a
    // size other than 96, would fail.
    std::memcpy(&i32, items[1] + 4, 4);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(items[1][0], 0);
    EXPECT_EQ(pdfInitHeaderFooter(nullptr, nullptr, 0), 0);

    // Four bytes longer than the 96 declared, so byte 96 can reveal a write past the end.
    uint8_t usage[100];
    std::memset(usage, 0x5A, sizeof usage);
    size = 96;
    std::memcpy(usage, &size, 4);
    ASSERT_EQ(pdfInitOCGContUsage(usage), -1);
    std::memcpy(&i32, usage + 80, 4);
    EXPECT_EQ(i32, 0x7FFFFFFF);
    std::memcpy(&i32, usage + 76, 4);
    EXPECT_EQ(i32, 3);
    std::memcpy(&f32, usage + 88, 4);
    EXPECT_EQ(f32, -1.0f);
    EXPECT_EQ(usage[96], 0x5A);

    // A short record gets only the fields that fit in it.
    std::memset(usage, 0x5A, sizeof usage);
    // With 50 bytes declared, the field at 48..51 has only two bytes inside; those are zeroed and
    // byte 50 must stay 0x5A.
    size = 50;
    std::memcpy(usage, &size, 4);
    ASSERT_EQ(pdfInitOCGContUsage(usage), -1);
    EXPECT_EQ(usage[48], 0) << "48..51 crosses the end: only zeroed";
    EXPECT_EQ(usage[49], 0);
    EXPECT_EQ(usage[50], 0x5A);
    // One byte above the full 96 is refused, while the shorter 50 was accepted.
    size = 97;
    std::memcpy(usage, &size, 4);
    EXPECT_EQ(pdfInitOCGContUsage(usage), 0);
}

TEST(SettingsExports, BadHandles) {
    // The address of a live int: not null, but no handle either. Exports must answer it with the
    // zero of their return type: 0, 0.0 or a null pointer.
    int dummy = 0;
    void* bad = &dummy;
    EXPECT_EQ(pdfSetPageFormat(bad, 1), 0);
    EXPECT_EQ(pdfGetUserUnit(nullptr), 0.0f);
    EXPECT_EQ(pdfGetEMFPatternDistance(bad), 0.0);
    EXPECT_EQ(pdfGetTabOrderModeW(nullptr), nullptr);
    EXPECT_EQ(pdfGetDocumentFileNameA(bad), nullptr);
    EXPECT_EQ(pdfSetDocInfoA(bad, 5, "x"), 0);
    EXPECT_EQ(pdfGetDocInfoCount(nullptr), 0);
    // Returns nothing, so the check is simply that the call comes back.
    pdfSetTrapped(bad, 1);
}

}  // namespace
