// The content walk with host callbacks: what a host's table sees of
// written text, paths under matrices, text operators and forms, and which
// images a page reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

const char kTrueTypeFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Events are compared as strings, so numbers go through %g, which keeps six significant digits and
// drops trailing zeros: 10.0 becomes "10". Values closer to zero than 1e-9 are set to 0 first, so
// a negative zero or a rounding residue from a matrix product prints "0" and not "-0" or "1e-17".
std::string Num(double v) {
    if (std::fabs(v) < 1e-9) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// One show operation as slot 33 saw it.
struct Shown {
    std::u16string text;  // the W records joined
    // One entry per record, holding the TJ number that stands before the string, scaled by the
    // font size. A leading string has 0.
    std::vector<float> advances;
    std::vector<float> widths;
    std::string bytes;  // the A records joined
    // Copied out of the callback's pointer, so it can be read after the walk has returned.
    ZorvaMatrix tm{};
    // The widths less the advances: two strings of 5 with an advance of -5 between them give 15.
    double total = 0;
    int32_t count = 0;
    int32_t minusOne = 0;
};

// Collects what one or more walks report. Its address travels through pdfParseContent as the
// host's data pointer, because the callbacks capture nothing and have no other way to reach it.
// The events list keeps the order across slots, while shown and images hold the details that do
// not fit in a short string.
struct Recorder {
    std::vector<std::string> events;
    std::vector<Shown> shown;
    std::vector<ZorvaParseImage> images;
    // Counted apart from events, so a second callback for the same string does not add an entry to
    // the expected event lists.
    int32_t showA = 0;
    // What insertImage answers to the walk. A test sets it before walking; 0 lets the images go
    // on.
    int32_t imageResult = 0;

    // The cast is valid because each walk in these tests passes a Recorder's address as data.
    // Passing anything else with this table would be undefined behaviour.
    static Recorder& Of(void* data) { return *static_cast<Recorder*>(data); }
    void Add(std::string e) { events.push_back(std::move(e)); }
};

// Builds a table whose callbacks write the operator's name and its operands as one event. Lambdas
// without captures convert to plain function pointers, so the table can be returned by value and
// holds no reference to a recorder. Value initialisation leaves the slots not assigned here null.
ZorvaParseInterface FullTable() {
    ZorvaParseInterface t{};
    t.moveTo = [](void* d, const void*, double x, double y) {
        Recorder::Of(d).Add("m " + Num(x) + " " + Num(y));
    };
    t.lineTo = [](void* d, const void*, double x, double y) {
        Recorder::Of(d).Add("l " + Num(x) + " " + Num(y));
    };
    t.rectangle = [](void* d, const void*, double x, double y, double w, double h) {
        Recorder::Of(d).Add("re " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h));
    };
    t.curveTo = [](void* d, const void*, double x1, double y1, double x2, double y2, double x3, double y3) {
        Recorder::Of(d).Add("c " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Num(x3) +
                            " " + Num(y3));
    };
    t.curveToV = [](void* d, const void*, double x2, double y2, double x3, double y3) {
        Recorder::Of(d).Add("v " + Num(x2) + " " + Num(y2) + " " + Num(x3) + " " + Num(y3));
    };
    t.curveToY = [](void* d, const void*, double x1, double y1, double x3, double y3) {
        Recorder::Of(d).Add("y " + Num(x1) + " " + Num(y1) + " " + Num(x3) + " " + Num(y3));
    };
    t.closePath = [](void* d, const void*, int32_t) { Recorder::Of(d).Add("h"); };
    // The fill rule is part of the event: W arrives as 0 and W* as -1. The last argument is not
    // recorded.
    t.clipPath = [](void* d, const void*, int32_t evenOdd, int32_t) {
        Recorder::Of(d).Add("W " + Num(evenOdd));
    };
    // Reports the operand matrix itself, not the product with the matrix in force, so the event
    // repeats the numbers written before cm.
    t.multiplyMatrix = [](void* d, const void*, const ZorvaMatrix* m) {
        Recorder::Of(d).Add("cm " + Num(m->a) + " " + Num(m->b) + " " + Num(m->c) + " " + Num(m->d) + " " +
                            Num(m->x) + " " + Num(m->y));
    };
    t.saveGState = [](void* d) { Recorder::Of(d).Add("q"); };
    t.restoreGState = [](void* d) { Recorder::Of(d).Add("Q"); };
    t.setLineWidth = [](void* d, const void*, double w) { Recorder::Of(d).Add("w " + Num(w)); };
    t.setCharSpacing = [](void* d, const void*, double v) { Recorder::Of(d).Add("Tc " + Num(v)); };
    t.setWordSpacing = [](void* d, const void*, double v) { Recorder::Of(d).Add("Tw " + Num(v)); };
    t.setTextScale = [](void* d, const void*, double v) { Recorder::Of(d).Add("Tz " + Num(v)); };
    // Appends " null" when no font record comes along. The expected "Tf 9" for /Unknown therefore
    // also checks that a name without a font still delivers a record.
    t.setFont = [](void* d, const void*, int32_t, int32_t, const char*, int32_t, double size,
                   const ZorvaFntPub* font) {
        Recorder::Of(d).Add(std::string("Tf ") + Num(size) + (font ? "" : " null"));
    };
    // The tag and properties are ignored; kind alone tells BDC, which is 0, from BMC.
    t.beginMarkedContent = [](void* d, int32_t kind, const void*, const void*, const void*, const void*) {
        Recorder::Of(d).Add(kind == 0 ? "BDC" : "BMC");
    };
    t.endMarkedContent = [](void* d, const void*, int32_t) { Recorder::Of(d).Add("EMC"); };
    // Both record arrays have count entries and are read in step, the A record giving the raw
    // bytes and the W record the decoded text of the same string.
    t.showTextArrayW = [](void* d, const ZorvaTextRecordA* a, const ZorvaMatrix* tm,
                          const ZorvaTextRecordW* w, int32_t count, int32_t minusOne, double total) {
        Shown s;
        for (int32_t i = 0; i < count; ++i) {
            // The length is given explicitly and counts UTF-16 units, so the copy does not depend
            // on a terminator.
            s.text.append(reinterpret_cast<const char16_t*>(w[i].text), static_cast<size_t>(w[i].length));
            s.bytes.append(a[i].text, static_cast<size_t>(a[i].length));
            s.advances.push_back(w[i].advance);
            s.widths.push_back(w[i].width);
        }
        s.tm = *tm;
        s.total = total;
        s.count = count;
        s.minusOne = minusOne;
        Recorder::Of(d).shown.push_back(s);
        // Marks the place of the show operation among the other events, which the test of the
        // quote operator needs to check that spacing is set first.
        Recorder::Of(d).Add("show");
    };
    t.showTextArrayA = [](void* d, const void*, const ZorvaMatrix*, const ZorvaTextRecordA*, int32_t,
                          double) { ++Recorder::Of(d).showA; };
    // Keeps a copy of the image struct and hands back the recorder's chosen answer, which lets a
    // test stop the image pass with a negative value.
    t.insertImage = [](void* d, const ZorvaParseImage* image) {
        Recorder::Of(d).images.push_back(*image);
        return Recorder::Of(d).imageResult;
    };
    return t;
}

// Replaces the content of the open page, walks it with a fresh recorder and returns the events. It
// uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
std::vector<std::string> Walk(void* pdf, const std::string& content) {
    pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                  static_cast<uint32_t>(content.size()));
    Recorder rec;
    const ZorvaParseInterface table = FullTable();
    EXPECT_EQ(pdfParseContent(pdf, &rec, &table), -1);
    return rec.events;
}

TEST(ContentWalk, PathsAndStateOperatorsTable) {
    struct Case {
        const char* content;
        std::vector<std::string> events;
    };
    // Points arrive already mapped by the matrix in force: after 2 0 0 2 10 10 cm the point 0 0
    // becomes 10 10, and a 5 by 5 rectangle becomes 10 by 10. A rectangle that stays upright keeps
    // its re event. Under the skew 1 0 0.5 1 0 0 the corner 2 2 moves to 3 2, so it turns into
    // lines closed by h. A Q without its q is still reported.
    const std::vector<Case> cases = {
        {"10 20 m 30 40 l 5 6 7 8 re h", {"m 10 20", "l 30 40", "re 5 6 7 8", "h"}},
        {"2 0 0 2 10 10 cm 0 0 m 0 0 5 5 re", {"cm 2 0 0 2 10 10", "m 10 10", "re 10 10 10 10"}},
        // A quarter turn maps (x, y) to (-y, x); the rectangle comes as its
        // four mapped corners.
        {"0 1 -1 0 0 0 cm 10 20 m 30 40 l 5 6 7 8 re",
         {"cm 0 1 -1 0 0 0", "m -20 10", "l -40 30", "m -6 5", "l -6 12", "l -14 12", "l -14 5", "h"}},
        {"1 0 0.5 1 0 0 cm 0 0 2 2 re", {"cm 1 0 0.5 1 0 0", "m 0 0", "l 2 0", "l 3 2", "l 1 2", "h"}},
        {"1 2 3 4 5 6 c 1 2 3 4 v 5 6 7 8 y", {"c 1 2 3 4 5 6", "v 1 2 3 4", "y 5 6 7 8"}},
        {"W n W* n 3 w", {"W 0", "W -1", "w 3"}},
        {"q Q Q", {"q", "Q", "Q"}},
        {"/Span << /MCID 0 >> BDC EMC /X BMC EMC", {"BDC", "EMC", "BMC", "EMC"}},
        {"BT 2 Tc 3 Tw 80 Tz ET", {"Tc 2", "Tw 3", "Tz 80"}},
        {"BT /Unknown 9 Tf ET", {"Tf 9"}},
        // Missing operands read as 0; painting and unknown operators are not
        // reported, nor Tf without a name.
        {"BT 9 Tf 1 2 Tf ET re 7 7 d f S n B* 2 Tr xyz", {"re 0 0 0 0"}},
    };
    // One page serves all cases. Each starts from an identity matrix, so a cm left open by one
    // case must not shift the points of the next.
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(Walk(pdf.h, c.content), c.events);
    }
}

TEST(ContentWalk, ShowOperationsCarryAdvancesWidthsAndTheTextMatrix) {
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    // Covers the three ways to show text here: TJ with numbers between and after strings, plain
    // Tj, and the double quote operator with its two spacing operands. The last TJ holds a number
    // and no string.
    const std::string content = "BT /F9 10 Tf 0 0 Td [(A) -500 (B) 200] TJ (C) Tj 2 1 (a b) \" [-100] TJ ET";
    pdfSetContent(pdf.h, reinterpret_cast<const uint8_t*>(content.data()),
                  static_cast<uint32_t>(content.size()));
    Recorder rec;
    const ZorvaParseInterface table = FullTable();
    ASSERT_EQ(pdfParseContent(pdf.h, &rec, &table), -1);
    // No font of that name: half an em per byte, a quarter for the space.
    ASSERT_EQ(rec.shown.size(), 3u);
    // The references into shown stay valid because no further walk appends to it.
    const Shown& tj = rec.shown[0];
    EXPECT_EQ(tj.text, u"AB");
    EXPECT_EQ(tj.bytes, "AB");
    EXPECT_EQ(tj.count, 2);
    EXPECT_EQ(tj.minusOne, -1);
    // The number -500 is in thousandths of the font size, so at size 10 it becomes -5. It belongs
    // to the record that follows it, B, and A has none.
    EXPECT_EQ(tj.advances, (std::vector<float>{0, -5}));
    EXPECT_EQ(tj.widths, (std::vector<float>{5, 5}));
    // The negative number widens the gap, so the total is 5 + 5 + 5. The trailing 200 is not part
    // of it and shows up in the next matrix instead.
    EXPECT_DOUBLE_EQ(tj.total, 15);
    // After the TJ the matrix moved by 15 and back 2 for the trailing 200.
    EXPECT_DOUBLE_EQ(rec.shown[1].tm.x, 13);
    EXPECT_DOUBLE_EQ(rec.shown[1].total, 5);
    // " sets word then character spacing, both counting in its string.
    const Shown& quote = rec.shown[2];
    EXPECT_EQ(quote.text, u"a b");
    // Two letters at 5 and a space at 2.5 make 12.5. Character spacing 1 counts for each of the
    // three bytes and word spacing 2 for the one space, giving 17.5.
    EXPECT_DOUBLE_EQ(quote.total, 12.5 + 3 * 1 + 2);
    // Taken from the end, so the Tf and the first show at the start do not matter. Both spacings
    // must come before the string they apply to.
    const std::vector<std::string> order(rec.events.end() - 4, rec.events.end());
    EXPECT_EQ(order, (std::vector<std::string>{"show", "Tw 2", "Tc 1", "show"}));
    // Slot 35 follows every slot 33 call; a TJ without strings calls neither.
    EXPECT_EQ(rec.showA, 3);
}

TEST(ContentWalk, NullSlotsAreSkippedAndFailuresReturnZero) {
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    const std::string content = "10 10 m BT /F1 12 Tf (one) Tj [(two) 5 (three)] TJ ET";
    pdfSetContent(pdf.h, reinterpret_cast<const uint8_t*>(content.data()),
                  static_cast<uint32_t>(content.size()));
    // Value initialisation makes the slots null, then a single one is filled. The m, Tf and A
    // record calls have no callback and must be passed over without ending the walk.
    ZorvaParseInterface onlyText{};
    onlyText.showTextArrayW = FullTable().showTextArrayW;
    Recorder rec;
    EXPECT_EQ(pdfParseContent(pdf.h, &rec, &onlyText), -1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"show", "show"}));

    // From here on each call must be refused with 0: no table, a pointer that is no document, a
    // null handle, and a document without pages.
    EXPECT_EQ(pdfParseContent(pdf.h, &rec, nullptr), 0);
    int notADocument = 0;
    EXPECT_EQ(pdfParseContent(&notADocument, &rec, &onlyText), 0);
    EXPECT_EQ(pdfParseContent(nullptr, &rec, &onlyText), 0);
    testsupport::PdfHandle empty(testsupport::Start::kDocument);
    EXPECT_EQ(pdfParseContent(empty.h, &rec, &onlyText), 0);
}

TEST(ContentWalk, WithoutAnOpenPageTheFirstPageIsWalked) {
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    const std::string content = "1 2 m";
    pdfSetContent(pdf.h, reinterpret_cast<const uint8_t*>(content.data()),
                  static_cast<uint32_t>(content.size()));
    // Page 1 is closed and an empty second page is added and closed too, so no page is open.
    // Walking page 2 instead would give no events.
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    Recorder rec;
    const ZorvaParseInterface table = FullTable();
    EXPECT_EQ(pdfParseContent(pdf.h, &rec, &table), -1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"m 1 2"}));
}

// Written text comes back once per string with its decoded text, the
// placement the writer chose and the width the measuring export gives.
TEST(ContentWalk, WrittenTextComesBackWithItsMeasuredWidth) {
    // The flag picks how the font is set: true loads it from the file path in name, false selects
    // it by name.
    struct Font {
        const char* name;
        bool program;
    };
    // The same checks run for a font chosen by name and one loaded from a file. The file must
    // exist on the machine, as a failed load fails the test and does not skip it.
    for (const Font& font : {Font{"Helvetica", false}, Font{kTrueTypeFont, true}}) {
        SCOPED_TRACE(font.name);
        testsupport::PdfHandle pdf(testsupport::Start::kPage);
        if (font.program) {
            ASSERT_GT(pdfLoadFontExA(pdf.h, font.name, 14), 0);
        } else {
            ASSERT_GT(pdfSetFontA(pdf.h, font.name, 0, 0, 14), 0);
        }
        ASSERT_EQ(pdfWriteTextA(pdf.h, "Zorva walks text", 72, 500), -1);
        ASSERT_EQ(pdfWriteTextA(pdf.h, "second line", 72, 450), -1);
        // Measured while the page is open and the font is still the one the strings were written
        // in, so both sides use the same metrics.
        const double widths[] = {pdfGetTextWidthA(pdf.h, "Zorva walks text"),
                                 pdfGetTextWidthA(pdf.h, "second line")};
        Recorder rec;
        const ZorvaParseInterface table = FullTable();
        ASSERT_EQ(pdfParseContent(pdf.h, &rec, &table), -1);
        ASSERT_EQ(rec.shown.size(), 2u);
        const std::u16string texts[] = {u"Zorva walks text", u"second line"};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(rec.shown[i].text, texts[i]);
            // Each string is expected as a single record, which is why its width and the
            // operation's total can be compared with the same number.
            ASSERT_EQ(rec.shown[i].widths.size(), 1u);
            EXPECT_NEAR(rec.shown[i].widths[0], widths[i], 0.01);
            EXPECT_NEAR(rec.shown[i].total, widths[i], 0.01);
        }
        // The content places each string through its text matrix; the
        // walk reports that matrix as the content gives it.
        const std::string content = pdf.Content();
        EXPECT_NE(content.find(Num(rec.shown[0].tm.x) + " " + Num(rec.shown[0].tm.y)), std::string::npos)
            << content;
        // The strings were written at heights 500 and 450.
        EXPECT_NEAR(rec.shown[0].tm.y - rec.shown[1].tm.y, 50, 1e-9);
    }
}

// A file whose page draws a form that draws itself, and a second form
// with a matrix.
std::string FormFile() {
    // The position in this list is the object number, so /Fm1 5 0 R is the fifth entry and /Fm2 6
    // 0 R the sixth. Fm1 names itself in its own resources, which closes the loop. Inserting an
    // entry in between would break these references.
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /Fm1 5 0 R /Fm2 6 0 R >> >> >>",
        testsupport::StreamObj("", "/Fm2 Do /Fm1 Do"),
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                               "/Resources << /XObject << /Fm1 5 0 R >> >>",
                               "1 1 m /Fm1 Do"),
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 5 5]",
                               "3 4 l"),
    });
}

// A form drawing itself is entered once, between q and Q, and its drawing
// of itself is skipped with a warning; an identity matrix is not reported,
// another one is, and points inside a form are mapped only by the form's
// own operators.
TEST(ContentWalk, FormDrawingItselfIsEnteredOnce) {
    testsupport::PdfHandle pdf(testsupport::Start::kDocument);
    // Added to the flags already set. The page's own operators then stand directly in its content,
    // so the events have no extra q and Q from a form wrapped around the page.
    pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
    const std::string bytes = FormFile();
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);
    ASSERT_EQ(pdfEditPage(pdf.h, 1), -1);
    Recorder rec;
    const ZorvaParseInterface table = FullTable();
    ASSERT_EQ(pdfParseContent(pdf.h, &rec, &table), -1);
    // Fm2 is drawn first and reports its matrix, yet its point stays 3 4; mapped by 2 0 0 2 5 5 it
    // would be 11 13. Fm1 has no matrix, so no cm appears, and its inner Do adds no events.
    const std::vector<std::string> expected = {"q", "cm 2 0 0 2 5 5", "l 3 4", "Q", "q", "m 1 1", "Q"};
    EXPECT_EQ(rec.events, expected);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h),
                 "ParseContent: Warning: page 1: form \"Fm1\" is drawn inside itself; skipped.");
}

// A file with one image on its page: 2 x 3 grey samples.
std::string ImageFile() {
    // One byte per sample, two per row and three rows. These lengths are what the reported line
    // length and buffer size are checked against.
    const std::string pixels("\x10\x20\x30\x40\x50\x60", 6);
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /Im7 5 0 R >> >> >>",
        testsupport::StreamObj("", "q 20 0 0 30 0 0 cm /Im7 Do Q"),
        testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               pixels),
    });
}

TEST(ContentWalk, PagesReportOnlyTheirOwnImages) {
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);  // page 1: authored, no images
    pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
    const std::string bytes = ImageFile();
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);  // page 2: the imported page
    const ZorvaParseInterface table = FullTable();

    // The import file stays open; its first page is not the authored page's.
    ASSERT_EQ(pdfEditPage(pdf.h, 1), -1);
    // A separate recorder for each page, so an image reported for the wrong page cannot hide among
    // the others.
    Recorder authored;
    EXPECT_EQ(pdfParseContent(pdf.h, &authored, &table), -1);
    EXPECT_TRUE(authored.images.empty());
    ASSERT_EQ(pdfEndPage(pdf.h), -1);

    ASSERT_EQ(pdfEditPage(pdf.h, 2), -1);
    Recorder imported;
    EXPECT_EQ(pdfParseContent(pdf.h, &imported, &table), -1);
    ASSERT_EQ(imported.images.size(), 1u);
    const ZorvaParseImage& image = imported.images[0];
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.components, 1);
    EXPECT_EQ(image.bitsPerPixel, 8);
    // Two pixels of one component at 8 bits take 2 bytes, and three such rows make the 6 bytes of
    // the buffer.
    EXPECT_EQ(image.scanLineLength, 2);
    ASSERT_EQ(image.bufSize, 6);
    EXPECT_EQ(image.zero, 0);
    // An indirect image is named by its object number, not by a hash of
    // its resource name (which would have bit 0 set: "Im7" hashes odd).
    uint64_t nameHash = 0;
    // Recomputes the name hash by multiplying by 131 and adding each byte. "Im7" gives 1267087,
    // which is odd, so setting bit 0 leaves it unchanged.
    for (char ch : std::string("Im7")) nameHash = nameHash * 131 + static_cast<uint8_t>(ch);
    EXPECT_NE(image.imageID, nameHash | 1);
    EXPECT_GT(image.imageID, 0u);
    // A negative answer ends the image pass but not the walk.
    Recorder stopping;
    // The content events still have to arrive after this answer, starting with the page's q.
    stopping.imageResult = -1;
    EXPECT_EQ(pdfParseContent(pdf.h, &stopping, &table), -1);
    EXPECT_EQ(stopping.images.size(), 1u);
    EXPECT_EQ(stopping.events.front(), "q");
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
}

TEST(ContentWalk, BadOperandsGiveTextOrNothing) {
    testsupport::PdfHandle pdf(testsupport::Start::kPage);
    // Wrong types, missing or swapped operands, nested arrays, numbers whose products leave the
    // range of a double, unknown objects and empty strings. The walk has to reach its end and
    // return -1 for each; which events come out is left open.
    const std::vector<std::string> contents = {
        "BT /F1 12 Tf (abc) TJ 5 TJ [ (a) [ (b) ] /N 3 ] TJ ET",
        "BT /F1 Tf 12 /F1 Tf Tj ' \" 1 2 \" (x) 1 ' ET",
        "BT /F1 1e300 Tf 1e300 Tz (big) Tj 0 0 Td -1e300 Tc (x) Tj ET",
        "/Missing Do 5 Do Do",
        "BT <> Tj [] TJ [()] TJ ET",
    };
    const ZorvaParseInterface table = FullTable();
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        pdfSetContent(pdf.h, reinterpret_cast<const uint8_t*>(content.data()),
                      static_cast<uint32_t>(content.size()));
        Recorder rec;
        EXPECT_EQ(pdfParseContent(pdf.h, &rec, &table), -1);
    }
}

}  // namespace
