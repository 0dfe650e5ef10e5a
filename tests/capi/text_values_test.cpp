// Text, font, flow, HTML, header and watermark exports refuse numbers no
// file can hold and say why, and every other failure of theirs tells the
// host its reason. Independent readers judge the file the accepted values
// made.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ContentOf;
using testsupport::RunTool;
using testsupport::TempDir;

// Casts without copying or converting, so the result points at the literal itself. A u"" literal
// lives for the whole run, which lets the lambdas below hand it straight to the wide exports.
const uint16_t* W(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The error code that goes with the "Invalid value!" messages. The first test compares it on every
// refused number, while the failure table writes 15 out in its rows.
constexpr int32_t kInvalidValue = 15;
// The flags value expected when an argument is at fault: a bad number, handle or index, or an
// empty or null string.
constexpr int32_t kArgumentClass = 0x08000000;
// The flags value expected when the call came at the wrong time: no open document, no open page or
// no active font.
constexpr int32_t kStateClass = 0x04000000;

// The one report a call left in the error log.
struct Report {
    // The defaults stand for an empty log: count 0, code 0 and an empty message. A call that fails
    // silently therefore shows up as a mismatch in the checks and not as a crash.
    int32_t count = 0;
    int32_t code = 0;
    int32_t flags = 0;
    std::string message;
};

// Reads the newest record, at index count - 1, and gives the total alongside it. A caller that
// wants the count to belong to one call has to clear the log just before that call.
Report ReportOf(void* pdf) {
    Report r;
    r.count = pdfGetErrLogMessageCount(pdf);
    ZorvaErrLogRecord record{};
    // With three messages in the log this reads index 2. With none, the first condition stops the
    // read at index -1. The getter returns -1 on success, and on another result the defaults of r
    // stay.
    if (r.count > 0 && pdfGetErrLogMessage(pdf, r.count - 1, &record) == -1) {
        r.code = record.errCode;
        r.flags = record.errFlags;
        // The text is copied into the string, so the report can still be used after the log is
        // cleared. A null message becomes an empty one, since a std::string must not be built from
        // null.
        r.message = record.message ? record.message : "";
    }
    return r;
}

// What a refused call must leave as it was.
struct Snapshot {
    // Holds the page content and the text state that the exports under test can change. State
    // outside these fields, such as the underline settings, is not compared.
    std::string content;
    double fontSize = 0, italicAngle = 0, lastX = 0, lastY = 0;
    double rect[4] = {};
    // The doubles are compared exactly, because a refused call should not touch them at all. NaN
    // is unequal to itself, so if one got into a field the comparison would fail even with the
    // same NaN on both sides.
    bool operator==(const Snapshot& o) const {
        return content == o.content && fontSize == o.fontSize && italicAngle == o.italicAngle &&
               lastX == o.lastX && lastY == o.lastY && rect[0] == o.rect[0] && rect[1] == o.rect[1] &&
               rect[2] == o.rect[2] && rect[3] == o.rect[3];
    }
};

// Goes through the public getters, which may themselves write to the error log. The loop below
// therefore takes its first snapshot before it clears the log, and its second after it has read
// the report.
Snapshot Take(void* pdf) {
    Snapshot s;
    s.content = ContentOf(pdf);
    s.fontSize = pdfGetFontSize(pdf);
    s.italicAngle = pdfGetItalicAngle(pdf);
    s.lastX = pdfGetLastTextPosX(pdf);
    s.lastY = pdfGetLastTextPosY(pdf);
    pdfGetTextRect(pdf, &s.rect[0], &s.rect[1], &s.rect[2], &s.rect[3]);
    return s;
}

// One number of one export: the call puts v where the row says; valid is
// accepted (at the bound where the bound applies), NaN, both infinities
// and 1e300 are refused, and so is -5 where a negative value means
// nothing.
struct NumberCase {
    const char* what;
    // Compared in full, prefix included. The prefix drops the A or W of the export: pdfWriteTextA
    // and pdfWriteTextW both report as "WriteText".
    const char* message;
    // Returns double so that exports with integer results and exports with floating-point results
    // fit one table. The other arguments in the row are fixed and acceptable, so v alone decides
    // the outcome.
    std::function<double(void* pdf, double v)> call;
    // The result that means refusal. A valid call has to return something different, which is all
    // the test asks of it, so success values such as -1, a handle or a width need no column.
    double failure;
    // Tried once, before the refused values, and its effect stays in the document. The snapshots
    // for the refused values thus start from the state this call left behind.
    double valid;
    // True adds -5 to the refused values of the row. False means only that -5 is not tried; it
    // does not state that the export accepts it.
    bool negativeRefused;
};

// Scale 1 without rotation, moved to (100, 100). It serves the row in the failure table where the
// missing font, and not the matrix, has to be the reason.
const double kMatrix[6] = {1, 0, 0, 1, 100, 100};

// The rows run in this order on one open page and share its state. "changed font and size" passes
// font handle 1, which is the handle the test gets from its first pdfSetFontA call, and the flow
// rows write with whatever font and size the rows before them left active.
std::vector<NumberCase> NumberCases() {
    // Some accepted calls leave text that the test later looks for in the finished file:
    // "flowing", "more flowing", "html", "boxed", "Head" and "Mark". Changing one of these strings
    // here means changing the word list at the end of the test as well.
    return {
        {"text x", "WriteText: Invalid value!",
         [](void* p, double v) { return pdfWriteTextA(p, "x", v, 100); }, 0, 1e8, false},
        {"wide text y", "WriteText: Invalid value!",
         [](void* p, double v) { return pdfWriteTextW(p, W(u"x"), 100, v); }, 0, -1e8, false},
        {"counted text x", "WriteTextEx: Invalid value!",
         [](void* p, double v) { return pdfWriteTextExA(p, "xy", 1, v, 100); }, 0, 100, false},
        {"rotated text angle", "WriteAngleText: Invalid value!",
         [](void* p, double v) { return pdfWriteAngleTextA(p, "x", v, 100, 100); }, 0, 45, false},
        {"rotated wide text x", "WriteAngleText: Invalid value!",
         [](void* p, double v) { return pdfWriteAngleTextW(p, W(u"x"), 0, v, 100); }, 0, 100, false},
        {"matrix a", "WriteTextMatrix: Invalid value!",
         [](void* p, double v) {
             // Only the first entry varies. With the valid value 1 this is a plain shift to (100,
             // 100).
             double m[6] = {v, 0, 0, 1, 100, 100};
             return pdfWriteTextMatrixA(p, m, "x");
         },
         0, 1, false},
        {"counted matrix f", "WriteTextMatrixEx: Invalid value!",
         [](void* p, double v) {
             // Here the last entry varies, the vertical shift, so the two matrix rows cover both
             // ends of the array. The trailing 1 in the call is the character count of "x".
             double m[6] = {1, 0, 0, 1, 100, v};
             return pdfWriteTextMatrixExW(p, m, W(u"x"), 1);
         },
         0, 100, false},
        {"arc radius", "DrawTextArc: Invalid value!",
         [](void* p, double v) { return pdfDrawTextArcA(p, "ab", 0, 300, 300, v, 0); }, 0, 50, true},
        {"wide arc start angle", "DrawTextArc: Invalid value!",
         [](void* p, double v) { return pdfDrawTextArcW(p, W(u"ab"), 0, 300, 300, 50, v); }, 0, 90, false},
        {"font size", "SetFont: Invalid value!",
         [](void* p, double v) { return pdfSetFontA(p, "Helvetica", 0, 0, v); }, 0, 12, true},
        {"font size of the Ex form", "SetFontEx: Invalid value!",
         [](void* p, double v) { return pdfSetFontExW(p, W(u"Helvetica"), 0, 0, 0, v); }, 0, 12, true},
        {"changed font size", "ChangeFontSize: Invalid value!",
         [](void* p, double v) { return pdfChangeFontSize(p, v); }, 0, 12, false},
        {"changed font and size", "ChangeFontEx: Invalid value!",
         [](void* p, double v) { return pdfChangeFontEx(p, 1, 0, v); }, 0, 12, false},
        {"text rectangle width", "SetTextRect: Invalid value!",
         [](void* p, double v) { return pdfSetTextRect(p, 50, 700, v, -1); }, 0, 400, false},
        {"text rectangle y", "SetTextRect: Invalid value!",
         [](void* p, double v) { return pdfSetTextRect(p, 50, v, 400, -1); }, 0, 700, false},
        {"flow width", "WriteFTextEx: Invalid value!",
         [](void* p, double v) { return pdfWriteFTextExA(p, 0, "flowing", 50, 650, v, 40); }, 0, 400, true},
        {"flow height", "WriteFTextEx: Invalid value!",
         [](void* p, double v) { return pdfWriteFTextExA(p, 0, "more flowing", 50, 600, 400, v); }, 0, 40,
         false},
        {"flow height query width", "GetFTextHeightEx: Invalid value!",
         [](void* p, double v) { return pdfGetFTextHeightExA(p, 0, "a b", v); }, 0, 100, true},
        {"wrapped line count width", "GetWrappedTextLineCount: Invalid value!",
         [](void* p, double v) { return static_cast<double>(pdfGetWrappedTextLineCountA(p, "a b", v)); }, 0,
         100, false},
        {"underline width", "SetTextUnderlineWidth: Invalid value!",
         [](void* p, double v) { return pdfSetTextUnderlineWidth(p, v); }, 0, 1, false},
        {"underline distance", "SetTextUnderlineDistance: Invalid value!",
         [](void* p, double v) { return pdfSetTextUnderlineDistance(p, v); }, 0, 2, false},
        {"underline colour", "SetTextUnderlineColor: Invalid value!",
         [](void* p, double v) { return pdfSetTextUnderlineColor(p, v, 0, 0); }, 0, 1, false},
        {"underline dash", "SetTextUnderlineDash: Invalid value!",
         [](void* p, double v) { return pdfSetTextUnderlineDash(p, v, 2); }, 0, 3, true},
        {"underline dash phase", "SetTextUnderlineCustomDash: Invalid value!",
         [](void* p, double v) { return pdfSetTextUnderlineCustomDashA(p, "3 1", v); }, 0, 0, true},
        {"italic angle", "SetItalicAngle: Invalid value!",
         [](void* p, double v) { return pdfSetItalicAngle(p, v); }, 0, 14, false},
        {"space width factor", "SetSpaceWidthFactor: Invalid value!",
         [](void* p, double v) { return pdfSetSpaceWidthFactor(p, v); }, 0, 1, false},
        {"extraction scaling", "SetTextExtractionScaling: Invalid value!",
         [](void* p, double v) { return pdfSetTextExtractionScaling(p, 0, v, 1); }, 0, 1, false},
        {"HTML x", "DrawHTMLText: Invalid value!",
         [](void* p, double v) { return pdfDrawHTMLTextA(p, 0, "<b>html</b>", v, 500, 200, 10); }, 0, 50,
         false},
        {"HTML matrix e", "DrawHTMLBoxMatrix: Invalid value!",
         [](void* p, double v) {
             // The matrix is passed as six separate numbers, and v takes the fifth place, the
             // horizontal shift, after 1, 0, 0, 1.
             return pdfDrawHTMLBoxMatrixA(p, 0, "boxed", 1, 0, 0, 1, v, 450, 200, 50, 10);
         },
         0, 50, false},
        {"HTML width query size", "GetHTMLTextWidth: Invalid value!",
         [](void* p, double v) { return pdfGetHTMLTextWidthA(p, "html", v); }, 0, 10, false},
        {"header size", "SetPageHeader: Invalid value!",
         [](void* p, double v) { return pdfSetPageHeaderA(p, "", "Head", "", 0, 1, v); }, 0, 10, false},
        {"watermark angle", "SetWatermarkText: Invalid value!",
         [](void* p, double v) { return pdfSetWatermarkTextA(p, "Mark", 0, 30, v, 1); }, 0, 0, false},
        {"watermark offset property", "SetWatermarkDblProperty: Invalid value!",
         [](void* p, double v) { return pdfSetWatermarkDblProperty(p, 7, v); }, 0, 5, false},
        {"crop box corner", "SetBBox: Invalid value!",
         [](void* p, double v) { return pdfSetBBox(p, 2, 0, 0, v, 500); }, 0, 500, false},
        {"user unit", "SetUserUnit: Invalid value!",
         [](void* p, double v) { return pdfSetUserUnit(p, static_cast<float>(v)); }, 0, 1, false},
    };
}

// Runs the whole table against one document and then has outside tools read the file. The first
// half shows that a refusal is reported and changes nothing; the second shows that the accepted
// values still make a readable PDF.
TEST(TextValues, NumbersNoFileCanHoldAreRefusedAndSaid) {
    TempDir dir;
    const std::string path = dir.Path("values.pdf");
    void* pdf = pdfNewPDF();
    // These exports return -1 for success. The set-up uses ASSERT because nothing after it means
    // anything without a document, a page and a font.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    // The exact handle matters, not just success: the "changed font and size" row passes 1 as its
    // font handle.
    ASSERT_EQ(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 1);
    ASSERT_EQ(pdfSetTextRect(pdf, 50, 700, 400, -1), -1);

    for (const NumberCase& c : NumberCases()) {
        // Clears what set-up or the previous row logged, so the count of 0 checked below belongs
        // to this valid call alone.
        pdfClearErrorLog(pdf);
        EXPECT_NE(c.call(pdf, c.valid), c.failure) << c.what << " accepts " << c.valid;
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0) << c.what << ": " << ReportOf(pdf).message;
        // 3e8 pins the limit from above with an ordinary finite number. The first two rows accept
        // 1e8 and -1e8, so for them the bound has to lie between 1e8 and 3e8. The value still fits
        // a float and an int32_t, so overflow of those types cannot be what gets it refused.
        std::vector<double> refused = {kNaN, kInf, -kInf, 1e300, -1e300, 3e8};
        // Rows with the flag set try seven refused values, the others six.
        if (c.negativeRefused) refused.push_back(-5);
        for (double v : refused) {
            // Taken anew for each value, so a change is blamed on the value that caused it and not
            // on every value after it. It comes before the clear so that nothing the getters log
            // can count as a report of the call.
            const Snapshot before = Take(pdf);
            pdfClearErrorLog(pdf);
            EXPECT_EQ(c.call(pdf, v), c.failure) << c.what << " with " << v;
            const Report r = ReportOf(pdf);
            // Exactly one: zero would be a silent refusal, and two would mean that an inner and an
            // outer layer both reported the same number.
            EXPECT_EQ(r.count, 1) << c.what << " with " << v;
            EXPECT_EQ(r.message, c.message) << c.what << " with " << v;
            EXPECT_EQ(r.code, kInvalidValue) << c.what;
            EXPECT_EQ(r.flags, kArgumentClass) << c.what;
            // The second snapshot is taken after the report has been read, for the same reason
            // that the first precedes the clear. Its fields go through the exact comparison of
            // Snapshot.
            EXPECT_TRUE(Take(pdf) == before) << c.what << " with " << v << " changed the document";
        }
    }

    // A size of 1e300 inside flowing text is a malformed number: ignored.
    EXPECT_EQ(pdfWriteFTextExA(pdf, 0, "\\fs[1e300]Huge", 50, 300, 400, -1), -1);
    // Turned on after the table has run, so "Visible" is written with underlining active and with
    // the underline settings the rows left behind. The checks on the content below then cover that
    // output too.
    pdfSetTextUnderline(pdf, 1);
    EXPECT_EQ(pdfWriteTextA(pdf, "Visible", 50, 200), -1);
    // Read while the page is still open; pdfEndPage follows only after the checks.
    const std::string content = ContentOf(pdf);
    // A number like 1e300 written out in full contains a longer run of zeros than this. The
    // accepted 1e8 has just eight, so it does not trip the check.
    EXPECT_EQ(content.find("0000000000000"), std::string::npos) << content;
    // "nan" and "inf" are the spellings the C library prints for such values, and neither is a
    // number in PDF syntax. The content is passed as the failure message to show where the word
    // stands.
    EXPECT_EQ(content.find("nan"), std::string::npos) << content;
    EXPECT_EQ(content.find("inf"), std::string::npos) << content;
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // The file has to be closed before the tools below open it by path, and the handle is deleted
    // only after that.
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // The "-" makes pdftotext write to standard output, which RunTool returns. Finding "Huge"
    // there shows that only the bad size command was dropped and the text after it was kept.
    const std::string text = RunTool({"pdftotext", path, "-"}).output;
    for (const char* word : {"Visible", "Huge", "flowing", "more flowing", "html", "boxed", "Head", "Mark"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

// Every other failure of these exports says why.
struct FailureCase {
    const char* what;
    // How far the document is set up before the call: kHandle has no open document, kDocument has
    // a document but no page, kPage has an open page. The stage supplies the missing piece in the
    // "No open ..." rows.
    testsupport::Start start;
    bool font;  // Helvetica active before the call
    std::function<double(void* pdf)> call;
    // Usually 0, but -1 in the row for pdfDeleteWatermark, so the test must not assume that 0
    // always means failure.
    double failure;
    const char* message;
    // The code and the flags are set per row because they differ with the reason: 19 and 131 come
    // with the state class, 15, 40 and 50 with the argument class, and code 1 with 0x02000000.
    int32_t code;
    int32_t flags;
};

// Each row gets a document of its own, so rows can be added, moved or removed freely, unlike those
// of the number table.
TEST(TextValues, EveryFailureSaysWhy) {
    using testsupport::Start;
    const FailureCase cases[] = {
        {"text without a page", Start::kDocument, true, [](void* p) { return pdfWriteTextA(p, "x", 10, 10); },
         0, "WriteText: No open page!", 19, kStateClass},
        {"rotated text without a page", Start::kDocument, true,
         [](void* p) { return pdfWriteAngleTextW(p, W(u"x"), 0, 10, 10); }, 0,
         "WriteAngleText: No open page!", 19, kStateClass},
        {"arc without a page", Start::kDocument, true,
         [](void* p) { return pdfDrawTextArcA(p, "x", 0, 10, 10, 5, 0); }, 0, "DrawTextArc: No open page!",
         19, kStateClass},
        {"text without a font", Start::kPage, false,
         [](void* p) { return pdfWriteTextW(p, W(u"x"), 10, 10); }, 0, "WriteText: No active font!", 131,
         kStateClass},
        {"matrix text without a font", Start::kPage, false,
         [](void* p) { return pdfWriteTextMatrixA(p, kMatrix, "x"); }, 0, "WriteTextMatrix: No active font!",
         131, kStateClass},
        {"empty text", Start::kPage, true, [](void* p) { return pdfWriteTextA(p, "", 10, 10); }, 0,
         "WriteText: String length or value cannot be null!", 50, kArgumentClass},
        {"counted text of length 0", Start::kPage, true,
         [](void* p) { return pdfWriteTextExA(p, "abc", 0, 10, 10); }, 0,
         "WriteTextEx: String length or value cannot be null!", 50, kArgumentClass},
        {"arc of radius 0", Start::kPage, true,
         [](void* p) { return pdfDrawTextArcA(p, "x", 0, 10, 10, 0, 0); }, 0, "DrawTextArc: Invalid value!",
         15, kArgumentClass},
        {"font handle 9999", Start::kPage, true, [](void* p) { return pdfChangeFont(p, 9999); }, 0,
         "ChangeFont: Invalid handle!", 40, kArgumentClass},
        {"font handle 0 with a size", Start::kPage, true,
         [](void* p) { return pdfChangeFontEx(p, 0, 0, 10); }, 0, "ChangeFontEx: Invalid handle!", 40,
         kArgumentClass},
        {"font without a document", Start::kHandle, false,
         [](void* p) { return pdfSetFontA(p, "Helvetica", 0, 0, 10); }, 0, "SetFont: No open document!", 19,
         kStateClass},
        {"font from a null buffer", Start::kDocument, false,
         [](void* p) { return pdfLoadFont(p, nullptr, 10, 10); }, 0, "LoadFont: Invalid value!", 15,
         kArgumentClass},
        {"font from 0 bytes", Start::kDocument, false, [](void* p) { return pdfLoadFont(p, "x", 0, 10); }, 0,
         "LoadFont: Invalid value!", 15, kArgumentClass},
        {"flow without a font", Start::kPage, false, [](void* p) { return pdfWriteFTextA(p, 0, "flow"); }, 0,
         "WriteFText: No active font!", 131, kStateClass},
        {"flow without a page", Start::kDocument, true,
         [](void* p) { return pdfWriteFTextW(p, 0, W(u"flow")); }, 0, "WriteFText: No open page!", 19,
         kStateClass},
        {"flow of width 0", Start::kPage, true,
         [](void* p) { return pdfWriteFTextExA(p, 0, "flow", 50, 700, 0, -1); }, 0,
         "WriteFTextEx: Invalid value!", 15, kArgumentClass},
        {"flow height at width 0", Start::kPage, true,
         [](void* p) { return pdfGetFTextHeightExW(p, 0, W(u"a b"), 0); }, 0,
         "GetFTextHeightEx: Invalid value!", 15, kArgumentClass},
        {"alternate list never made", Start::kDocument, false,
         [](void* p) {
             // The array and its count of 1 are in order, which leaves handle 7 as the only fault:
             // no list has been created in this document.
             const char* names[] = {"Courier"};
             return pdfSetAltFontsA(p, 7, names, 1);
         },
         0, "SetAltFonts: Invalid handle!", 40, kArgumentClass},
        {"alternate list deleted", Start::kDocument, false,
         [](void* p) {
             // Uses a real handle that has gone stale, where the row above uses one that was never
             // given out. Both have to end in "Invalid handle!".
             const int32_t list = pdfCreateAltFontList(p);
             pdfDeleteAltFontList(p, list);
             return pdfActivateAltFontList(p, list, 0);
         },
         0, "ActivateAltFontList: Invalid handle!", 40, kArgumentClass},
        {"empty no-embed name", Start::kDocument, false,
         [](void* p) { return pdfNoEmbedFontListAddA(p, ""); }, 0, "NoEmbedFontListAdd: Invalid value!", 15,
         kArgumentClass},
        {"saving a standard font", Start::kPage, true,
         [](void* p) { return pdfSaveFontToFileA(p, "/tmp/never-written.ttf"); }, 0,
         "SaveFontToFile: The active font is not a loaded TrueType or OpenType font!", 1, 0x02000000},
        {"unknown watermark property", Start::kDocument, false,
         [](void* p) { return pdfSetWatermarkIntProperty(p, 999, 1); }, 0,
         "SetWatermarkIntProperty: Invalid value!", 15, kArgumentClass},
        {"watermark dash that is no dash", Start::kDocument, false,
         [](void* p) { return pdfSetWatermarkStrPropertyA(p, 46, "3 x"); }, 0,
         "SetWatermarkStrProperty: Invalid value!", 15, kArgumentClass},
        {"watermark removal from page 5 of 1", Start::kPage, false,
         [](void* p) { return pdfDeleteWatermark(p, 5, 0); }, -1, "DeleteWatermark: Invalid page number!", 15,
         kArgumentClass},
        {"page format 99", Start::kDocument, false, [](void* p) { return pdfSetPageFormat(p, 99); }, 0,
         "SetPageFormat: Invalid value!", 15, kArgumentClass},
        {"orientation 45", Start::kPage, false, [](void* p) { return pdfSetOrientation(p, 45); }, 0,
         "SetOrientation: Invalid value!", 15, kArgumentClass},
        {"trim box never set", Start::kPage, false,
         [](void* p) {
             // A real buffer is passed, so the reason can only be that the box was never set.
             double box[4] = {};
             return pdfGetBBox(p, 3, box);
         },
         0, "GetBBox: The box is not set!", 15, kArgumentClass},
        {"crop box without a page", Start::kDocument, false,
         [](void* p) { return pdfSetBBox(p, 2, 0, 0, 100, 100); }, 0, "SetBBox: No open page!", 19,
         kStateClass},
        {"information without a value", Start::kDocument, false,
         [](void* p) { return pdfSetDocInfoA(p, 5, nullptr); }, 0,
         "SetDocInfo: String length or value cannot be null!", 50, kArgumentClass},
        {"tab order of no known name", Start::kDocument, false,
         [](void* p) { return pdfSetTabOrderModeA(p, "sideways"); }, 0, "SetTabOrderMode: Invalid value!", 15,
         kArgumentClass},
        {"2 bits per pixel", Start::kDocument, false, [](void* p) { return pdfSetDefBitsPerPixel(p, 2); }, 0,
         "SetDefBitsPerPixel: Invalid value!", 15, kArgumentClass},
        {"layer that does not exist", Start::kDocument, false, [](void* p) { return pdfLockLayer(p, 5); }, 0,
         "LockLayer: Invalid handle!", 40, kArgumentClass},
        {"program record of a standard font", Start::kPage, true,
         [](void* p) {
             // Handle 1 is the Helvetica that the loop activates for this row. The handle and the
             // record are both usable, so the kind of font is what gets refused.
             ZorvaFontObjInfo info{};
             return pdfGetFontEx(p, 1, &info);
         },
         0, "GetFontEx: The font is not a TrueType or OpenType font!", 1, 0x02000000},
        {"metrics of font handle 77", Start::kPage, true,
         [](void* p) {
             // The document holds just the one font set by the loop, so 77 lies far outside the
             // handles in use.
             ZorvaFontMetricsInfo metrics{};
             return pdfGetFontMetrics(p, 77, &metrics);
         },
         0, "GetFontMetrics: Invalid handle!", 40, kArgumentClass},
        {"width without a font", Start::kPage, false, [](void* p) { return pdfGetTextWidthA(p, "x"); }, 0,
         "GetTextWidth: No active font!", 131, kStateClass},
        {"header record with a size of NaN", Start::kPage, false,
         [](void* p) {
             // Zeroed first, then given its own size, before pdfInitHeaderFooter sees it.
             ZorvaHeaderFooter settings{};
             settings.structSize = sizeof settings;
             ZorvaHeaderFooterItem item{};
             pdfInitHeaderFooter(&settings, &item, 1);
             // Set after the init call, which could otherwise overwrite it. The expected message
             // names the field, settings.fontSize, and not just the export.
             settings.fontSize = std::numeric_limits<float>::quiet_NaN();
             item.textA = "Title";
             // Matches the five letters of "Title", so the text of the item gives no second reason
             // to refuse the record.
             item.textLength = 5;
             item.isHeader = -1;
             return pdfAddHeaderFooter(p, &settings, &item, 1);
         },
         0, "AddHeaderFooter: settings.fontSize is not a number a page can hold!", 15, kArgumentClass},
        {"no-embed name at index 3 of none", Start::kDocument, false,
         [](void* p) { return pdfNoEmbedFontListGetA(p, 3) ? 1.0 : 0.0; }, 0,
         "NoEmbedFontListGet: Invalid value!", 15, kArgumentClass},
        {"no-embed name never added", Start::kDocument, false,
         [](void* p) { return pdfNoEmbedFontListRemoveNameA(p, "Arial"); }, 0,
         "NoEmbedFontListRemoveName: The name is not in the list!", 15, kArgumentClass},
        {"empty font folder", Start::kDocument, false, [](void* p) { return pdfAddFontSearchPathA(p, ""); },
         0, "AddFontSearchPath: Invalid value!", 15, kArgumentClass},
        {"image object that does not exist", Start::kDocument, false,
         [](void* p) { return pdfFreeImageObj(p, 1); }, 0, "FreeImageObj: Invalid handle!", 40,
         kArgumentClass},
        {"header settings without a document", Start::kHandle, false,
         [](void* p) {
             // The record carries its size, so that the handle without a document is left as the
             // reason to fail.
             ZorvaHeaderFooter settings{};
             settings.structSize = sizeof settings;
             return pdfLoadHeaderFooterSettings(p, &settings, nullptr);
         },
         0, "LoadHeaderFooterSettings: No open document!", 19, kStateClass},
        {"header record missing", Start::kPage, false,
         [](void* p) { return pdfAddHeaderFooter(p, nullptr, nullptr, 1); }, 0,
         "AddHeaderFooter: The settings record is null!", 15, kArgumentClass},
    };
    for (const FailureCase& c : cases) {
        // Built inside the loop, so each document goes away at the end of its row and no font,
        // page or log entry reaches the next one.
        testsupport::PdfHandle doc(c.start);
        // Rows about a missing font leave the flag false. Where it is true, a failure to set the
        // font stops the whole test, since the row would then fail for the wrong reason.
        if (c.font) {
            ASSERT_GT(pdfSetFontA(doc.h, "Helvetica", 0, 0, 10), 0) << c.what;
        }
        // Has to come after the font is set, so that only what the call itself logs is judged.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(c.call(doc.h), c.failure) << c.what;
        const Report r = ReportOf(doc.h);
        // At least one, where the number table asks for exactly one. ReportOf returns the newest
        // record, so the checks below judge the last thing logged when a call leaves several.
        EXPECT_GE(r.count, 1) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.flags, c.flags) << c.what;
    }
}

}  // namespace
