// Annotation creation exports: what each creates, how host text and paths
// arrive, the attachment's embedded file and the refusals.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::DocWithPage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// Handles are unsigned, so a -1 from an export arrives here as 0xFFFFFFFF. Some refusals answer 0
// and others this value, so a creator's result has to be checked twice: a test for at least 1
// alone would accept 0xFFFFFFFF as a handle.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;

// The W exports take UTF-16 units as uint16_t, while u"" literals are char16_t, a distinct type of
// the same width. The cast hands over the same storage without a copy, so a string passed through
// here must stay alive for the whole call.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Returns left, bottom, right and top. The -1 start values match no expected box, as all of those
// lie at positive coordinates. The check is an EXPECT because gtest's fatal ASSERT cannot be used
// in a function that returns a value.
std::array<double, 4> BoxOf(void* pdf, uint32_t handle) {
    std::array<double, 4> box{-1, -1, -1, -1};
    EXPECT_EQ(pdfGetAnnotBBox(pdf, handle, box.data()), -1) << "handle " << handle;
    return box;
}

// Maps a null pointer to "<null>", so a table row can demand an absent text and no std::string is
// built from null. An empty but present text stays "", which keeps the two cases apart in a failed
// comparison.
std::string Text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// Messages are indexed from 0, so with n messages the newest is n - 1. An empty log or a failed
// read gives -1, which here means that there is no code, although the same number means success as
// the result of many exports.
int32_t LastCode(void* pdf) {
    const int32_t n = pdfGetErrLogMessageCount(pdf);
    ZorvaErrLogRecord record{};
    if (n < 1 || pdfGetErrLogMessage(pdf, n - 1, &record) != -1) return -1;
    return record.errCode;
}

// Ends the page and writes the document to path.
void Save(void* pdf, const std::string& path) {
    // The page has to be ended before the file is opened and closed, and -1 is the success answer
    // of all three calls. A failing ASSERT leaves only this helper: the calling test goes on and
    // then reads a file that may not exist.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// Entry key of the index-th (from 0) annotation of page 1 as mutool prints
// it; mutool counts array elements from 1.
std::string AnnotEntry(const std::string& path, int index, const std::string& key) {
    // Index 0 with key "Subtype" asks for trailer/Root/Pages/Kids/1/Annots/1/Subtype, so the page
    // must be the first direct kid of the page tree root. Trailing blanks are cut off because
    // callers compare the result exactly, for example with "/Text".
    std::string shown = testsupport::MutoolShowCompact(
        path, "trailer/Root/Pages/Kids/1/Annots/" + std::to_string(index + 1) + "/" + key);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

// Three x, y pairs: (10, 10), (50, 80) and (90, 20). Their extremes give the box 10, 10, 90, 80
// that the polygon, polyline and ink rows expect. Callers pass the number of points, 3, and not
// the number of floats, 6.
const float kTriangle[] = {10, 10, 50, 80, 90, 20};

// One row of the creator table. author and content are compared after Text(), so a row whose
// creator got empty strings must say "<null>" here rather than "".
struct CreatorCase {
    const char* what;
    std::function<uint32_t(void*)> create;
    int32_t type;
    std::array<double, 4> box;  // bottom-up page space, from the creators' geometry rules
    const char* author;
    const char* content;
    const char* subtype;  // as written
};

// Every creator on a bottom-up page: the type code, the box its geometry
// rule gives, the texts it keeps and the subtype a reader sees.
TEST(AnnotationCreateExports, EachCreatorMakesItsAnnotation) {
    // The boxes follow from the arguments. A note hangs down from its corner: icon 0 is 18 high,
    // so its bottom is 700 - 18 = 682. The flat stamp is raised from 20 to 27 % of 200, which is
    // 54, so its top is 10 + 54 = 64; the tall one keeps its 80 and ends at 90. The paperclip
    // measures 7 by 17 from (30, 40), icon 9 measures 14 by 20. Icon -1 is accepted and gives the
    // same box as icon 6.
    const std::vector<CreatorCase> cases = {
        // A note's (x, y) is its upper-left corner and its icon sets the box.
        {"note icon 0",
         [](void* p) { return pdfTextAnnotA(p, "ann", "hello", 0, 0, 100, 700, 5, 5); },
         ZORVA_ANNOT_TEXT,
         {100, 682, 118, 700},
         "ann",
         "hello",
         "/Text"},
        {"note icon 6",
         [](void* p) { return pdfTextAnnotA(p, "", "", 6, 1, 100, 700, 0, 0); },
         ZORVA_ANNOT_TEXT,
         {100, 680, 120, 700},
         "<null>",
         "<null>",
         "/Text"},
        {"note icon 5",
         [](void* p) { return pdfTextAnnotA(p, "", "", 5, 0, 100, 700, 0, 0); },
         ZORVA_ANNOT_TEXT,
         {100, 680, 118, 700},
         "<null>",
         "<null>",
         "/Text"},
        {"note icon -1",
         [](void* p) { return pdfTextAnnotA(p, "", "", -1, 0, 100, 700, 0, 0); },
         ZORVA_ANNOT_TEXT,
         {100, 680, 120, 700},
         "<null>",
         "<null>",
         "/Text"},
        {"free text",
         [](void* p) { return pdfFreeTextAnnotA(p, "me", "box", ZORVA_ALIGN_CENTER, 50, 60, 100, 40); },
         ZORVA_ANNOT_FREE_TEXT,
         {50, 60, 150, 100},
         "me",
         "box",
         "/FreeText"},
        {"free text of exactly 4",
         [](void* p) { return pdfFreeTextAnnotA(p, "", "", 0, 50, 60, 4, 4); },
         ZORVA_ANNOT_FREE_TEXT,
         {50, 60, 54, 64},
         "<null>",
         "<null>",
         "/FreeText"},
        // A stamp is never flatter than 27 % of its width.
        {"flat stamp",
         [](void* p) { return pdfStampAnnotA(p, ZORVA_STAMP_FINAL, "a", "s", "c", 10, 10, 200, 20); },
         ZORVA_ANNOT_STAMP,
         {10, 10, 210, 64},
         "a",
         "c",
         "/Stamp"},
        {"tall stamp",
         [](void* p) { return pdfStampAnnotA(p, ZORVA_STAMP_SOLD, "", "", "", 10, 10, 200, 80); },
         ZORVA_ANNOT_STAMP,
         {10, 10, 210, 90},
         "<null>",
         "<null>",
         "/Stamp"},
        {"caret",
         [](void* p) { return pdfCaretAnnotA(p, 0xFF, 0, "a", "s", "c", 10, 20, 30, 40); },
         ZORVA_ANNOT_CARET,
         {10, 20, 40, 60},
         "a",
         "c",
         "/Caret"},
        {"watermark",
         [](void* p) { return pdfWatermarkAnnot(p, 10, 20, 300, 40); },
         ZORVA_ANNOT_WATERMARK,
         {10, 20, 310, 60},
         "<null>",
         "<null>",
         "/Watermark"},
        {"circle",
         [](void* p) { return pdfCircleAnnotA(p, 0xFF, 0xFF00, 0, "a", "s", "c", 10, 20, 30, 40, 2); },
         ZORVA_ANNOT_CIRCLE,
         {10, 20, 40, 60},
         "a",
         "c",
         "/Circle"},
        {"square",
         [](void* p) { return pdfSquareAnnotA(p, 0xFF, 0xFF00, 0, "a", "s", "c", 10, 20, 30, 40, 2); },
         ZORVA_ANNOT_SQUARE,
         {10, 20, 40, 60},
         "a",
         "c",
         "/Square"},
        // A line's box keeps 10 points around the segment.
        {"line",
         [](void* p) { return pdfLineAnnotA(p, 1, 3, 0, 0xFF, 0, "a", "s", "c", 100, 100, 200, 100, 1); },
         ZORVA_ANNOT_LINE,
         {90, 90, 210, 110},
         "a",
         "c",
         "/Line"},
        {"polygon",
         [](void* p) { return pdfPolygonAnnotA(p, kTriangle, 3, 0xFF, 0xFF00, 0, "a", "s", "c", 1); },
         ZORVA_ANNOT_POLYGON,
         {10, 10, 90, 80},
         "a",
         "c",
         "/Polygon"},
        {"polyline",
         [](void* p) { return pdfPolyLineAnnotA(p, kTriangle, 3, 7, 7, 0xFF, 0xFF00, 0, "a", "s", "c", 1); },
         ZORVA_ANNOT_POLYLINE,
         {10, 10, 90, 80},
         "a",
         "c",
         "/PolyLine"},
        {"ink",
         [](void* p) { return pdfInkAnnotA(p, kTriangle, 3, 0xFF, 0, "a", "s", "c", 1); },
         ZORVA_ANNOT_INK,
         {10, 10, 90, 80},
         "a",
         "c",
         "/Ink"},
        {"highlight",
         [](void* p) {
             // The four markup kinds share this one creator and differ only in the subtype
             // argument. The last four numbers are x, y, width and height, so the box ends at 50 +
             // 100 = 150 and 50 + 20 = 70.
             return pdfHighlightAnnotA(p, ZORVA_ANNOT_HIGHLIGHT, 0xFFFF, "a", "s", "c", 50, 50, 100, 20);
         },
         ZORVA_ANNOT_HIGHLIGHT,
         {50, 50, 150, 70},
         "a",
         "c",
         "/Highlight"},
        {"squiggly",
         [](void* p) { return pdfHighlightAnnotA(p, ZORVA_ANNOT_SQUIGGLY, 0, "", "", "", 50, 50, 100, 20); },
         ZORVA_ANNOT_SQUIGGLY,
         {50, 50, 150, 70},
         "<null>",
         "<null>",
         "/Squiggly"},
        {"strike-out",
         [](void* p) {
             return pdfHighlightAnnotA(p, ZORVA_ANNOT_STRIKE_OUT, 0, "", "", "", 50, 50, 100, 20);
         },
         ZORVA_ANNOT_STRIKE_OUT,
         {50, 50, 150, 70},
         "<null>",
         "<null>",
         "/StrikeOut"},
        {"underline",
         [](void* p) { return pdfHighlightAnnotA(p, ZORVA_ANNOT_UNDERLINE, 0, "", "", "", 50, 50, 100, 20); },
         ZORVA_ANNOT_UNDERLINE,
         {50, 50, 150, 70},
         "<null>",
         "<null>",
         "/Underline"},
        // An attachment's icon sets its box; the description is its contents.
        {"attachment paperclip",
         [](void* p) { return pdfFileAttachAnnotExA(p, 1, "a.txt", "a", "desc", "xyz", 3, 30, 40); },
         ZORVA_ANNOT_FILE_ATTACHMENT,
         {30, 40, 37, 57},
         "a",
         "desc",
         "/FileAttachment"},
        {"attachment icon 9",
         [](void* p) { return pdfFileAttachAnnotExA(p, 9, "b.txt", "", "", "xyz", 3, 30, 40); },
         ZORVA_ANNOT_FILE_ATTACHMENT,
         {30, 40, 44, 60},
         "<null>",
         "<null>",
         "/FileAttachment"},
    };
    TempDir dir;
    const std::string out = dir.Path("creators.pdf");
    // All rows draw on the same page, since the second half of the test compares the order of
    // creation with the order in the saved file.
    PdfHandle pdf(Start::kPage);
    std::vector<uint32_t> handles;
    for (const CreatorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t handle = c.create(pdf.h);
        // Both failure values are ruled out, and with ASSERT, because the reads below make sense
        // only for a handle that exists.
        ASSERT_GE(handle, 1u);
        ASSERT_NE(handle, kMinusOne);
        handles.push_back(handle);
        EXPECT_EQ(pdfGetAnnotType(pdf.h, handle), c.type);
        const std::array<double, 4> box = BoxOf(pdf.h, handle);
        // The tolerance allows for rounding in doubles: 0.27 has no exact binary form, so the
        // raised stamp height need not be exactly 54.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], c.box[i], 1e-9) << "coordinate " << i;
        ZorvaAnnot record{};
        ASSERT_EQ(pdfGetAnnot(pdf.h, handle, &record), -1);
        EXPECT_EQ(Text(record.author), c.author);
        EXPECT_EQ(Text(record.content), c.content);
        // Page numbers count from 1, so an annotation on the only page reports 1 and not 0.
        EXPECT_EQ(record.pageNum, 1);
    }
    // The count taken before saving equals the number of rows. The saved array may hold pop-ups as
    // well, so this number is no valid bound for walking /Annots below.
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), static_cast<int32_t>(cases.size()));
    // A successful creation must leave the log empty. This covers the note with icon -1 too, which
    // is accepted without a message.
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
    Save(pdf.h, out);
    // Creation order is the order of the page's /Annots, pop-ups aside.
    const std::string annots = testsupport::MutoolShowCompact(out, "trailer/Root/Pages/Kids/1/Annots");
    // index walks the saved array while c walks the table. Pop-ups move only index; after each
    // match it moves on by one more, so the next row starts behind the annotation just checked.
    int index = 0;
    for (const CreatorCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string subtype = AnnotEntry(out, index, "Subtype");
        while (subtype == "/Popup") subtype = AnnotEntry(out, ++index, "Subtype");
        EXPECT_EQ(subtype, c.subtype) << annots;
        ++index;
    }
}

// Indexes 14, 15 and 0xFFFFFFFF are not refused: each still creates a stamp and names it /Draft.
// The first three rows show that known indexes keep names of their own, so /Draft is not simply
// the answer to everything.
TEST(AnnotationCreateExports, StampIndexesNameTheStamp) {
    const struct {
        uint32_t index;
        const char* name;
    } cases[] = {
        {ZORVA_STAMP_APPROVED, "/Approved"},
        {ZORVA_STAMP_DRAFT, "/Draft"},
        {ZORVA_STAMP_TOP_SECRET, "/TopSecret"},
        {14, "/Draft"},
        {15, "/Draft"},
        {0xFFFFFFFFu, "/Draft"},
    };
    TempDir dir;
    const std::string out = dir.Path("stamps.pdf");
    PdfHandle pdf(Start::kPage);
    // The stamps differ only in their index. A height of 30 lies above 27 % of the width 100, so
    // the minimum height does not come into play here.
    for (const auto& c : cases) ASSERT_GE(pdfStampAnnotA(pdf.h, c.index, "", "", "", 10, 10, 100, 30), 1u);
    Save(pdf.h, out);
    // As pop-ups may stand between the stamps, the position in /Annots is searched for each row
    // and not taken from the row number.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        while (AnnotEntry(out, index, "Subtype") == "/Popup") ++index;
        EXPECT_EQ(AnnotEntry(out, index, "Name"), c.name);
        ++index;
    }
}

// Reads each text in two forms. pdfGetAnnot gives the stored bytes of the PDF string, byte order
// mark included, while pdfGetAnnotEx gives Unicode text as UTF-16 in the W field. Null and empty
// must stay different through both the creator and the getter.
TEST(AnnotationCreateExports, WideTextsBecomePdfTextStrings) {
    DocWithPage pdf;
    // Null is no text, empty is an empty Unicode text, "A" is FE FF 00 41.
    const uint32_t handle = pdfTextAnnotW(pdf.h, nullptr, W(u""), 0, 0, 100, 700, 0, 0);
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, handle, &ex), -1);
    EXPECT_EQ(ex.author, nullptr);
    EXPECT_EQ(ex.authorW, nullptr);
    EXPECT_EQ(ex.content, nullptr);
    // An empty wide text is present: the W pointer is set and its first unit is the terminator.
    // The null author above leaves both of its pointers null.
    ASSERT_NE(ex.contentW, nullptr);
    EXPECT_EQ(ex.contentW[0], 0);

    const uint32_t note = pdfTextAnnotW(pdf.h, W(u"A"), W(u"\u00e9\u4e2d"), 0, 0, 100, 700, 0, 0);
    ZorvaAnnot plain{};
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &plain), -1);
    ASSERT_NE(plain.author, nullptr);
    // Compared with memcmp and a fixed length because the high byte of "A" is zero, which a C
    // string comparison would take for the end. In the content U+00E9 becomes 00 E9 and U+4E2D
    // becomes 4E 2D, high byte first, after the mark FE FF.
    EXPECT_EQ(std::memcmp(plain.author, "\xFE\xFF\x00\x41", 4), 0);
    ASSERT_NE(plain.content, nullptr);
    EXPECT_EQ(std::memcmp(plain.content, "\xFE\xFF\x00\xE9\x4E\x2D", 6), 0);
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, note, &ex), -1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ex.authorW)), u"A");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ex.contentW)), u"\u00e9\u4e2d");

    // Every W creator takes its texts by the same rule.
    const uint32_t square = pdfSquareAnnotW(pdf.h, 0, 0, 0, W(u"B"), W(u"S"), nullptr, 10, 10, 20, 20, 1);
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, square, &ex), -1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ex.authorW)), u"B");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ex.subjectW)), u"S");
    EXPECT_EQ(ex.content, nullptr);
    // ex is reused, and its contentW still pointed to the note's text from the call before. Null
    // here therefore also shows that the getter rewrites fields that have no value and does not
    // leave old pointers standing.
    EXPECT_EQ(ex.contentW, nullptr);

    // Review-state authors are kept as UTF-8 instead.
    const uint32_t reply = pdfSetAnnotMigrationStateW(pdf.h, note, ZORVA_REVIEW_ACCEPTED, W(u"\u00e9"));
    // The call answers with the handle of a further annotation of type Text, which carries the
    // author of the state; the note itself is not the result. U+00E9 is stored there as C3 A9,
    // whereas the note's content holds it as FE FF 00 E9.
    ASSERT_NE(reply, kMinusOne);
    ASSERT_EQ(pdfGetAnnot(pdf.h, reply, &plain), -1);
    EXPECT_EQ(Text(plain.author), "\xC3\xA9");
    EXPECT_EQ(pdfGetAnnotType(pdf.h, reply), ZORVA_ANNOT_TEXT);
}

// The inputs are plain numbers and not the constants, so a shift in what a host's number creates
// would show up. The refused rows take 5 and 17, direct neighbours of accepted values, as well as
// 0 and -1.
TEST(AnnotationCreateExports, TextMarkupTakesFourSubtypes) {
    const struct {
        int32_t subType;
        int32_t type;  // ZORVA_ANNOT_* created, -1 refused
    } cases[] = {
        {4, ZORVA_ANNOT_HIGHLIGHT},
        {12, ZORVA_ANNOT_SQUIGGLY},
        {14, ZORVA_ANNOT_STRIKE_OUT},
        {16, ZORVA_ANNOT_UNDERLINE},
        {5, -1},
        {0, -1},
        {-1, -1},
        {17, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subType);
        // Every row gets its own document, because the refusal branch demands that its report is
        // the only one in the log and that the page holds no annotation.
        DocWithPage pdf;
        const uint32_t handle = pdfHighlightAnnotA(pdf.h, c.subType, 0, "", "", "", 50, 50, 100, 20);
        if (c.type < 0) {
            EXPECT_EQ(handle, kMinusOne);
            testsupport::ExpectOnlyReport(pdf.h, "HighlightAnnot: Enum constant is not defined!", 134,
                                          ZORVA_ERRFLAG_ARGUMENT);
            EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0);
        } else {
            EXPECT_EQ(pdfGetAnnotType(pdf.h, handle), c.type);
        }
    }
    // The subtype is checked before the page.
    PdfHandle noPage(Start::kDocument);
    // The two failure values tell which check answered. Subtype 5 gives the -1 of the subtype
    // check although no page is open; subtype 4 passes that check and then gets the 0 that stands
    // for the missing page.
    EXPECT_EQ(pdfHighlightAnnotA(noPage.h, 5, 0, "", "", "", 50, 50, 100, 20), kMinusOne);
    EXPECT_EQ(pdfHighlightAnnotA(noPage.h, 4, 0, "", "", "", 50, 50, 100, 20), 0u);
}

TEST(AnnotationCreateExports, AttachmentEmbedsItsFile) {
    TempDir dir;
    const std::string data = "attached bytes";
    testsupport::WriteFile(dir.Path("report.txt"), data);
    testsupport::WriteFile(dir.Path("empty.txt"), "");
    const std::string out = dir.Path("attach.pdf");
    PdfHandle pdf(Start::kPage);

    // Empty, missing and unnamed files create nothing and say why.
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "", "", dir.Path("empty.txt").c_str(), 10, 10), kMinusOne);
    // Messages begin with the export's name without its A or W suffix, so both forms report the
    // same text.
    EXPECT_EQ(LastMessage(pdf.h), "FileAttachAnnot: The file \"" + dir.Path("empty.txt") + "\" is empty!");
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "", "", dir.Path("missing.txt").c_str(), 10, 10), kMinusOne);
    EXPECT_EQ(LastMessage(pdf.h), "FileAttachAnnot: Cannot open file \"" + dir.Path("missing.txt") +
                                      "\": No such file or directory!");
    // Besides the text, a file that cannot be opened has an error code of its own, which lets a
    // host react without parsing the message.
    EXPECT_EQ(LastCode(pdf.h), ZORVA_ERR_CANNOT_OPEN);
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "", "", nullptr, 10, 10), kMinusOne);
    EXPECT_EQ(LastMessage(pdf.h), "FileAttachAnnot: String length or value cannot be null!");
    // A null buffer is no data, whatever its size says.
    EXPECT_EQ(pdfFileAttachAnnotExA(pdf.h, 0, "x.bin", "", "", nullptr, 5, 10, 10), kMinusOne);
    EXPECT_EQ(LastMessage(pdf.h), "FileAttachAnnotEx: The file data must not be empty!");
    // The counterpart of the null buffer: here the pointer is valid but the size is 0. Either one
    // alone makes the data empty and the call fail.
    EXPECT_EQ(pdfFileAttachAnnotExA(pdf.h, 0, "x.bin", "", "", "abc", 0, 10, 10), kMinusOne);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0);
    // A refused attachment must not leave its file behind in the document. The checks below also
    // depend on this, since they expect the report to be embedded file number 1.
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), 0);

    const uint32_t handle = pdfFileAttachAnnotA(pdf.h, ZORVA_ATTACH_ICON_TAG, "me", "the report",
                                                dir.Path("report.txt").c_str(), 10, 10);
    ASSERT_GE(handle, 1u);
    ASSERT_NE(handle, kMinusOne);
    ASSERT_EQ(pdfGetEmbeddedFileCount(pdf.h), 1);
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, handle, &ex), -1);
    // Embedded files are numbered from 1, and the annotation stores that number. The same 1 is
    // what pdfGetEmbeddedFile takes to return the data.
    EXPECT_EQ(ex.embeddedFile, 1);
    TEmbFileInfo info{};
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), -1);
    // Built from pointer and length, so the comparison needs no terminator and would not stop
    // early at a zero byte.
    EXPECT_EQ(std::string(static_cast<const char*>(info.data), static_cast<size_t>(info.length)), data);
    // nameIsWide says how name has to be cast: 0 means char, as after this A call, and -1 means
    // UTF-16, as after the W call in the next test. Reading the name without looking at it could
    // misread the characters.
    EXPECT_EQ(info.nameIsWide, 0);
    EXPECT_EQ(Text(static_cast<const char*>(info.name)), "report.txt");
    // The tag icon measures 20 by 16 from (10, 10). The extra parentheses are needed because the
    // preprocessor would otherwise split the braced list at its commas into several macro
    // arguments.
    EXPECT_EQ(BoxOf(pdf.h, handle), (std::array<double, 4>{10, 10, 30, 26}));

    Save(pdf.h, out);
    // A separate PDF tool reads the saved file back, so the attachment is proved to be usable
    // outside the library that wrote it. First the listed name is checked, then the extracted
    // bytes.
    const auto listed = testsupport::RunTool({"pdfdetach", "-list", out});
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("report.txt"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find(dir.Path("")), std::string::npos)
        << "folders stay on the host: " << listed.output;
    const std::string saved = dir.Path("detached.txt");
    ASSERT_EQ(testsupport::RunTool({"pdfdetach", "-save", "1", "-o", saved, out}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(saved), data);
}

// A W path is opened by its characters: U+0141 reaches the file named with
// the letter itself (UTF-8 on the system), never the one named by the low
// byte of each unit ("A...").
TEST(AnnotationCreateExports, WidePathsAreOpenedByTheirCharacters) {
    TempDir dir;
    // The decoy for the last call of this test. That call asks for a file whose first letter is
    // U+0141, and no such file exists; keeping only the low byte 0x41 would turn the path into
    // Ax.bin and wrongly succeed.
    testsupport::WriteFile(dir.Path("Ax.bin"), "narrow");
    testsupport::WriteFile(dir.Path("\xC5\x81y.bin"), "utf-8 name");  // "Ły.bin"
    std::u16string base;
    // Widens the folder path unit by unit, which leaves ASCII characters as they are. Without the
    // cast to unsigned char, a negative char would be sign-extended to a unit such as 0xFFC5.
    for (char c : dir.Path("")) base.push_back(static_cast<unsigned char>(c));
    DocWithPage pdf;
    const std::u16string real = base + u"\u0141y.bin";
    // Null author and content are valid and mean no text, so only the path decides whether this
    // call succeeds.
    const uint32_t handle = pdfFileAttachAnnotW(pdf.h, 0, nullptr, nullptr, W(real.c_str()), 10, 10);
    ASSERT_GE(handle, 1u);
    ASSERT_NE(handle, kMinusOne);
    TEmbFileInfo info{};
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), -1);
    EXPECT_EQ(std::string(static_cast<const char*>(info.data), static_cast<size_t>(info.length)),
              "utf-8 name");
    // The embedded file keeps the name the host gave, without its folders.
    ASSERT_EQ(info.nameIsWide, -1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(info.name)), u"\u0141y.bin");

    const std::u16string narrowed = base + u"\u0141x.bin";
    EXPECT_EQ(pdfFileAttachAnnotW(pdf.h, 0, nullptr, nullptr, W(narrowed.c_str()), 10, 10), kMinusOne);
    // Still the one file from the first call: the failed open has added nothing.
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), 1);
}

// message is used differently by each table: the full expected text for refusals on a page, only
// the export's name where the test appends the reason, and an unread empty string for bad handles.
// result is 0 or kMinusOne depending on the export and on the check that fails.
struct RefusalCase {
    const char* what;
    std::function<uint32_t(void*)> call;
    uint32_t result;
    const char* message;
};

// Refusals on a valid document handle: the row's failure value and the
// reason in the error channel; nothing is created.
TEST(AnnotationCreateExports, RefusalsSayWhy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float one[] = {1, 2};
    // The third float, the x of the second point, is infinite, so with a count of 2 the point
    // check passes and the value check has to catch it.
    const float bad[] = {1, 2, std::numeric_limits<float>::infinity(), 4};
    // Each row breaks one rule. 3.9 lies just below the free text minimum of 4, which the creator
    // table shows to be accepted, and width and height are tried separately. A null point array
    // counts as no points even when the count says 5.
    const std::vector<RefusalCase> onPage = {
        {"free text 3.9 wide", [](void* p) { return pdfFreeTextAnnotA(p, "", "", 0, 10, 10, 3.9, 20); },
         kMinusOne, "FreeTextAnnot: Width and height must be at least 4 points!"},
        {"free text 3.9 high", [](void* p) { return pdfFreeTextAnnotA(p, "", "", 0, 10, 10, 20, 3.9); },
         kMinusOne, "FreeTextAnnot: Width and height must be at least 4 points!"},
        {"NaN position", [nan](void* p) { return pdfCaretAnnotA(p, 0, 0, "", "", "", nan, 10, 10, 10); }, 0,
         "CaretAnnot: Invalid value!"},
        {"size beyond 1e8", [](void* p) { return pdfSquareAnnotA(p, 0, 0, 0, "", "", "", 0, 0, 2e8, 10, 1); },
         0, "SquareAnnot: Invalid value!"},
        {"infinite line width",
         [](void* p) {
             // The line width is checked like a coordinate: the end points are fine here, and the
             // infinite width alone makes the call fail.
             return pdfLineAnnotA(p, 0, 0, 0, 0, 0, "", "", "", 0, 0, 10, 10,
                                  std::numeric_limits<double>::infinity());
         },
         0, "LineAnnot: Invalid value!"},
        {"watermark NaN", [nan](void* p) { return pdfWatermarkAnnot(p, 0, 0, nan, 10); }, kMinusOne,
         "WatermarkAnnot: Invalid value!"},
        {"polygon of one point",
         [one](void* p) { return pdfPolygonAnnotA(p, one, 1, 0, 0, 0, "", "", "", 1); }, 0,
         "PolygonAnnot: At least two points are needed!"},
        {"polyline of no points",
         [one](void* p) { return pdfPolyLineAnnotA(p, one, 0, 0, 0, 0, 0, 0, "", "", "", 1); }, 0,
         "PolyLineAnnot: At least two points are needed!"},
        {"ink without points", [](void* p) { return pdfInkAnnotA(p, nullptr, 5, 0, 0, "", "", "", 1); }, 0,
         "InkAnnot: At least two points are needed!"},
        {"ink through infinity", [bad](void* p) { return pdfInkAnnotA(p, bad, 2, 0, 0, "", "", "", 1); }, 0,
         "InkAnnot: Invalid value!"},
        {"reply to nothing", [](void* p) { return pdfSetAnnotMigrationStateA(p, 77, 1, ""); }, kMinusOne,
         "SetAnnotMigrationState: Invalid handle!"},
        {"SVG", [](void* p) { return pdfAddSVGAnnotationFromFileA(p, "a.svg", 0, 0, 10, 10); }, 0,
         "AddSVGAnnotationFromFile: Cannot open file \"a.svg\": No such file or directory!"},
        {"Flash", [](void* p) { return pdfAddSWFAnnotationFromFile(p, "a.swf", "", 0, 0, 10, 10); }, 0,
         "AddSWFAnnotationFromFile: Cannot open file \"a.swf\": No such file or directory!"},
        {"rich media",
         [](void* p) { return pdfRichMediaAnnotW(p, 0, W(u"/nonexistent/x.swf"), 0, 0, 10, 10); }, kMinusOne,
         "RichMediaAnnot: Cannot open file!"},
        {"3D", [](void* p) { return pdfCreate3DAnnot(p, "", "", "m.u3d", 0, 0, 10, 10); }, 0,
         "Create3DAnnot: Cannot open file \"m.u3d\": No such file or directory!"},
    };
    for (const RefusalCase& c : onPage) {
        SCOPED_TRACE(c.what);
        // A new document for each row lets the test demand exactly one message and a page without
        // annotations.
        DocWithPage pdf;
        EXPECT_EQ(c.call(pdf.h), c.result);
        EXPECT_EQ(LastMessage(pdf.h), c.message);
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 1);
        EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0);
    }

    // Without a page, each row's page failure; without a document, another reason.
    const std::vector<RefusalCase> noPage = {
        {"note", [](void* p) { return pdfTextAnnotA(p, "", "", 0, 0, 10, 10, 0, 0); }, 0, "TextAnnot"},
        {"free text", [](void* p) { return pdfFreeTextAnnotW(p, nullptr, nullptr, 0, 10, 10, 2, 2); }, 0,
         "FreeTextAnnot"},
        {"watermark", [](void* p) { return pdfWatermarkAnnot(p, 0, 0, 10, 10); }, kMinusOne,
         "WatermarkAnnot"},
        {"attachment", [](void* p) { return pdfFileAttachAnnotExA(p, 0, "a", "", "", "abc", 3, 0, 0); }, 0,
         "FileAttachAnnotEx"},
        {"ink", [](void* p) { return pdfInkAnnotA(p, kTriangle, 3, 0, 0, "", "", "", 1); }, 0, "InkAnnot"},
    };
    // The free text row asks for 2 by 2, which is below the minimum, yet the answer must be the
    // missing page with 0 and not the size refusal with -1. The page is therefore checked before
    // the size.
    for (const RefusalCase& c : noPage) {
        SCOPED_TRACE(c.what);
        PdfHandle document(Start::kDocument);
        EXPECT_EQ(c.call(document.h), c.result);
        EXPECT_EQ(LastMessage(document.h), std::string(c.message) + ": No open page!");
        // This handle has neither document nor page. The returned value stays the same as with a
        // document but no page, so only the message tells a host which of the two is missing.
        PdfHandle bare(Start::kHandle);
        EXPECT_EQ(c.call(bare.h), c.result);
        EXPECT_EQ(LastMessage(bare.h), std::string(c.message) + ": No open document!");
    }
}

// A handle that names no document answers each row's bad-handle value.
TEST(AnnotationCreateExports, BadDocumentHandles) {
    // The handle is checked before anything else. Markup subtype 5 gives -1 on a document without
    // a page, but 0 here, and the free text of 2 by 2 gives 0 instead of its size refusal.
    // Messages stay empty because no document exists whose log could be read.
    const std::vector<RefusalCase> cases = {
        {"note", [](void* p) { return pdfTextAnnotA(p, "", "", 0, 0, 10, 10, 0, 0); }, 0, ""},
        {"caret", [](void* p) { return pdfCaretAnnotW(p, 0, 0, nullptr, nullptr, nullptr, 0, 0, 9, 9); }, 0,
         ""},
        {"free text", [](void* p) { return pdfFreeTextAnnotA(p, "", "", 0, 10, 10, 2, 2); }, 0, ""},
        {"stamp", [](void* p) { return pdfStampAnnotA(p, 0, "", "", "", 0, 0, 9, 9); }, 0, ""},
        {"markup", [](void* p) { return pdfHighlightAnnotA(p, 5, 0, "", "", "", 0, 0, 9, 9); }, 0, ""},
        {"line", [](void* p) { return pdfLineAnnotA(p, 0, 0, 0, 0, 0, "", "", "", 0, 0, 9, 9, 1); }, 0, ""},
        {"polygon", [](void* p) { return pdfPolygonAnnotA(p, kTriangle, 3, 0, 0, 0, "", "", "", 1); }, 0, ""},
        {"attachment", [](void* p) { return pdfFileAttachAnnotA(p, 0, "", "", "/nonexistent", 0, 0); }, 0,
         ""},
        {"SVG", [](void* p) { return pdfAddSVGAnnotationFromFileA(p, "a.svg", 0, 0, 9, 9); }, 0, ""},
        {"watermark", [](void* p) { return pdfWatermarkAnnot(p, 0, 0, 9, 9); }, kMinusOne, ""},
        {"rich media", [](void* p) { return pdfRichMediaAnnotA(p, 0, "", 0, 0, 9, 9); }, kMinusOne, ""},
        {"review state", [](void* p) { return pdfSetAnnotMigrationStateA(p, 1, 1, ""); }, kMinusOne, ""},
    };
    // After the deletion the pointer is still non-null but names no document, so a mere null check
    // in the exports would not catch it. Both kinds of bad handle must give the same value.
    void* dead = pdfNewPDF();
    pdfDeletePDF(dead);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(nullptr), c.result);
        EXPECT_EQ(c.call(dead), c.result);
    }
}

}  // namespace
