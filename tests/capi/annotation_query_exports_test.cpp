// Query exports of annotations: the two records with their layout, type
// codes, texts in both forms, points of lines and ink, records of the
// current page, colours, alignment, values of imported annotations and
// the sound data of imported sound annotations.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::DocWithPage;
using testsupport::LastLogged;
using testsupport::PdfHandle;

// The host sees these offsets; they are fixed for every build.
static_assert(sizeof(ZorvaAnnot) == 136 && sizeof(ZorvaAnnotEx) == 440);
// A field that is added, moved or widened shifts those behind it and stops the build here, before
// a host reads the wrong bytes. The offsets go with eight-byte pointers.
static_assert(offsetof(ZorvaAnnot, bbox) == 8 && offsetof(ZorvaAnnot, strokeColor) == 48 &&
              offsetof(ZorvaAnnot, handle) == 60 && offsetof(ZorvaAnnot, author) == 64 &&
              offsetof(ZorvaAnnot, content) == 80 && offsetof(ZorvaAnnot, name) == 96 &&
              offsetof(ZorvaAnnot, subject) == 112 && offsetof(ZorvaAnnot, pageNum) == 128);
// The two records agree on some offsets, such as bbox at 8, author at 64 and pageNum at 128, but
// not on others: strokeColor is at 48 there and 44 here, handle at 60 there and 56 here. One
// cannot be read through a pointer to the other.
static_assert(offsetof(ZorvaAnnotEx, deleted) == 4 && offsetof(ZorvaAnnotEx, bbox) == 8 &&
              offsetof(ZorvaAnnotEx, borderWidth) == 40 && offsetof(ZorvaAnnotEx, strokeColor) == 44 &&
              offsetof(ZorvaAnnotEx, borderStyle) == 48 && offsetof(ZorvaAnnotEx, fillColor) == 52 &&
              offsetof(ZorvaAnnotEx, handle) == 56 && offsetof(ZorvaAnnotEx, author) == 64 &&
              offsetof(ZorvaAnnotEx, authorW) == 72 && offsetof(ZorvaAnnotEx, content) == 80 &&
              offsetof(ZorvaAnnotEx, contentW) == 88 && offsetof(ZorvaAnnotEx, name) == 96 &&
              offsetof(ZorvaAnnotEx, nameW) == 104 && offsetof(ZorvaAnnotEx, subject) == 112 &&
              offsetof(ZorvaAnnotEx, subjectW) == 120 && offsetof(ZorvaAnnotEx, pageNum) == 128 &&
              offsetof(ZorvaAnnotEx, highlightMode) == 132 && offsetof(ZorvaAnnotEx, destPage) == 136 &&
              offsetof(ZorvaAnnotEx, destPos) == 144 && offsetof(ZorvaAnnotEx, destType) == 176 &&
              offsetof(ZorvaAnnotEx, destFile) == 184 && offsetof(ZorvaAnnotEx, icon) == 192 &&
              offsetof(ZorvaAnnotEx, iconName) == 200 && offsetof(ZorvaAnnotEx, flags) == 208 &&
              offsetof(ZorvaAnnotEx, creationDate) == 216 && offsetof(ZorvaAnnotEx, modDate) == 224 &&
              offsetof(ZorvaAnnotEx, open) == 236 && offsetof(ZorvaAnnotEx, parent) == 240 &&
              offsetof(ZorvaAnnotEx, popup) == 244 && offsetof(ZorvaAnnotEx, state) == 248 &&
              offsetof(ZorvaAnnotEx, stateModel) == 256 && offsetof(ZorvaAnnotEx, embeddedFile) == 264 &&
              offsetof(ZorvaAnnotEx, subtypeName) == 272 && offsetof(ZorvaAnnotEx, markupAnnot) == 284 &&
              offsetof(ZorvaAnnotEx, opacity) == 288 && offsetof(ZorvaAnnotEx, quadPoints) == 296 &&
              offsetof(ZorvaAnnotEx, quadPointsCount) == 304 && offsetof(ZorvaAnnotEx, lineEndStart) == 336 &&
              offsetof(ZorvaAnnotEx, lineEndEnd) == 340 && offsetof(ZorvaAnnotEx, vertices) == 344 &&
              offsetof(ZorvaAnnotEx, verticesCount) == 352 && offsetof(ZorvaAnnotEx, inkList) == 408 &&
              offsetof(ZorvaAnnotEx, inkCoordCount) == 416 && offsetof(ZorvaAnnotEx, reserved11) == 420);

// n counts single floats, two for a point, as the records do; the creating calls count points
// instead. Null gives an empty list, so a comparison fails plainly instead of reading through the
// pointer.
std::vector<float> Floats(const float* p, int32_t n) {
    return p ? std::vector<float>(p, p + n) : std::vector<float>();
}

// Reads up to the zero unit. Null and an empty text both come back empty, so a test that must tell
// them apart compares the pointer itself.
std::u16string Wide(const uint16_t* p) {
    std::u16string s;
    for (; p && *p; ++p) s.push_back(static_cast<char16_t>(*p));
    return s;
}

// One page of a file with the annotation dictionaries given (objects 4 on);
// extra objects follow them.
std::string FileWithAnnots(const std::vector<std::string>& annots,
                           const std::vector<std::string>& more = {}) {
    // Objects 1 to 3 are the catalog, the page tree and the page. Two annotations give "4 0 R 5 0
    // R ", and the first extra object is then number 6; callers that refer to an extra object have
    // to work out its number in this way.
    std::string refs;
    for (size_t i = 0; i < annots.size(); ++i) refs += std::to_string(4 + i) + " 0 R ";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + refs + "] >>"};
    // Annotations first, extras after them: the numbers written into the references above depend
    // on this order.
    bodies.insert(bodies.end(), annots.begin(), annots.end());
    bodies.insert(bodies.end(), more.begin(), more.end());
    return testsupport::BuildPdf(bodies);
}

// Imports the file's page as page 1 and opens it; the handles of its
// annotations in /Annots order.
std::vector<uint32_t> ImportAnnots(void* pdf, const std::string& bytes) {
    // EXPECT is used throughout because ASSERT needs a function that returns nothing. A failed
    // import therefore still returns a list, perhaps a short one, and callers check its size
    // before indexing it.
    EXPECT_EQ(pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE), -1);
    EXPECT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The imported page is the document's page 1, left open.
    EXPECT_EQ(pdfImportPage(pdf, 1), 1);
    std::vector<uint32_t> handles;
    // Asking for the total also takes over annotations that an import left queued. In a new
    // document it equals the number imported, which tells the search when to stop. A subtype
    // without a code of its own still has a type of 0 or more and is found; the search gives up at
    // handle 64.
    const int32_t n = pdfGetAnnotCount(pdf);
    // Handles of imported annotations come from a counter of their own; the
    // page lists them in order.
    for (uint32_t h = 0; handles.size() < static_cast<size_t>(n) && h < 64; ++h)
        if (pdfGetAnnotType(pdf, h) >= 0) handles.push_back(h);
    return handles;
}

TEST(AnnotationQueries, TypeCodesOfCreatedAnnotations) {
    DocWithPage pdf;
    void* p = pdf.h;
    // Three points in six floats; the calls below pass the 3.
    const float poly[] = {10, 10, 50, 10, 30, 40};
    // Made ahead of the table because the review reply needs its handle.
    const uint32_t note = pdfTextAnnotA(p, "a", "t", 0, 0, 10, 10, 0, 0);
    // All annotations are created while the table is filled, so each query in the loop runs with
    // all the others present. Setting a review state returns the handle of a new text annotation,
    // which is why it has a row of its own.
    const struct {
        const char* what;
        uint32_t handle;
        int32_t type;
    } cases[] = {
        {"note", note, ZORVA_ANNOT_TEXT},
        {"review reply", pdfSetAnnotMigrationStateA(p, note, ZORVA_REVIEW_ACCEPTED, "r"), ZORVA_ANNOT_TEXT},
        {"caret", pdfCaretAnnotA(p, 0xFF, 0, "a", "s", "c", 10, 10, 20, 20), ZORVA_ANNOT_CARET},
        {"circle", pdfCircleAnnotA(p, 0, 0xFF, 0, "a", "s", "c", 10, 10, 20, 20, 1), ZORVA_ANNOT_CIRCLE},
        {"square", pdfSquareAnnotA(p, 0, 0xFF, 0, "a", "s", "c", 10, 10, 20, 20, 1), ZORVA_ANNOT_SQUARE},
        {"free text", pdfFreeTextAnnotA(p, "a", "t", 0, 10, 10, 80, 20), ZORVA_ANNOT_FREE_TEXT},
        {"stamp", pdfStampAnnotA(p, ZORVA_STAMP_SOLD, "a", "s", "c", 10, 10, 100, 20), ZORVA_ANNOT_STAMP},
        {"watermark", pdfWatermarkAnnot(p, 10, 10, 100, 100), ZORVA_ANNOT_WATERMARK},
        {"line", pdfLineAnnotA(p, 0, 0, 0, 0xFF, 0, "a", "s", "c", 10, 10, 90, 10, 1), ZORVA_ANNOT_LINE},
        {"polygon", pdfPolygonAnnotA(p, poly, 3, 0, 0xFF, 0, "a", "s", "c", 1), ZORVA_ANNOT_POLYGON},
        {"polyline", pdfPolyLineAnnotA(p, poly, 3, 0, 0, 0, 0xFF, 0, "a", "s", "c", 1), ZORVA_ANNOT_POLYLINE},
        {"ink", pdfInkAnnotA(p, poly, 3, 0xFF, 0, "a", "s", "c", 1), ZORVA_ANNOT_INK},
        {"highlight", pdfHighlightAnnotA(p, ZORVA_ANNOT_HIGHLIGHT, 0xFF, "a", "s", "c", 10, 10, 50, 10),
         ZORVA_ANNOT_HIGHLIGHT},
        {"squiggly", pdfHighlightAnnotA(p, ZORVA_ANNOT_SQUIGGLY, 0xFF, "a", "s", "c", 10, 10, 50, 10),
         ZORVA_ANNOT_SQUIGGLY},
        {"strike-out", pdfHighlightAnnotA(p, ZORVA_ANNOT_STRIKE_OUT, 0xFF, "a", "s", "c", 10, 10, 50, 10),
         ZORVA_ANNOT_STRIKE_OUT},
        {"underline", pdfHighlightAnnotA(p, ZORVA_ANNOT_UNDERLINE, 0xFF, "a", "s", "c", 10, 10, 50, 10),
         ZORVA_ANNOT_UNDERLINE},
        {"attachment", pdfFileAttachAnnotExA(p, 0, "f.txt", "a", "d", "data", 4, 10, 10),
         ZORVA_ANNOT_FILE_ATTACHMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.handle, 0u);
        // An answer of -1 held in a uint32_t is 0xFFFFFFFF, which would pass the check above.
        ASSERT_NE(c.handle, 0xFFFFFFFFu);
        EXPECT_EQ(pdfGetAnnotType(p, c.handle), c.type);
        ZorvaAnnot summary{};
        ASSERT_EQ(pdfGetAnnot(p, c.handle, &summary), -1);
        EXPECT_EQ(summary.type, c.type);
        EXPECT_EQ(summary.handle, static_cast<int32_t>(c.handle));
        EXPECT_EQ(summary.pageNum, 1);
        // Cleared to zero before the call, so the -1 values expected below must have been written
        // by the query.
        ZorvaAnnotEx full{};
        ASSERT_EQ(pdfGetAnnotEx(p, c.handle, &full), -1);
        EXPECT_EQ(full.type, c.type);
        EXPECT_EQ(full.handle, static_cast<int32_t>(c.handle));
        // Defaults of a record created here.
        EXPECT_EQ(full.icon, -1);
        // This holds for the review reply as well: its record names no parent although it was made
        // for the note.
        EXPECT_EQ(full.parent, -1);
        EXPECT_EQ(full.popup, -1);
        EXPECT_EQ(full.opacity, 1.0f);
        EXPECT_EQ(full.reserved11, -1);
        EXPECT_EQ(full.deleted, 0);
        EXPECT_EQ(full.pageNum, 1);
        // Checked in both directions: the attachment must name an embedded file and no other kind
        // may.
        EXPECT_EQ(full.embeddedFile > 0, c.type == ZORVA_ANNOT_FILE_ATTACHMENT) << full.embeddedFile;
    }
}

// The full record never converts between the forms: text stored as UTF-16 appears only in the W
// pointer and 8-bit text only in the plain one, with the other pointer null.
TEST(AnnotationQueries, TextsOfBothFormsAndTheirBuffers) {
    DocWithPage pdf;
    const uint16_t author[] = {'A', 'l', 0x00E9, 0};
    const uint16_t text[] = {'h', 'i', 0};
    const uint32_t wide = pdfTextAnnotW(pdf.h, author, text, 0, 0, 10, 10, 0, 0);
    const uint32_t narrow = pdfTextAnnotA(pdf.h, "Bo", "", 0, 0, 50, 10, 0, 0);
    ASSERT_GT(wide, 0u);
    ASSERT_GT(narrow, 0u);

    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, wide, &ex), -1);
    EXPECT_EQ(ex.author, nullptr);
    EXPECT_EQ(Wide(ex.authorW), u"Al\u00E9");
    EXPECT_EQ(ex.content, nullptr);
    EXPECT_EQ(Wide(ex.contentW), u"hi");
    // No name was given at creation, so both forms are null.
    EXPECT_EQ(ex.name, nullptr);
    EXPECT_EQ(ex.nameW, nullptr);
    // The summary hands out the stored bytes, UTF-16 included.
    ZorvaAnnot summary{};
    ASSERT_EQ(pdfGetAnnot(pdf.h, wide, &summary), -1);
    ASSERT_NE(summary.author, nullptr);
    // The literal is split so that the A is not taken as another hex digit of \x00. The four bytes
    // are the byte order mark and the first letter, 00 41; the rest of the name is not compared.
    EXPECT_EQ(std::string(summary.author, 4), std::string("\xFE\xFF\x00"
                                                          "A",
                                                          4));

    // The record still holds the wide note's pointers, so the null authorW and contentW below show
    // that the query overwrites what an earlier call left.
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, narrow, &ex), -1);
    EXPECT_STREQ(ex.author, "Bo");
    EXPECT_EQ(ex.authorW, nullptr);
    EXPECT_EQ(ex.content, nullptr) << "empty text is null";
    EXPECT_EQ(ex.contentW, nullptr);
}

TEST(AnnotationQueries, LinePointsAndEndings) {
    DocWithPage pdf;
    // Set before the line is made, because the test expects its points to come back just as they
    // were given.
    ASSERT_EQ(pdfSetPageCoords(pdf.h, ZORVA_COORDS_BOTTOM_UP), -1);
    const uint32_t line = pdfLineAnnotA(pdf.h, ZORVA_LINE_END_CIRCLE, ZORVA_LINE_END_OPEN_ARROW, 0, 0xFF, 0,
                                        "a", "s", "c", 100, 100, 200, 100, 1);
    const float poly[] = {10, 10, 50, 10, 30, 40};
    const uint32_t polygon = pdfPolygonAnnotA(pdf.h, poly, 3, 0, 0xFF, 0, "a", "s", "c", 1);
    ASSERT_GT(line, 0u);
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, line, &ex), -1);
    // verticesCount is 4 for the two ends of the line. Quad points and ink have fields of their
    // own, and a line leaves those null.
    EXPECT_EQ(Floats(ex.vertices, ex.verticesCount), (std::vector<float>{100, 100, 200, 100}));
    EXPECT_EQ(ex.lineEndStart, ZORVA_LINE_END_CIRCLE);
    EXPECT_EQ(ex.lineEndEnd, ZORVA_LINE_END_OPEN_ARROW);
    EXPECT_EQ(ex.quadPoints, nullptr);
    EXPECT_EQ(ex.inkList, nullptr);

    ASSERT_EQ(pdfGetAnnotEx(pdf.h, polygon, &ex), -1);
    EXPECT_EQ(Floats(ex.vertices, ex.verticesCount), std::vector<float>(poly, poly + 6));
    // ex was last filled for the line with its two endings; the polygon must set them back to 0.
    EXPECT_EQ(ex.lineEndStart, 0);
    EXPECT_EQ(ex.lineEndEnd, 0);
}

TEST(AnnotationQueries, DeletedAndPageRecords) {
    DocWithPage pdf;
    // The fixture's page is closed and a second one opened, so that the expected page number 2
    // cannot be mistaken for a default or for an index.
    ASSERT_TRUE(pdfEndPage(pdf.h));
    ASSERT_TRUE(pdfAppend(pdf.h));  // page 2 is current
    const uint32_t first = pdfSquareAnnotA(pdf.h, 0, 0xFF, 0, "a", "s", "c", 10, 10, 20, 30, 1);
    const uint32_t second = pdfCircleAnnotA(pdf.h, 0, 0xFF, 0, "a", "s", "c", 40, 10, 20, 30, 1);
    ASSERT_GT(second, first);

    ZorvaAnnotEx ex{};
    // The index starts at 0 and follows the order of creation on the page: the square is 0 and the
    // circle is 1.
    ASSERT_EQ(pdfGetPageAnnotEx(pdf.h, 1, &ex), -1);
    EXPECT_EQ(ex.type, ZORVA_ANNOT_CIRCLE);
    EXPECT_EQ(ex.pageNum, 2);
    // The circle's real handle is above 0, since it is greater than the square's. Records fetched
    // by page index therefore do not carry the handle, nor the author "a" that was given. To go on
    // working with the annotation, keep the handle from its creation.
    EXPECT_EQ(ex.handle, 0);
    EXPECT_EQ(ex.author, nullptr);
    EXPECT_EQ(ex.icon, -1);
    EXPECT_EQ(ex.embeddedFile, -1);
    EXPECT_EQ(ex.opacity, 1.0f);
    double box[4];
    ASSERT_EQ(pdfGetAnnotBBox(pdf.h, second, box), -1);
    // The rectangle is filled in and agrees with the one read by handle.
    EXPECT_EQ(std::vector<double>(ex.bbox, ex.bbox + 4), std::vector<double>(box, box + 4));
    ZorvaAnnot summary{};
    ASSERT_EQ(pdfGetPageAnnot(pdf.h, 0, &summary), -1);
    EXPECT_EQ(summary.type, ZORVA_ANNOT_SQUARE);
    EXPECT_EQ(summary.handle, 0);
    EXPECT_EQ(summary.pageNum, 2);

    // Past the last one the record comes back cleared.
    std::memset(&summary, 0x5A, sizeof summary);
    // Two annotations make 2 the first index out of range. The 0x5A fill shows that the zeros
    // below come from the call.
    EXPECT_EQ(pdfGetPageAnnot(pdf.h, 2, &summary), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetPageAnnot: Invalid index!");
    EXPECT_EQ(summary.type, 0);
    EXPECT_EQ(summary.pageNum, 0);
    EXPECT_EQ(pdfGetPageAnnot(pdf.h, -1, &summary), 0);

    // A deleted annotation can still be read by its handle: it is marked with -1 and belongs to
    // page 0, which is no page.
    ASSERT_EQ(pdfDeleteAnnotation(pdf.h, first), -1);
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, first, &ex), -1);
    EXPECT_EQ(ex.deleted, -1);
    EXPECT_EQ(ex.pageNum, 0);
    // Indices close up after a delete: the circle moves from 1 to 0. An index kept across a delete
    // can therefore name another annotation.
    ASSERT_EQ(pdfGetPageAnnotEx(pdf.h, 0, &ex), -1);
    EXPECT_EQ(ex.type, ZORVA_ANNOT_CIRCLE) << "the deleted one left the page";

    ASSERT_TRUE(pdfEndPage(pdf.h));
    // Page 2 still holds the circle, but the index works only on an open page.
    EXPECT_EQ(pdfGetPageAnnotEx(pdf.h, 0, &ex), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetPageAnnotEx: No open page!");
    EXPECT_EQ(ex.icon, -1) << "cleared to the defaults";
}

TEST(AnnotationQueries, UnknownHandlesAndNullRecords) {
    DocWithPage pdf;
    ZorvaAnnotEx ex;
    // Each byte becomes 0x5A, so a field of four bytes reads 0x5A5A5A5A until something writes to
    // it. No annotation exists yet, so 42 is unknown.
    std::memset(&ex, 0x5A, sizeof ex);
    EXPECT_EQ(pdfGetAnnotEx(pdf.h, 42, &ex), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetAnnotEx: Invalid handle!");
    EXPECT_EQ(ex.type, 0x5A5A5A5A) << "an unknown handle leaves the record alone";
    ZorvaAnnot summary;
    std::memset(&summary, 0x5A, sizeof summary);
    // The two queries differ here: the short record is cleared before the handle is looked up,
    // while the full one is written only for a known handle. A caller that ignores the answer sees
    // zeros in one and old data in the other.
    EXPECT_EQ(pdfGetAnnot(pdf.h, 42, &summary), 0);
    EXPECT_EQ(summary.type, 0) << "cleared first";
    const uint32_t note = pdfTextAnnotA(pdf.h, "a", "t", 0, 0, 10, 10, 0, 0);
    // The handle is a valid one, so the refusal can only be about the null record. The page
    // queries below likewise use index 0, where the note is.
    EXPECT_EQ(pdfGetAnnot(pdf.h, note, nullptr), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetAnnot: Invalid value!");
    EXPECT_EQ(pdfGetAnnotEx(pdf.h, note, nullptr), 0);
    EXPECT_EQ(pdfGetPageAnnot(pdf.h, 0, nullptr), 0);
    EXPECT_EQ(pdfGetPageAnnotEx(pdf.h, 0, nullptr), 0);
    EXPECT_EQ(pdfGetAnnot(nullptr, note, &summary), 0);
    EXPECT_EQ(pdfGetAnnotEx(nullptr, note, &ex), 0);
    // The note exists but has no link; the answer is null, the same as for a null instance.
    EXPECT_EQ(pdfGetAnnotLink(pdf.h, note), nullptr);
    EXPECT_EQ(pdfGetAnnotLink(nullptr, note), nullptr);
}

TEST(AnnotationQueries, FlagsColoursAndAlignment) {
    DocWithPage pdf;
    EXPECT_EQ(pdfGetAnnotFlags(pdf.h), ZORVA_ANNOT_FLAG_PRINT) << "nothing created yet";
    EXPECT_EQ(pdfGetAnnotFlags(nullptr), 0);
    const uint32_t note = pdfTextAnnotA(pdf.h, "a", "t", 0, 0, 10, 10, 0, 0);
    ASSERT_GT(note, 0u);
    EXPECT_EQ(pdfGetAnnotFlags(pdf.h), ZORVA_ANNOT_FLAG_PRINT) << "flags never set";

    // The 7 stands for "not written" in this test; a call that answers must replace it in both
    // outputs.
    int32_t space = 7;
    uint32_t color = 7;
    // A note is made pale yellow (red 255, green 255, blue 153).
    ASSERT_EQ(pdfGetAnnotColor(pdf.h, note, ZORVA_ANNOT_COLOR_STROKE, &space, &color), -1);
    EXPECT_EQ(space, 0);
    // Red is in the lowest byte: 255 + 255 * 256 + 153 * 65536 is 0x99FFFF.
    EXPECT_EQ(color, 0x99FFFFu);
    // It has no interior colour, and a free text has no colour at all: an
    // answer that leaves the outputs alone.
    const uint32_t plain = pdfFreeTextAnnotA(pdf.h, "a", "t", 0, 10, 10, 80, 20);
    // Taken before the two queries that find no colour. The unchanged count afterwards shows that
    // their 0 is an ordinary answer; an unknown handle also gives 0 but leaves a message.
    const int32_t logged = pdfGetErrLogMessageCount(pdf.h);
    space = 7;
    color = 7;
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, note, ZORVA_ANNOT_COLOR_INTERIOR, &space, &color), 0);
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, plain, ZORVA_ANNOT_COLOR_STROKE, &space, &color), 0);
    EXPECT_EQ(space, 7);
    EXPECT_EQ(color, 7u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), logged);
    // The interior colour is set, yet the value turns up as the stroke colour, in the colour query
    // and in the short record alike.
    ASSERT_EQ(pdfSetAnnotColor(pdf.h, note, ZORVA_ANNOT_COLOR_INTERIOR, 0, 0x00FF00), -1);
    ASSERT_EQ(pdfGetAnnotColor(pdf.h, note, ZORVA_ANNOT_COLOR_STROKE, &space, &color), -1)
        << "a note takes any colour type as its colour";
    EXPECT_EQ(color, 0x00FF00u);
    ZorvaAnnot summary{};
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &summary), -1);
    EXPECT_EQ(summary.strokeColor, 0x00FF00u);
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, note + 50, 1, &space, &color), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetAnnotColor: Invalid handle!");
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, note, 1, nullptr, &color), 0);

    // Pairs of the value given and the value reported. -1 is accepted and comes back as 0; 0, 1
    // and 2 come back as they are.
    const struct {
        int32_t align;
        int32_t reported;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        const uint32_t box = pdfFreeTextAnnotA(pdf.h, "a", "t", c.align, 10, 10, 80, 20);
        ASSERT_GT(box, 0u);
        EXPECT_EQ(pdfGetAnnotTextAlign(pdf.h, box), c.reported) << c.align;
    }
    // 0 is also the answer for a kind without alignment and for an unknown handle, so it does not
    // prove that the annotation exists.
    EXPECT_EQ(pdfGetAnnotTextAlign(pdf.h, note), 0);
    EXPECT_EQ(pdfGetAnnotTextAlign(pdf.h, 999), 0);
}

TEST(AnnotationQueries, ValuesOfImportedAnnotations) {
    PdfHandle pdf;
    const std::vector<uint32_t> h = ImportAnnots(
        pdf.h, FileWithAnnots({
                   // 4: a note without colour, its pop-up, state and dates
                   "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Name /Key /Open true /Popup 5 0 R "
                   "/M (D:20240101) /CreationDate (D:20230101) /State (Accepted) /StateModel (Review) "
                   "/CA 0.5 /IC [0 0 1] >>",
                   "<< /Type /Annot /Subtype /Popup /Rect [40 10 200 100] /Parent 4 0 R >>",
                   // 6: a subtype of no code, with a colour
                   "<< /Type /Annot /Subtype /Frobnicate /Rect [1 2 3 4] /C [1 0 0] /BS << /W 3 /S /D >> >>",
                   "<< /Type /Annot /Subtype /Redact /Rect [1 2 3 4] /QuadPoints [1 2 3 4 5 6 7 8] >>",
                   "<< /Type /Annot /Subtype /Link /Rect [1 2 3 4] /A << /S /URI /URI (http://x.test/) >> >>",
               }));
    // The later lines index h by position, h[0] for object 4 up to h[4] for object 8, so a short
    // list has to stop the test here.
    ASSERT_EQ(h.size(), 5u);
    const int32_t types[] = {ZORVA_ANNOT_TEXT, ZORVA_ANNOT_POPUP, ZORVA_ANNOT_UNKNOWN, ZORVA_ANNOT_REDACT,
                             ZORVA_ANNOT_WEB_LINK};
    for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(pdfGetAnnotType(pdf.h, h[i]), types[i]) << i;

    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, h[0], &ex), -1);
    // This value marks "no colour". Its top byte is set, so it cannot be confused with a colour
    // made of three bytes.
    EXPECT_EQ(ex.strokeColor, 0xFFFFFFF1u) << "no /C in the source";
    // /IC [0 0 1] has blue at full, and 255 in the third byte is 0xFF0000.
    EXPECT_EQ(ex.fillColor, 0xFF0000u) << "blue in the third byte";
    EXPECT_EQ(ex.borderWidth, 1.0f) << "no width in the source";
    EXPECT_EQ(ex.opacity, 0.5f);
    // True values in the record are -1, not 1.
    EXPECT_EQ(ex.open, -1);
    EXPECT_EQ(ex.markupAnnot, -1);
    EXPECT_EQ(ex.icon, 3) << "Key, fourth of the note icons";
    EXPECT_STREQ(ex.modDate, "D:20240101");
    EXPECT_STREQ(ex.creationDate, "D:20230101");
    EXPECT_STREQ(ex.state, "Accepted");
    EXPECT_STREQ(ex.stateModel, "Review");
    // The file's object references are turned into handles of this document: /Popup 5 0 R becomes
    // the handle of the second annotation, and /Parent is followed back in the same way.
    EXPECT_EQ(ex.popup, static_cast<int32_t>(h[1]));
    EXPECT_EQ(ex.subtypeName, nullptr);
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, h[1], &ex), -1);
    EXPECT_EQ(ex.parent, static_cast<int32_t>(h[0]));

    ASSERT_EQ(pdfGetAnnotEx(pdf.h, h[2], &ex), -1);
    // The subtype's own name is handed out only when there is no code for it; the note above
    // leaves this field null.
    EXPECT_STREQ(ex.subtypeName, "Frobnicate");
    // /C [1 0 0] is pure red and therefore sits in the lowest byte. The width 3 and the dashed
    // style come from /BS, and without an /IC the fill has the "no colour" value.
    EXPECT_EQ(ex.strokeColor, 0x0000FFu);
    EXPECT_EQ(ex.borderWidth, 3.0f);
    EXPECT_EQ(ex.borderStyle, ZORVA_BORDER_DASHED);
    EXPECT_EQ(ex.fillColor, 0xFFFFFFF1u);

    ASSERT_EQ(pdfGetAnnotEx(pdf.h, h[3], &ex), -1);
    // The eight numbers come back in the order of the file, and the count is in floats.
    EXPECT_EQ(Floats(ex.quadPoints, ex.quadPointsCount), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));

    ASSERT_EQ(pdfGetAnnotEx(pdf.h, h[4], &ex), -1);
    EXPECT_STREQ(ex.destFile, "http://x.test/");
    // The address can be read in two ways, from the record and directly by handle. The redaction
    // below has none and gives null.
    EXPECT_STREQ(pdfGetAnnotLink(pdf.h, h[4]), "http://x.test/");
    EXPECT_EQ(pdfGetAnnotLink(pdf.h, h[3]), nullptr);
}

TEST(AnnotationQueries, ImportedPageLinksFindTheirLandedPage) {
    // Page 1 links to page 2 of the same file.
    const std::string bytes = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
        "<< /Type /Annot /Subtype /Link /Rect [1 2 3 4] /Dest [4 0 R /FitH 250] /H /O >>",
    });
    PdfHandle pdf;
    ASSERT_EQ(pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(pdfImportPage(pdf.h, 1), 1);
    uint32_t link = 0;
    while (link < 8 && pdfGetAnnotType(pdf.h, link) < 0) ++link;
    // The probe ends at handle 8 at the latest; if it found nothing, the type is -1 and the test
    // stops here.
    ASSERT_EQ(pdfGetAnnotType(pdf.h, link), ZORVA_ANNOT_PAGE_LINK);
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, link, &ex), -1);
    // Pages count from 1, so 0 can stand for "no page yet".
    EXPECT_EQ(ex.destPage, 0) << "its target page is not in the document";
    EXPECT_EQ(ex.destType, 2) << "FitH";
    // /FitH 250 carries one number, which goes into the first place of destPos.
    EXPECT_EQ(ex.destPos[0], 250);
    EXPECT_EQ(ex.highlightMode, ZORVA_HIGHLIGHT_OUTLINE);
    EXPECT_EQ(ex.destFile, nullptr);

    // Page 1 is closed first, then the target is brought in from the same opened file and becomes
    // page 2.
    ASSERT_TRUE(pdfEndPage(pdf.h));
    ASSERT_EQ(pdfImportPage(pdf.h, 2), 2);
    // The link itself was not touched, yet the same handle now reports page 2. A destination read
    // earlier can thus be out of date after another import and has to be read again.
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, link, &ex), -1);
    EXPECT_EQ(ex.destPage, 2);
}

TEST(AnnotationQueries, SoundDataOfAnImportedSoundAnnotation) {
    // The data holds a zero byte in the middle, so its length is given: 4 + 1 + 2 + 5 = 12. A copy
    // that treated it as a C string would stop after RIFF.
    const std::string samples("RIFF\0\x01\x02sound", 12);
    PdfHandle pdf;
    const std::vector<uint32_t> h = ImportAnnots(
        pdf.h, FileWithAnnots({"<< /Type /Annot /Subtype /Sound /Rect [1 1 20 20] /Sound 6 0 R >>",
                               "<< /Type /Annot /Subtype /Square /Rect [30 1 50 20] >>"},
                              {testsupport::StreamObj("/Type /Sound /R 8000", samples)}));
    // The sound stream is the first extra object: three fixed objects and two annotations make it
    // number 6, as /Sound 6 0 R says.
    ASSERT_EQ(h.size(), 2u);
    ASSERT_EQ(pdfGetAnnotType(pdf.h, h[0]), ZORVA_ANNOT_SOUND);

    testsupport::TempDir dir;
    const std::string path = dir.Path("sound.bin");
    EXPECT_EQ(pdfGetAnnotSoundToFileA(pdf.h, h[0], 0, path.c_str()), 1);
    EXPECT_EQ(testsupport::ReadFile(path), samples);
    // The wide call writes to a file of its own, so the result of the narrow call cannot stand in
    // for it.
    const std::string widePath = dir.Path("wide.bin");
    // Each byte becomes one UTF-16 unit, which is right for an ASCII path; the zero added below
    // ends the string.
    std::vector<uint16_t> w(widePath.begin(), widePath.end());
    w.push_back(0);
    EXPECT_EQ(pdfGetAnnotSoundToFileW(pdf.h, h[0], 0, w.data()), 1);
    EXPECT_EQ(testsupport::ReadFile(widePath), samples);
    const char* data = pdfGetAnnotSoundToString(pdf.h, h[0]);
    ASSERT_NE(data, nullptr);
    // The call returns only a pointer, so the length has to come from the expected data; measuring
    // the string would stop at the zero byte.
    EXPECT_EQ(std::string(data, samples.size()), samples);

    // One row for each refusal: an annotation without sound, a handle that was never given out and
    // an empty path. The handle or the path is wrong in each, never both.
    const struct {
        uint32_t handle;
        std::string path;
        const char* message;
    } refused[] = {
        {h[1], path, "GetAnnotSoundToFile: The annotation holds no sound data!"},
        {999, path, "GetAnnotSoundToFile: Invalid handle!"},
        {h[0], "", "GetAnnotSoundToFile: String length or value cannot be null!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(pdfGetAnnotSoundToFile(pdf.h, c.handle, 0, c.path.c_str()), 0);
        EXPECT_EQ(LastLogged(pdf.h).message, c.message);
    }
    EXPECT_EQ(pdfGetAnnotSoundToFileA(pdf.h, h[0], 0, dir.Path("no/such/dir/x").c_str()), 0);
    // rfind with position 0 asks whether the message begins with this text; what follows it is not
    // compared.
    EXPECT_EQ(LastLogged(pdf.h).message.rfind("GetAnnotSoundToFile: Cannot open file", 0), 0u);
    EXPECT_EQ(pdfGetAnnotSoundToString(pdf.h, h[1]), nullptr);
}

}  // namespace
