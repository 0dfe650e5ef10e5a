// Editing exports of annotations: the two counts through delete and
// detach, the rectangle, the setters' refusals, the text forms of the
// string setters and the document-wide annotation defaults.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// One page with a note and its pop-up, each naming the other, beside a
// square without one.
std::string NoteWithPopupFile() {
    // The objects take their numbers from their place in this list, so the note in fourth place is
    // 4 0 R and its pop-up is 5 0 R. Moving or inserting a body means changing /Annots, /Popup and
    // /Parent as well.
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) /Popup 5 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [40 10 200 100] /Parent 4 0 R >>",
        "<< /Type /Annot /Subtype /Square /Rect [50 150 90 190] >>",
    });
}

// A document whose first page is that file's page, open.
void ImportNoteWithPopup(void* pdf) {
    const std::string bytes = NoteWithPopupFile();
    // The flag is added to those already set, so the import defaults stay in force. An ASSERT that
    // fails here leaves only this helper, not the calling test, which is why a caller should check
    // the annotation counts itself. Success reads differently in each call: -1 from the setter, 0
    // from the open call, the page number from the import.
    ASSERT_EQ(pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The imported page is the document's page 1, left open.
    ASSERT_EQ(pdfImportPage(pdf, 1), 1);
}

// Returns the new handle; callers take 0 as failure. The position has defaults because most tests
// need just one note somewhere, and those that make two pass another x to keep them apart.
uint32_t Note(void* pdf, double x = 100, double y = 700) {
    return pdfTextAnnotA(pdf, "author", "text", ZORVA_NOTE_ICON_COMMENT, 0, x, y, 0, 0);
}

// Follows both counts through one document, written as total/page: 3/3 after the import, 3/1 after
// deleting the note, 5/3 with two new notes, 4/2 after detaching one, 4/1 after deleting the
// other. Each step starts from the numbers the step before left behind.
TEST(AnnotationCounts, DeleteKeepsTheTotalAndDetachDropsIt) {
    PdfHandle pdf;
    ImportNoteWithPopup(pdf.h);
    ASSERT_EQ(pdfGetAnnotCount(pdf.h), 3);
    ASSERT_EQ(pdfGetPageAnnotCount(pdf.h), 3);
    uint32_t note = 0;
    // The import does not hand back annotation handles, so the low values are probed by type. The
    // search ends at the first text annotation with a handle other than 0.
    for (uint32_t h = 0; h < 8 && note == 0; ++h)
        if (pdfGetAnnotType(pdf.h, h) == ZORVA_ANNOT_TEXT) note = h;
    // note is still 0 when the search found nothing. An unknown handle has type -1, so the test
    // stops here instead of deleting something that does not exist.
    ASSERT_NE(pdfGetAnnotType(pdf.h, note), -1);

    // Deleting the note takes its pop-up along: both still count in the
    // total, neither on the page.
    EXPECT_EQ(pdfDeleteAnnotation(pdf.h, note), -1);
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 3);
    // Of the three imported annotations only the square is left on the page.
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 1);
    // A second delete fails and says why.
    EXPECT_EQ(pdfDeleteAnnotation(pdf.h, note), 0);
    // The handle stays known after the delete, so the message differs from the "Invalid handle!"
    // that a handle never given out gets.
    EXPECT_EQ(LastLogged(pdf.h).message, "DeleteAnnotation: The annotation was deleted already!");

    // A created annotation taken off its page leaves the total; a deleted
    // one stays in it.
    const uint32_t a = Note(pdf.h);
    const uint32_t b = Note(pdf.h, 200);
    ASSERT_GT(a, 0u);
    ASSERT_GT(b, 0u);
    // The two deleted annotations are still part of this sum: 3 imported and 2 created make 5. The
    // page holds the square and the two new notes, which makes 3.
    ASSERT_EQ(pdfGetAnnotCount(pdf.h), 5);
    ASSERT_EQ(pdfGetPageAnnotCount(pdf.h), 3);
    // Detaching lowers both numbers by one, the total from 5 to 4 and the page from 3 to 2.
    EXPECT_EQ(pdfDeleteAnnotationFromPage(pdf.h, 1, a), -1);
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 4);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 2);
    // Deleting b lowers only the page count, from 2 to 1; the total stays at 4. Together with the
    // detach above this shows the difference between the two calls on annotations of the same
    // kind.
    EXPECT_EQ(pdfDeleteAnnotation(pdf.h, b), -1);
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 4);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 1);
}

// The order of the three count calls is the point of this test. The page count leaves the queue as
// it is, the total count takes the queued annotations over, and only then does the page count see
// them. Asking for the total any earlier would hide the first state.
TEST(AnnotationCounts, OnlyTheTotalTakesOverQueuedAnnotations) {
    PdfHandle pdf;
    // The queue flag lives in the second set of import flags and has to be set before the import,
    // since it decides what the import does with the annotations.
    ASSERT_EQ(pdfSetImportFlags2(pdf.h, pdfGetImportFlags2(pdf.h) | ZORVA_IMPORT2_QUEUE_ANNOTS), -1);
    ImportNoteWithPopup(pdf.h);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0) << "still queued";
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 3);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 3);
}

// The page count speaks of the open page only: it is 0 before a page is opened and again after the
// page is closed, while the total still reports the note.
TEST(AnnotationCounts, DetachRefusalsAndTheCurrentPage) {
    PdfHandle pdf;
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0) << "no page is open";
    ASSERT_TRUE(pdfAppend(pdf.h));
    const uint32_t note = Note(pdf.h);
    ASSERT_GT(note, 0u);
    ASSERT_TRUE(pdfEndPage(pdf.h));
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0) << "the page was closed";
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 1);

    // Page numbers start at 1 and the document has one page, so 0 and 2 are the nearest values
    // outside the range. Only one annotation was created, so note + 1 belongs to none. Each row
    // has just one wrong argument.
    const struct {
        int32_t page;
        uint32_t handle;
        const char* message;
    } refused[] = {
        {0, note, "DeleteAnnotationFromPage: Invalid page number!"},
        {2, note, "DeleteAnnotationFromPage: Invalid page number!"},
        {1, note + 1, "DeleteAnnotationFromPage: Invalid handle!"},
    };
    // The calls are made inside the loop, one at a time, so the newest log entry belongs to the
    // row being checked.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(pdfDeleteAnnotationFromPage(pdf.h, c.page, c.handle), 0);
        EXPECT_EQ(LastLogged(pdf.h).message, c.message);
    }
    // This works although the page is closed, because the page is named by its number and need not
    // be the open one.
    ASSERT_EQ(pdfDeleteAnnotationFromPage(pdf.h, 1, note), -1);
    EXPECT_EQ(pdfDeleteAnnotationFromPage(pdf.h, 1, note), 0) << "it is on no page now";
    // A detached annotation keeps a known handle: the refusal is about the page, not about the
    // handle.
    EXPECT_EQ(LastLogged(pdf.h).message, "DeleteAnnotationFromPage: The annotation is not on that page!");
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 0);
    EXPECT_EQ(pdfDeleteAnnotation(pdf.h, note + 1), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "DeleteAnnotation: Invalid handle!");
}

TEST(AnnotationBox, NoteRectangleAndNullOutput) {
    DocWithPage pdf;
    // A comment note at (100, 700) spans its 18-point icon box down from there.
    ASSERT_EQ(pdfSetPageCoords(pdf.h, 0), -1);
    // The icon box hangs from the given point: x runs from 100 to 100 + 18 = 118 and y from 700 -
    // 18 = 682 up to 700. The rectangle comes out as left, bottom, right, top.
    const uint32_t note = Note(pdf.h);
    ASSERT_GT(note, 0u);
    // Filled with -1, so a value the call does not write cannot pass for a coordinate of the
    // expected box.
    double box[4] = {-1, -1, -1, -1};
    ASSERT_EQ(pdfGetAnnotBBox(pdf.h, note, box), -1);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{100, 682, 118, 700}));

    // A refused call must leave the caller's array as it was; the 7 shows whether it wrote
    // anything.
    double untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(pdfGetAnnotBBox(pdf.h, note + 1, untouched), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetAnnotBBox: Invalid handle!");
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(pdfGetAnnotBBox(pdf.h, note, nullptr), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "GetAnnotBBox: Invalid value!");
    // Here -1 means that there is no such annotation, while the rectangle call uses -1 for
    // success. The two answers must not be checked alike.
    EXPECT_EQ(pdfGetAnnotType(pdf.h, note + 1), -1) << "an answer, not a failure";
    EXPECT_EQ(pdfGetAnnotType(nullptr, note), -1);
    EXPECT_EQ(pdfGetAnnotBBox(nullptr, note, box), 0);
}

// Every setter export, called on an annotation that exists (ok) and on one
// that does not (the export's failure, said in the error channel).
struct SetterCase {
    // The export's name as its log messages spell it, without the pdf prefix and the A or W
    // ending. The test builds the expected message from it, so both text forms of a setter share
    // one name.
    const char* op;
    // Takes the instance and the handle as arguments, so that one entry can be run on a known
    // annotation, on an unknown handle and on a null instance.
    std::function<int32_t(void*, uint32_t)> call;
    int32_t ok;  // -1, or 1 for the property setters
};

std::vector<SetterCase> SetterCases() {
    // These arrays are static because the lambdas are run after this function has returned. A
    // static needs no capture and is still there at that time; a plain local captured by reference
    // would be gone.
    static const float dash[] = {3, 2};
    // Eight floats are four points, and the setter is told 4: it counts points, not numbers.
    static const float quad[] = {10, 20, 60, 20, 10, 10, 60, 10};
    static const uint16_t wide[] = {'W', 0};
    return {
        {"SetAnnotBorderStyle", [](void* p, uint32_t h) { return pdfSetAnnotBorderStyle(p, h, 4); }, -1},
        {"SetAnnotBorderEffect", [](void* p, uint32_t h) { return pdfSetAnnotBorderEffect(p, h, 2); }, -1},
        {"SetAnnotBorderWidth", [](void* p, uint32_t h) { return pdfSetAnnotBorderWidth(p, h, 2); }, -1},
        {"SetAnnotColor", [](void* p, uint32_t h) { return pdfSetAnnotColor(p, h, 1, 0, 0xFF); }, -1},
        {"SetAnnotFlagsEx", [](void* p, uint32_t h) { return pdfSetAnnotFlagsEx(p, h, 4); }, -1},
        {"SetAnnotHighlightMode", [](void* p, uint32_t h) { return pdfSetAnnotHighlightMode(p, h, 2); }, -1},
        {"SetAnnotIcon", [](void* p, uint32_t h) { return pdfSetAnnotIcon(p, h, 3); }, -1},
        {"SetAnnotLineDashPattern",
         [](void* p, uint32_t h) { return pdfSetAnnotLineDashPattern(p, h, dash, 2); }, -1},
        {"SetAnnotLineEndStyle", [](void* p, uint32_t h) { return pdfSetAnnotLineEndStyle(p, h, 1, 2); }, -1},
        {"SetAnnotOpacity", [](void* p, uint32_t h) { return pdfSetAnnotOpacity(p, h, 0.5); }, -1},
        {"SetAnnotOpenState", [](void* p, uint32_t h) { return pdfSetAnnotOpenState(p, h, 1); }, -1},
        {"SetAnnotOrFieldDate", [](void* p, uint32_t h) { return pdfSetAnnotOrFieldDate(p, h, 0, 1, 12345); },
         -1},
        {"SetAnnotQuadPoints", [](void* p, uint32_t h) { return pdfSetAnnotQuadPoints(p, h, quad, 4); }, -1},
        {"SetAnnotString", [](void* p, uint32_t h) { return pdfSetAnnotStringA(p, h, 2, "nm"); }, -1},
        {"SetAnnotString", [](void* p, uint32_t h) { return pdfSetAnnotStringW(p, h, 2, wide); }, -1},
        {"SetAnnotSubject", [](void* p, uint32_t h) { return pdfSetAnnotSubjectA(p, h, "s"); }, -1},
        {"SetAnnotSubject", [](void* p, uint32_t h) { return pdfSetAnnotSubjectW(p, h, wide); }, -1},
        {"SetAnnotIntProperty", [](void* p, uint32_t h) { return pdfSetAnnotIntProperty(p, h, 2, 90); }, 1},
        {"SetAnnotDblProperty", [](void* p, uint32_t h) { return pdfSetAnnotDblProperty(p, h, 1, 0.5); }, 1},
        {"SetAnnotStrProperty", [](void* p, uint32_t h) { return pdfSetAnnotStrPropertyA(p, h, 3, "s"); }, 1},
        {"SetAnnotStrProperty", [](void* p, uint32_t h) { return pdfSetAnnotStrProperty(p, h, 3, "s"); }, 1},
        {"SetAnnotStrProperty", [](void* p, uint32_t h) { return pdfSetAnnotStrPropertyW(p, h, 3, wide); },
         1},
    };
}

// Runs each entry three times: on the square, on an unknown handle and on a null instance. A new
// setter gets all three checks by adding a line to SetterCases.
TEST(AnnotationSetters, EachAnswersItsSuccessAndNamesAnUnknownHandle) {
    DocWithPage pdf;
    // One square serves the whole table: setters such as the open state, the icon or the quad
    // points answer success on it too, though they are meant for other kinds.
    const uint32_t square = pdfSquareAnnotA(pdf.h, 0xFF, 0xFF00, 0, "a", "s", "c", 50, 50, 100, 60, 1);
    ASSERT_GT(square, 0u);
    for (const SetterCase& c : SetterCases()) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.call(pdf.h, square), c.ok);
        // Read after the successful call, so the one new message can only come from the refused
        // call that follows.
        const int32_t before = pdfGetErrLogMessageCount(pdf.h);
        EXPECT_EQ(c.call(pdf.h, square + 100), 0);
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), before + 1);
        EXPECT_EQ(LastLogged(pdf.h).message, std::string(c.op) + ": Invalid handle!");
        // A null instance has no log to look into, so only the answer is checked.
        EXPECT_EQ(c.call(nullptr, square), 0);
    }
}

// The refusals of a known annotation leave its saved dictionary as an
// untouched twin's: they append nothing.
TEST(AnnotationSetters, RefusedKeysAppendNothing) {
    // Declared outside the inner block so that the directory outlives the document; the tools read
    // the file after the block has ended.
    testsupport::TempDir dir;
    const std::string path = dir.Path("refused.pdf");
    {
        PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_TRUE(pdfAppend(pdf.h));
        // The two notes are made alike except for their x, which ends up in /Rect, a key the
        // script below leaves out of the comparison.
        const uint32_t twin = Note(pdf.h, 100, 700);
        const uint32_t note = Note(pdf.h, 300, 700);
        ASSERT_GT(twin, 0u);
        // The refused calls run while this array is being filled. A braced list is evaluated from
        // left to right, so the messages reach the log in the order of the rows, and the check
        // below depends on that order.
        const struct {
            int32_t result;
            const char* message;
        } refused[] = {
            {pdfSetAnnotIntProperty(pdf.h, note, 3, 7), "SetAnnotIntProperty: Invalid property index!"},
            {pdfSetAnnotIntProperty(pdf.h, note, -1, 7), "SetAnnotIntProperty: Invalid property index!"},
            {pdfSetAnnotDblProperty(pdf.h, note, 2, 0.5), "SetAnnotDblProperty: Invalid property index!"},
            {pdfSetAnnotStrPropertyA(pdf.h, note, 4, "x"), "SetAnnotStrProperty: Invalid property index!"},
            {pdfSetAnnotStrPropertyA(pdf.h, note, -1, "x"), "SetAnnotStrProperty: Invalid property index!"},
            {pdfSetAnnotOrFieldDate(pdf.h, note, 1, 0, 5),
             "SetAnnotOrFieldDate: Form fields take no date here!"},
            {pdfSetAnnotQuadPoints(pdf.h, note, nullptr, 4),
             "SetAnnotQuadPoints: At least one point is required!"},
        };
        for (const auto& c : refused) EXPECT_EQ(c.result, 0) << c.message;
        // Each refusal left its own message; the log holds them in order.
        const int32_t n = pdfGetErrLogMessageCount(pdf.h);
        // At least, not exactly, seven: the log may hold earlier entries, so the loop counts back
        // from its end.
        ASSERT_GE(n, static_cast<int32_t>(std::size(refused)));
        for (size_t i = 0; i < std::size(refused); ++i) {
            ZorvaErrLogRecord record{};
            // With n = 9 messages and 7 rows, row 0 reads index 9 - 7 = 2 and row 6 reads index 9
            // - 1 = 8, the last one. Log indices start at 0.
            ASSERT_EQ(pdfGetErrLogMessage(pdf.h, n - static_cast<int32_t>(std::size(refused) - i), &record),
                      -1);
            EXPECT_EQ(std::string(record.message), refused[i].message);
        }
        ASSERT_TRUE(pdfEndPage(pdf.h));
        ASSERT_TRUE(pdfCloseFile(pdf.h));
    }
    ASSERT_TRUE(testsupport::QpdfCheckClean(path));
    // Prints one sorted list of key names for each text annotation. /Rect is left out because the
    // positions differ, and /Popup and /P are not compared either.
    const testsupport::ToolResult keys =
        testsupport::RunTool({"/usr/bin/python3", "-c",
                              "import sys, pikepdf\n"
                              "pdf = pikepdf.open(sys.argv[1])\n"
                              "for a in pdf.pages[0].Annots:\n"
                              "    if a.Subtype == '/Text': print(sorted(k for k in a.keys() if k not in "
                              "('/Rect', '/Popup', '/P')))\n",
                              path});
    ASSERT_EQ(keys.status, 0) << keys.output;
    // The output is two lines. For "ab\nab\n" split is 2 and the second part has 6 - 2 - 2 = 2
    // characters, which drops the closing newline. A third text annotation would leave a newline
    // in the second part and fail the comparison.
    const size_t split = keys.output.find('\n');
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(keys.output.substr(0, split), keys.output.substr(split + 1, keys.output.size() - split - 2))
        << keys.output;
}

TEST(AnnotationSetters, StringTextFormsAndTheDefaultKey) {
    DocWithPage pdf;
    const uint32_t note = Note(pdf.h);
    ASSERT_GT(note, 0u);
    const uint16_t a[] = {'A', 0};
    ASSERT_EQ(pdfSetAnnotStringW(pdf.h, note, ZORVA_ANNOT_STRING_CONTENTS, a), -1);
    ZorvaAnnot record{};
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &record), -1);
    ASSERT_NE(record.content, nullptr);
    // Wide text is stored as a byte order mark followed by big-endian UTF-16, so A becomes 00 41.
    // The length 4 is given because the zero byte would end a C string early.
    EXPECT_EQ(std::string(record.content, 4), std::string("\xFE\xFF\x00\x41", 4));

    // An unknown key stores the contents; the 8-bit form keeps the bytes.
    ASSERT_EQ(pdfSetAnnotStringA(pdf.h, note, 9, "nine"), -1);
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &record), -1);
    EXPECT_STREQ(record.content, "nine");
    // The string property of the W form keeps the low byte of each unit.
    const uint16_t high[] = {0x141, 'b', 0};
    ASSERT_EQ(pdfSetAnnotStrPropertyW(pdf.h, note, ZORVA_ANNOT_STR_SUBJECT, high), 1);
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &record), -1);
    // 0x141 keeps 0x41, which is A, and b is unchanged. The subject setter below takes the same
    // kind of input but stores UTF-16, so the two wide forms do not give the same bytes.
    EXPECT_STREQ(record.subject, "Ab");
    const uint16_t subject[] = {'S', 0};
    ASSERT_EQ(pdfSetAnnotSubjectW(pdf.h, note, subject), -1);
    ASSERT_EQ(pdfGetAnnot(pdf.h, note, &record), -1);
    ASSERT_NE(record.subject, nullptr);
    EXPECT_EQ(std::string(record.subject, 4), std::string("\xFE\xFF\x00S", 4));
}

// These two exports take no handle. They act on the current annotation, which after a creation is
// the new one; the full record read by handle confirms that the flags reached the note.
TEST(AnnotationSetters, FlagsOfTheCurrentAnnotation) {
    DocWithPage pdf;
    EXPECT_EQ(pdfSetAnnotFlags(pdf.h, ZORVA_ANNOT_FLAG_HIDDEN), -1) << "no annotation yet: later ones";
    const uint32_t note = Note(pdf.h);
    ASSERT_GT(note, 0u);
    ASSERT_EQ(pdfSetAnnotFlags(pdf.h, ZORVA_ANNOT_FLAG_READ_ONLY), -1);
    EXPECT_EQ(pdfGetAnnotFlags(pdf.h), ZORVA_ANNOT_FLAG_READ_ONLY);
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, note, &ex), -1);
    EXPECT_EQ(ex.flags, ZORVA_ANNOT_FLAG_READ_ONLY);
    EXPECT_EQ(pdfSetAnnotFlags(nullptr, 4), 0);
}

TEST(AnnotationSetters, ResetAppearanceAnswersForAnyExistingAnnotation) {
    DocWithPage pdf;
    const uint32_t note = Note(pdf.h);
    ASSERT_GT(note, 0u);
    EXPECT_EQ(pdfResetAnnotAP(pdf.h, note), -1);
    EXPECT_EQ(pdfGetAnnotType(pdf.h, note), ZORVA_ANNOT_TEXT) << "the note is untouched";
    EXPECT_EQ(pdfResetAnnotAP(pdf.h, note + 1), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "ResetAnnotAP: Invalid handle!");
}

TEST(AnnotationCallout, FreeTextBecomesACalloutAndOtherKindsAreRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("callout.pdf");
    {
        PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_TRUE(pdfAppend(pdf.h));
        const uint32_t box =
            pdfFreeTextAnnotA(pdf.h, "author", "callout", ZORVA_ALIGN_LEFT, 100, 600, 200, 50);
        ASSERT_GT(box, 0u);
        // The point is (50, 500) and 20 is the length of the piece between knee and box. The
        // refused calls below come after this one on purpose: the saved file must still show these
        // values.
        EXPECT_EQ(pdfConvToFreeTextCallout(pdf.h, box, ZORVA_LINE_END_CLOSED_ARROW, 50, 500, 20), -1);
        const uint32_t note = Note(pdf.h);
        // The last row names the converted box itself, with another line ending and an x out of
        // range. If the call stored anything before refusing, the output read at the end would no
        // longer say ClosedArrow.
        const struct {
            uint32_t annot;
            float x;
            const char* message;
        } refused[] = {
            {note, 50, "ConvToFreeTextCallout: The annotation is not a free text!"},
            {9999, 50, "ConvToFreeTextCallout: Invalid handle!"},
            {box, 1e9f, "ConvToFreeTextCallout: Invalid value!"},
        };
        for (const auto& c : refused) {
            EXPECT_EQ(pdfConvToFreeTextCallout(pdf.h, c.annot, 0, c.x, 500, 20), 0) << c.message;
            EXPECT_EQ(LastLogged(pdf.h).message, c.message);
        }
        ASSERT_TRUE(pdfEndPage(pdf.h));
        ASSERT_TRUE(pdfCloseFile(pdf.h));
    }
    ASSERT_TRUE(testsupport::QpdfCheckClean(path));
    // The line runs from the point to a knee 20 left of the box and ends on
    // the middle of its left edge (y 625); the rectangle takes the point in.
    const testsupport::ToolResult callout = testsupport::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "for a in pdf.pages[0].Annots:\n"
         "    if a.Subtype == '/FreeText':\n"
         "        print(a.IT, [float(v) for v in a.CL], [float(v) for v in a.Rect], a.LE)\n",
         path});
    ASSERT_EQ(callout.status, 0) << callout.output;
    // The box covers x 100 to 300 and y 600 to 650. The knee is at 100 - 20 = 80, the middle of
    // the left edge at 600 + 50 / 2 = 625, and stretching the box to (50, 500) gives 50, 500, 300,
    // 650.
    EXPECT_EQ(callout.output,
              "/FreeTextCallout [50.0, 500.0, 80.0, 625.0, 100.0, 625.0] [50.0, 500.0, 300.0, 650.0] "
              "/ClosedArrow\n");
}

TEST(AnnotationDefaults, DocumentValuesRoundTrip) {
    PdfHandle pdf;
    EXPECT_EQ(pdfGetLinkHighlightMode(pdf.h), 0);
    EXPECT_EQ(pdfGetBorderStyle(pdf.h), 0);
    EXPECT_EQ(pdfGetIconColor(pdf.h), 0x0099FFFFu);
    // All three values are set before any is read back, so a setter that wrote into another's
    // place would show up.
    EXPECT_EQ(pdfSetLinkHighlightMode(pdf.h, ZORVA_HIGHLIGHT_PUSH), -1);
    EXPECT_EQ(pdfSetBorderStyle(pdf.h, ZORVA_BORDER_DASHED), -1);
    EXPECT_EQ(pdfSetIconColor(pdf.h, 0x123456), -1);
    EXPECT_EQ(pdfGetLinkHighlightMode(pdf.h), ZORVA_HIGHLIGHT_PUSH);
    EXPECT_EQ(pdfGetBorderStyle(pdf.h), ZORVA_BORDER_DASHED);
    EXPECT_EQ(pdfGetIconColor(pdf.h), 0x123456u);
    EXPECT_EQ(pdfGetActionCount(pdf.h), 0);
    EXPECT_EQ(pdfGetObjActionCount(pdf.h, ZORVA_ACTION_OWNER_ANNOT, 1), 0);
    // The second pointer is not null but is the address of the test's wrapper, not of the instance
    // it holds. The exports must tell it from an instance and answer 0, just as for null.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&pdf)}) {
        EXPECT_EQ(pdfSetLinkHighlightMode(bad, 2), 0);
        EXPECT_EQ(pdfGetIconColor(bad), 0u);
        EXPECT_EQ(pdfGetAnnotCount(bad), 0);
    }
}

}  // namespace
