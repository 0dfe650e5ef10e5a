// Page text through the exports: the run-by-run walk of the open page, text
// by area, by line and split into lines, judged against the spec's values
// and pdftotext.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/unicode_text.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

std::u16string U16(const uint16_t* p, size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(p), n);
}
std::u16string U16(const uint16_t* p) {
    size_t n = 0;
    while (p && p[n]) ++n;
    return U16(p, n);
}

// A document writing to memory; deleted with the object.
struct Doc {
    Doc() {
        h = pdfNewPDF();
        pdfCreateNewPDFA(h, "");
    }
    ~Doc() {
        if (h) pdfDeletePDF(h);
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    void* h = nullptr;
};

// Opens a page and writes each text at its point in 12 pt Helvetica, or
// the size given.
struct Placed {
    const char* text;
    double x, y;
    double size = 12;
};
void WritePage(void* pdf, const std::vector<Placed>& texts) {
    pdfSetPageWidth(pdf, 612);
    pdfSetPageHeight(pdf, 792);
    ASSERT_EQ(pdfAppend(pdf), -1);
    for (const Placed& t : texts) {
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, t.size), 0);
        ASSERT_EQ(pdfWriteTextA(pdf, t.text, t.x, t.y), -1) << t.text;
    }
}

std::u16string Extract(void* pdf, int32_t page, const std::vector<float>& area, int32_t* result = nullptr) {
    const uint16_t* text = reinterpret_cast<const uint16_t*>(1);
    uint32_t length = 77;
    const int32_t r = pdfExtractText(pdf, page, 0, area.empty() ? nullptr : area.data(), &text, &length);
    if (result) *result = r;
    return text ? U16(text, length) : std::u16string();
}

// A file of three pages for the import-file cases:
// 1. /Rotate 90 with "Turned" shown at (100, 700);
// 2. /Rotate -90 with "Minus" shown at (100, 700);
// 3. codes <01> <03> <02> of a font whose ToUnicode gives U+0100, "x" and
//    U+20AC.
std::string ImportFixture() {
    const std::string toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "3 beginbfchar <01> <0100> <02> <20AC> <03> <0078> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    PdfObjects pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 612 792] >>"});
    pdf.Add(
        "<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 4 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    pdf.Add(StreamObj("", "BT /F1 12 Tf 100 700 Td (Turned) Tj ET"));
    pdf.Add(
        "<< /Type /Page /Parent 2 0 R /Rotate -90 /Contents 6 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    pdf.Add(StreamObj("", "BT /F1 12 Tf 100 700 Td (Minus) Tj ET"));
    pdf.Add("<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /Font << /F2 10 0 R >> >> >>");
    pdf.Add(StreamObj("", "BT /F2 12 Tf 72 700 Td <010302> Tj ET"));
    pdf.Add(font);
    pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 11 0 R >>");
    pdf.Add(StreamObj("", toUnicode));
    return pdf.Bytes();
}

}  // namespace

// The edge cases of the text exports, each checked on its own.
TEST(PageTextExports, EdgeCasesOfTheExports) {
    TempDir dir;
    const std::string path = dir.Path("import.pdf");
    WriteFile(path, ImportFixture());
    Doc empty;  // no pages: page n names the import file's page n
    ASSERT_EQ(pdfOpenImportFileA(empty.h, path.c_str(), 0, nullptr), 0);
    Doc one;  // one page of its own, then the import file
    WritePage(one.h, {{"Own", 72, 700}});
    ASSERT_EQ(pdfEndPage(one.h), -1);
    ASSERT_EQ(pdfOpenImportFileA(one.h, path.c_str(), 0, nullptr), 0);
    Doc blank;
    ASSERT_EQ(pdfAppend(blank.h), -1);
    ASSERT_EQ(pdfEndPage(blank.h), -1);

    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"x1 > x2 keeps no run: -1 with a null text and length 0",
         [&] {
             int32_t r = 0;
             const uint16_t* text = reinterpret_cast<const uint16_t*>(1);
             uint32_t length = 5;
             const float area[4] = {800, 0, 0, 800};
             r = pdfExtractText(empty.h, 3, 0, area, &text, &length);
             EXPECT_EQ(r, -1);
             EXPECT_EQ(text, nullptr);
             EXPECT_EQ(length, 0u);
         }},
        {"line index -1 gives an empty string, not null",
         [&] {
             const uint16_t* w = pdfGetTextBlockAsStringW(empty.h, 3, -1);
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(w[0], 0);
             const char* a = pdfGetTextBlockAsStringA(empty.h, 3, 5);
             ASSERT_NE(a, nullptr);
             EXPECT_STREQ(a, "");
         }},
        {"U+20AC becomes 0x80 in the A form, U+0100 becomes ?",
         [&] {
             EXPECT_EQ(U16(pdfGetTextBlockAsStringW(empty.h, 3, 0)), u"\u0100x\u20AC");
             EXPECT_STREQ(pdfGetTextBlockAsStringA(empty.h, 3, 0), "?x\x80");
             EXPECT_STREQ(pdfGetTextBlockAsString(empty.h, 3, 0), "?x\x80");
             EXPECT_STREQ(pdfSplitPageTextA(empty.h, 3), "?x\x80");
         }},
        {"pdfSplitPageTextA on an empty page gives null",
         [&] {
             EXPECT_EQ(pdfSplitPageTextA(blank.h, 1), nullptr);
             EXPECT_EQ(pdfSplitPageText(blank.h, 1), nullptr);
             EXPECT_EQ(pdfSplitPageTextW(blank.h, 1), nullptr);
         }},
        {"a page index equal to the page count reads the import file's page",
         [&] {
             EXPECT_EQ(U16(pdfSplitPageTextW(one.h, 1)), u"Own");
             // Page 2 is index 1, the page count: the import file's second page.
             EXPECT_EQ(U16(pdfSplitPageTextW(one.h, 2)), u"Minus");
         }},
        {"/Rotate 90 moves a run at (100, 700) of a 612 x 792 page to (700, 512)",
         [&] {
             EXPECT_EQ(Extract(empty.h, 1, {699.5f, 511.5f, 700.5f, 512.5f}), u"Turned");
             EXPECT_EQ(Extract(empty.h, 1, {99.5f, 699.5f, 100.5f, 700.5f}), u"");
         }},
        {"/Rotate -90 acts as 270: (100, 700) moves to (92, 100)",
         [&] {
             EXPECT_EQ(Extract(empty.h, 2, {91.5f, 99.5f, 92.5f, 100.5f}), u"Minus");
             EXPECT_EQ(Extract(empty.h, 2, {99.5f, 699.5f, 100.5f, 700.5f}), u"");
         }},
        {"without an import file, a page past the document's fails",
         [&] {
             int32_t r = 1;
             EXPECT_EQ(Extract(blank.h, 2, {}, &r), u"");
             EXPECT_EQ(r, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// Handles that are not documents, null out pointers and page numbers that
// name no page give the failure values.
TEST(PageTextExports, BadInputGivesTheFailureValues) {
    Doc doc;
    WritePage(doc.h, {{"text", 72, 700}});
    void* page = pdfGetPageObject(doc.h, 1);
    ASSERT_NE(page, nullptr);
    ZorvaTextStack stack;
    for (void* bad : {static_cast<void*>(nullptr), page}) {
        SCOPED_TRACE(bad ? "a page handle" : "a null handle");
        ASSERT_EQ(pdfInitStack(doc.h, &stack), -1);
        EXPECT_EQ(pdfGetPageText(bad, &stack), 0);
        int32_t r = 1;
        EXPECT_EQ(Extract(bad, 1, {}, &r), u"");
        EXPECT_EQ(r, 0);
        EXPECT_EQ(pdfGetTextBlockAsStringW(bad, 1, 0), nullptr);
        EXPECT_EQ(pdfGetTextBlockAsStringA(bad, 1, 0), nullptr);
        EXPECT_EQ(pdfGetTextBlockAsString(bad, 1, 0), nullptr);
        EXPECT_EQ(pdfSplitPageTextW(bad, 1), nullptr);
        EXPECT_EQ(pdfSplitPageTextA(bad, 1), nullptr);
        EXPECT_EQ(pdfSplitPageText(bad, 1), nullptr);
    }
    EXPECT_EQ(pdfGetPageText(doc.h, nullptr), 0);
    // A null out pointer leaves the other one untouched.
    const uint16_t* text = reinterpret_cast<const uint16_t*>(8);
    uint32_t length = 9;
    EXPECT_EQ(pdfExtractText(doc.h, 1, 0, nullptr, &text, nullptr), 0);
    EXPECT_EQ(text, reinterpret_cast<const uint16_t*>(8));
    EXPECT_EQ(pdfExtractText(doc.h, 1, 0, nullptr, nullptr, &length), 0);
    EXPECT_EQ(length, 9u);
    for (int32_t p : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(p);
        int32_t r = 1;
        EXPECT_EQ(Extract(doc.h, p, {}, &r), u"");
        EXPECT_EQ(r, 0);
        EXPECT_EQ(pdfSplitPageTextW(doc.h, p), nullptr);
        EXPECT_EQ(pdfSplitPageTextA(doc.h, p), nullptr);
        const uint16_t* line = pdfGetTextBlockAsStringW(doc.h, p, 0);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line[0], 0);
    }
    EXPECT_EQ(U16(pdfSplitPageTextW(doc.h, 1)), u"text");
}

// Words at known origins: a rectangle keeps exactly those whose origin lies
// inside, bounds included, and the origins agree with pdftotext's boxes.
TEST(PageTextExports, AreaKeepsTheWordsWhoseOriginsLieInside) {
    TempDir dir;
    const std::string path = dir.Path("words.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    const std::vector<Placed> words = {{"alpha", 100, 700},
                                       {"beta", 200, 700},
                                       {"gamma", 100, 600},
                                       {"omega", 99.99, 650},
                                       {"delta", 300, 650}};
    WritePage(pdf, words);

    // The origins the walk reports, before the page is closed.
    std::vector<std::pair<double, double>> origins;
    ZorvaTextStack stack;
    ASSERT_EQ(pdfInitStack(pdf, &stack), -1);
    while (pdfGetPageText(pdf, &stack) == -1) origins.emplace_back(stack.tm[4], stack.tm[5]);
    ASSERT_EQ(origins.size(), words.size());
    ASSERT_EQ(pdfEndPage(pdf), -1);

    struct Case {
        std::vector<float> area;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Corners and edges of the rectangle are inside.
        {{100, 600, 200, 700}, {"alpha", "beta", "gamma"}},
        // omega starts 0.01 left of x1 and reaches into the rectangle: dropped.
        {{100, 650, 400, 650}, {"delta"}},
        // alpha and gamma start 0.01 left of x1.
        {{100.01f, 600, 400, 700}, {"beta", "delta"}},
        {{0, 0, 612, 792}, {"alpha", "beta", "gamma", "delta", "omega"}},
        {{0, 701, 612, 792}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.area[0] << " " << c.area[1] << " " << c.area[2] << " " << c.area[3]);
        int32_t r = 0;
        std::vector<std::string> got = WordsOf(zorva::utf8_from_u16(Extract(pdf, 1, c.area, &r)));
        EXPECT_EQ(r, -1);
        std::vector<std::string> want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    // pdftotext places each word's left edge at the origin and the bottom
    // of its box at the font's descender below the baseline (y downward
    // from the top of the page): Helvetica's descender is 207 thousandths
    // of the size.
    const std::vector<BBoxWord> boxes = PdftotextBBoxWords(path, 1);
    ASSERT_EQ(boxes.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].text);
        const BBoxWord* box = nullptr;
        for (const BBoxWord& b : boxes)
            if (b.text == words[i].text) box = &b;
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(origins[i].first, box->xMin, 1.0);
        EXPECT_NEAR(origins[i].second, 792 - box->yMax + 0.207 * words[i].size, 1.0);
        EXPECT_NEAR(origins[i].first, words[i].x, 1e-6);
        EXPECT_NEAR(origins[i].second, words[i].y, 1e-6);
    }
}

// Every run of the open page once, then 0; the record as written; an
// uninitialised record refused; pdfInitStack starts again.
TEST(PageTextExports, WalkDeliversEveryRunOnce) {
    Doc doc;
    WritePage(doc.h, {{"Hello", 72, 700, 12}, {"World", 72, 650, 20}});
    // Helvetica widths in thousandths of the size: H 722, e 556, l 222,
    // o 556; W 944, r 333, d 556.
    struct Want {
        const char16_t* text;
        double x, y, size, width;
    };
    const Want want[] = {{u"Hello", 72, 700, 12, 2.278 * 12}, {u"World", 72, 650, 20, 2.611 * 20}};
    ZorvaTextStack stack;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(pdfInitStack(doc.h, &stack), -1);
        for (const Want& w : want) {
            ASSERT_EQ(pdfGetPageText(doc.h, &stack), -1);
            EXPECT_EQ(stack.tm[4], w.x);
            EXPECT_EQ(stack.tm[5], w.y);
            EXPECT_EQ(stack.tm[0], 1);
            EXPECT_EQ(stack.tm[3], 1);
            EXPECT_EQ(stack.fontSize, w.size);
            EXPECT_NEAR(stack.width, w.width, 1e-3);
            EXPECT_EQ(stack.textLength, 5);
            ASSERT_NE(stack.text, nullptr);
            EXPECT_EQ(std::string(stack.text, 5), zorva::utf8_from_u16(w.text));
            ASSERT_EQ(stack.recordCount, 1);
            EXPECT_EQ(U16(stack.recordsW->text, static_cast<size_t>(stack.recordsW->length)), w.text);
            EXPECT_NEAR(stack.recordsW->width, w.width, 1e-3);
            EXPECT_EQ(stack.recordsA->width, 0);
            EXPECT_EQ(stack.hScale, 100.0);
            EXPECT_EQ(stack.initMark, -1);
            ASSERT_NE(stack.font, nullptr);
            // Helvetica's space: 278 thousandths of the size.
            EXPECT_NEAR(stack.spaceWidth, 0.278 * w.size, 1e-3);
        }
        EXPECT_EQ(pdfGetPageText(doc.h, &stack), 0);
        EXPECT_EQ(pdfGetPageText(doc.h, &stack), 0);
        EXPECT_EQ(stack.text, nullptr);
    }
    ZorvaTextStack zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(pdfGetPageText(doc.h, &zero), 0);
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "GetPageText: Object is not initialized!");
    // Without an open page there is nothing to walk.
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_EQ(pdfInitStack(doc.h, &stack), -1);
    EXPECT_EQ(pdfGetPageText(doc.h, &stack), 0);
}

// A document deleted mid-walk and a new one (perhaps at the same address):
// the walk goes on with the new document's runs only.
TEST(PageTextExports, WalkNeverServesADeletedDocument) {
    ZorvaTextStack stack;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        void* first = pdfNewPDF();
        pdfCreateNewPDFA(first, "");
        WritePage(first, {{"old", 72, 700}, {"older", 72, 600}});
        ASSERT_EQ(pdfInitStack(first, &stack), -1);
        ASSERT_EQ(pdfGetPageText(first, &stack), -1);
        EXPECT_EQ(std::string(stack.text, static_cast<size_t>(stack.textLength)), "old");
        pdfDeletePDF(first);

        void* second = pdfNewPDF();
        pdfCreateNewPDFA(second, "");
        WritePage(second, {{"new", 72, 700}});
        std::vector<std::string> seen;
        while (pdfGetPageText(second, &stack) == -1) {
            seen.emplace_back(stack.text, static_cast<size_t>(stack.textLength));
            ASSERT_NE(stack.font, nullptr);
            EXPECT_STREQ(stack.font->fontName, "Helvetica");
        }
        EXPECT_EQ(seen, std::vector<std::string>{"new"});
        pdfDeletePDF(second);
    }
}

// Two threads walking two documents at once each see their own runs.
TEST(PageTextExports, WalksOnTwoThreadsStayApart) {
    Doc a, b;
    std::vector<Placed> textsA, textsB;
    std::vector<std::string> namesA, namesB;
    static const char* kA[] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"};
    static const char* kB[] = {"b0", "b1", "b2", "b3", "b4", "b5"};
    for (int i = 0; i < 8; ++i) textsA.push_back({kA[i], 72, 700.0 - 20 * i}), namesA.push_back(kA[i]);
    for (int i = 0; i < 6; ++i) textsB.push_back({kB[i], 72, 700.0 - 20 * i}), namesB.push_back(kB[i]);
    WritePage(a.h, textsA);
    WritePage(b.h, textsB);
    std::atomic<int> failures{0};
    auto walk = [&failures](void* pdf, const std::vector<std::string>& expected) {
        for (int round = 0; round < 200; ++round) {
            ZorvaTextStack stack;
            if (pdfInitStack(pdf, &stack) != -1) ++failures;
            std::vector<std::string> seen;
            while (pdfGetPageText(pdf, &stack) == -1)
                seen.emplace_back(stack.text, static_cast<size_t>(stack.textLength));
            if (seen != expected) ++failures;
        }
    };
    std::thread t1(walk, a.h, namesA);
    std::thread t2(walk, b.h, namesB);
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
}

// The text of a page is reused between calls, but never once the page has
// changed or the assembly settings differ.
TEST(PageTextExports, LinesFollowChangesOfThePage) {
    Doc doc;
    WritePage(doc.h, {{"first", 72, 700}});
    EXPECT_STREQ(pdfGetTextBlockAsStringA(doc.h, 1, 0), "first");
    EXPECT_STREQ(pdfGetTextBlockAsStringA(doc.h, 1, 1), "");
    ASSERT_EQ(pdfWriteTextA(doc.h, "second", 72, 600), -1);
    EXPECT_STREQ(pdfGetTextBlockAsStringA(doc.h, 1, 0), "first");
    EXPECT_STREQ(pdfGetTextBlockAsStringA(doc.h, 1, 1), "second");
    ASSERT_EQ(pdfWriteTextA(doc.h, "third", 500, 600), -1);
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 1), "first\nsecond third");
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    // A second page written after the first one was read.
    WritePage(doc.h, {{"other", 72, 700}});
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 2), "other");
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 1), "first\nsecond third");
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_EQ(pdfDeletePage(doc.h, 1), 1);
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 1), "other");
}

// Lines of body text 12 points apart stay lines beside a heading of 30
// points, and a smaller font after a word is no word break by itself.
TEST(PageTextExports, BodyLinesStayApartBesideALargeHeading) {
    Doc doc;
    WritePage(doc.h, {{"Heading", 72, 740, 30}, {"first", 72, 700, 10}, {"second", 72, 688, 10}});
    ASSERT_GT(pdfSetFontA(doc.h, "Courier", 0, 0, 10), 0);
    ASSERT_EQ(pdfWriteTextA(doc.h, "code", 72, 676), -1);
    ASSERT_GT(pdfSetFontA(doc.h, "Helvetica", 0, 0, 10), 0);
    // Courier's "code" is 24 points wide: the full stop follows at once.
    ASSERT_EQ(pdfWriteTextA(doc.h, ".", 96, 676), -1);
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 1), "Heading\nfirst\nsecond\ncode.");
}

// A form that draws itself fifty times over ends within the work bound of
// a call instead of running 50^12 times.
TEST(PageTextExports, FormsDrawingThemselvesEndWithinABound) {
    std::string calls;
    for (int i = 0; i < 50; ++i) calls += " /F Do";
    const std::string form = StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F 5 0 R >> /Font << /F1 6 0 "
        "R >> >>",
        "BT /F1 1 Tf (x) Tj ET" + calls);
    TempDir dir;
    const std::string path = dir.Path("forms.pdf");
    WriteFile(path, OnePagePdf(612, 792, "<< /XObject << /F 5 0 R >> >>", "/F Do",
                               {form, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    Doc doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, nullptr), 0);
    const std::u16string text = U16(pdfSplitPageTextW(doc.h, 1));
    EXPECT_NE(text.find(u'x'), std::u16string::npos);
}

// Bytes of a Type0 font without ToUnicode or a known collection read one by
// one give a U+0000 for the 0x00 byte; the zero-terminated text must go on
// past it.
TEST(PageTextExports, ZeroCodesDoNotCutTheText) {
    TempDir dir;
    const std::string path = dir.Path("zero.pdf");
    WriteFile(path, OnePagePdf(612, 792, "<< /Font << /F1 5 0 R /F2 7 0 R >> >>",
                               "BT /F1 12 Tf 72 700 Td <0089> Tj ET BT /F2 12 Tf 72 600 Td (after) Tj ET",
                               {"<< /Type /Font /Subtype /Type0 /BaseFont /Sym /Encoding /Identity-H "
                                "/DescendantFonts [6 0 R] >>",
                                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sym /CIDSystemInfo << "
                                "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>",
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    Doc doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, nullptr), 0);
    const std::u16string text = U16(pdfSplitPageTextW(doc.h, 1));
    EXPECT_NE(text.find(u"after"), std::u16string::npos) << zorva::utf8_from_u16(text);
}
