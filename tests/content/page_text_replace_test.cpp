// Replacing shown strings in content text: the font encoder's reverse maps,
// the string scanners and the open-page exports. Saved files are judged by
// qpdf and pdftotext; expected strings are the ones the content syntax
// fixes.

#include "content/page_text_replace.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "content/text_encode.h"
#include "document/doc.h"
#include "document/page_content_bytes.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace zorva;

namespace {

// A one-page file whose font /F1 is given by its dictionary entries; the
// content is placed as given.
std::string PageWithFont(const std::string& fontEntries, const std::string& toUnicode, const std::string& content) {
    // Object 2 starts as an empty slot because the catalog must name the page tree before the
    // page's own number is known; the Set call below fills it once the page has been added.
    testsupport::PdfObjects o({"<< /Type /Catalog /Pages 2 0 R >>", ""});
    std::string entries = fontEntries;
    if (!toUnicode.empty()) entries += " /ToUnicode " + o.Add(testsupport::StreamObj("", toUnicode));
    const std::string font = o.Add("<< /Type /Font " + entries + " >>");
    const std::string stream = o.Add(testsupport::StreamObj("", content));
    const std::string page = o.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + stream +
                                   " /Resources << /Font << /F1 " + font + " >> >> >>");
    o.Set("2 0 R", "<< /Type /Pages /Kids [" + page + "] /Count 1 >>");
    return o.Bytes();
}

std::string Helvetica(const std::string& content) {
    return PageWithFont("/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding", "", content);
}

std::string CMap(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + body +
           "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// A document holding the file's page as its page 1.
class PageDoc {
public:
    // The checks are EXPECT because a fatal gtest assertion cannot be used in a constructor, so
    // after a failed step the later ones still run. Success is -1 for creating the file, 0 for
    // opening the import and a positive result for the import itself.
    explicit PageDoc(const std::string& bytes) {
        pdf = pdfNewPDF();
        EXPECT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
        testsupport::WriteFile(dir.Path("in.pdf"), bytes);
        EXPECT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        EXPECT_GT(pdfImportPDFFile(pdf), 0);
        pdfCloseImportFile(pdf);
    }
    ~PageDoc() { pdfDeletePDF(pdf); }
    PageDoc(const PageDoc&) = delete;
    PageDoc& operator=(const PageDoc&) = delete;

    TRuzuvAduDoc& Doc() const { return *ResolveHandleAs<TRuzuvAduDoc>(pdf); }
    // The internal call counts pages from 0 while exports such as pdfEditPage count from 1, so 0
    // here and 1 there mean the same page.
    std::string Content() const {
        std::string text;
        GetPageContentBytes(Doc(), 0, text);
        return text;
    }
    std::string Save() {
        EXPECT_EQ(pdfCloseFile(pdf), -1);
        return dir.Path("out.pdf");
    }
    std::string In() const { return dir.Path("in.pdf"); }

    testsupport::TempDir dir;
    void* pdf = nullptr;
};

std::vector<std::string> Words(const std::string& path) { return testsupport::PdftotextRawWords(path, 1, 1); }

TEST(TextEncode, ReverseMapsOfImportedFonts) {
    const std::string simple = "/Subtype /Type1 /BaseFont /Helvetica";
    const std::string type0 =
        "/Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Type /Font /Subtype "
        "/CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
        "/FontDescriptor << /Type /FontDescriptor /FontName /X /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>]";
    // The last four fields are the expected answers. mapFound speaks of the font and not of the
    // text: it stays true where a map exists but cannot encode the text, and bytes is then empty.
    struct Case {
        const char* name;
        std::string font;
        std::string toUnicode;
        std::u16string text;
        bool ok;
        std::string bytes;
        bool mapFound;
        bool isType0;
    };
    // In the first case 61 and 41 both map to U+0041, and 41 is expected although 61 is listed
    // first. In the ligature case 1F covers both letters, so one byte comes out instead of 66 69.
    // Differences [65 /B /A] puts B at 65 and A at 66, so "AB" becomes 42 41.
    const Case cases[] = {
        {"the lowest code wins", simple, CMap("2 beginbfchar <61> <0041> <41> <0041> endbfchar"), u"A", true,
         "\x41", true, false},
        {"a ligature before its letters", simple,
         CMap("3 beginbfchar <1F> <00660069> <66> <0066> <69> <0069> endbfchar"), u"fi", true, "\x1F", true, false},
        {"a simple font writes an unmapped Latin-1 unit as its byte", simple,
         CMap("1 beginbfchar <41> <0041> endbfchar"), u"A\u00E9", true, "A\xE9", true, false},
        {"a unit past Latin-1 has no byte", simple, CMap("1 beginbfchar <41> <0041> endbfchar"), u"\u20AC", false,
         "", true, false},
        {"a Type0 font writes two bytes per code", type0, CMap("1 beginbfchar <0102> <0041> endbfchar"), u"A",
         true, std::string("\x01\x02", 2), true, true},
        {"a Type0 font fails on an unmapped unit", type0, CMap("1 beginbfchar <0102> <0041> endbfchar"), u"AB",
         false, "", true, true},
        {"empty text", simple, CMap("1 beginbfchar <41> <0041> endbfchar"), u"", false, "", true, false},
        {"an encoding name gives no map", simple + " /Encoding /WinAnsiEncoding", "", u"A", false, "", false, false},
        {"glyph names of Differences", simple + " /Encoding << /Differences [65 /B /A] >>", "", u"AB", true,
         "\x42\x41", true, false},
        {"a Type0 font without ToUnicode", type0, "", u"A", false, "", false, true},
    };
    for (const Case& c : cases) {
        PageDoc d(PageWithFont(c.font, c.toUnicode, "BT /F1 12 Tf (A) Tj ET"));
        // The outputs start with wrong values, a stale string and the negation of each expected
        // flag, so a call that leaves one of them unwritten fails the case, even where false or an
        // empty string is expected.
        std::string out = "stale";
        bool mapFound = !c.mapFound, isType0 = !c.isType0;
        EXPECT_EQ(EncodeViaImportedResourcesH(d.Doc(), 0, "F1", c.text, out, mapFound, isType0), c.ok) << c.name;
        EXPECT_EQ(out, c.bytes) << c.name;
        EXPECT_EQ(mapFound, c.mapFound) << c.name;
        EXPECT_EQ(isType0, c.isType0) << c.name;
    }
    PageDoc d(PageWithFont(simple, CMap("1 beginbfchar <41> <0041> endbfchar"), "BT /F1 12 Tf (A) Tj ET"));
    std::string out;
    bool mapFound = true, isType0 = true;
    // The only page has index 0, so these two lie just outside the range on either side.
    for (int32_t page : {-1, 1})
        EXPECT_FALSE(EncodeViaImportedResourcesH(d.Doc(), page, "F1", u"A", out, mapFound, isType0)) << page;
    // F9 is not among the page's font resources. mapFound began as true, so the check after this
    // shows that the failed calls cleared it.
    EXPECT_FALSE(EncodeViaImportedResourcesH(d.Doc(), 0, "F9", u"A", out, mapFound, isType0));
    EXPECT_FALSE(mapFound);
}

TEST(TextReplaceScanners, StringsAreRewrittenAsTheSyntaxSays) {
    struct Case {
        const char* name;
        int mode;  // 0 all, 1 one (whole), 2 one (part), 3 n-th
        const char* content;
        const char* from;
        const char* to;
        // Counted from 1 in modes 1 and 2 and from 0 in mode 3; mode 0 does not use it. In mode 3
        // the from text is not passed either, as the string is picked by position alone.
        int32_t n;
        std::string expected;
        int32_t count;
    };
    // Mode 0 can respell strings it does not count: <4> is written as <40> although only the
    // string before it holds Hello. The octal escape \053 comes back as a plain +, and parentheses
    // inside a rewritten string come back escaped. In the mode 0 dictionary case the << is not
    // read as a hex string, yet the string inside is replaced, hence the count of 2.
    const Case cases[] = {
        {"every string holding the text", 0, "(cat) Tj [(a cat) 5 <636174>] TJ (dog) Tj", "cat", "cow", 0,
         "(cow) Tj [(a cow) 5 <636F77>] TJ (dog) Tj", 3},
        {"escapes resolved, specials escaped", 0, "(\\053\\(x\\)) Tj (a\\\\b) Tj", "x", "y", 0,
         "(+\\(y\\)) Tj (a\\\\b) Tj", 1},
        {"nested parentheses stay one string", 0, "(a (b) c) Tj", "b", "B", 0, "(a \\(B\\) c) Tj", 1},
        {"hexadecimal strings in upper case, odd nibble padded", 0, "<48 65 6c 6c 6f> Tj <4> Tj", "Hello",
         "Hi", 0, "<4869> Tj <40> Tj", 1},
        {"dictionaries are passed over", 0, "/P <</A (cat)>> BDC (cat) Tj EMC", "cat", "dog", 0,
         "/P <</A (dog)>> BDC (dog) Tj EMC", 2},
        {"the second equal string only", 1, "(cat) Tj (cat) Tj (cat) Tj", "cat", "dog", 2,
         "(cat) Tj (dog) Tj (cat) Tj", 1},
        {"occurrence 0 never matches", 1, "(cat) Tj", "cat", "dog", 0, "(cat) Tj", 0},
        {"the first string holding the text", 2, "(a) Tj (xcatx) Tj (cat) Tj", "cat", "dog", 1,
         "(a) Tj (xdogx) Tj (cat) Tj", 1},
        {"n counts non-empty literals only", 3, "() Tj (A) Tj <42> Tj (B) Tj", "", "Z", 1,
         "() Tj (A) Tj <42> Tj (Z) Tj", 1},
        {"n past the strings", 3, "() Tj (A) Tj (B) Tj", "", "Z", 2, "() Tj (A) Tj (B) Tj", 0},
        {"the n-th scanner copies dictionaries", 3, "/P <</MCID 0>> BDC (A) Tj EMC", "", "Z", 0,
         "/P <</MCID 0>> BDC (Z) Tj EMC", 1},
        // A "(" or "<" inside a comment or inline-image data is data.
        {"comments and inline images are copied", 0,
         "% (cat <\nBI /W 2 /H 1 /BPC 8 /CS /G ID (<\nEI (cat) Tj", "cat", "dog", 0,
         "% (cat <\nBI /W 2 /H 1 /BPC 8 /CS /G ID (<\nEI (dog) Tj", 1},
        {"the n-th scanner skips them too", 3, "%(x)\nBI /W 2 /H 1 /BPC 8 /CS /G ID )(\nEI (A) Tj", "", "Z", 0,
         "%(x)\nBI /W 2 /H 1 /BPC 8 /CS /G ID )(\nEI (Z) Tj", 1},
    };
    for (const Case& c : cases) {
        // No case expects -1, so the cases that expect 0 also show that the scanner sets the
        // count.
        int32_t count = -1;
        std::string out;
        switch (c.mode) {
        case 0: out = PsrReplaceShowText(c.content, c.from, c.to, count); break;
        case 1: out = PsrReplaceShowTextOne(c.content, c.from, c.to, c.n, true, count); break;
        case 2: out = PsrReplaceShowTextOne(c.content, c.from, c.to, c.n, false, count); break;
        default: out = PsrReplaceNthShowText(c.content, c.to, c.n, count); break;
        }
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    // The part an imported page copied ends at the same place after an edit.
    int32_t count = 0;
    // The first replacement lies before the split and adds two bytes, so 9 becomes 11; the second
    // lies behind it and must not move it.
    int64_t split = 9;  // behind "(cat) Tj "
    EXPECT_EQ(PsrReplaceShowText("(cat) Tj (cat) Tj", "cat", "horse", count, &split), "(horse) Tj (horse) Tj");
    EXPECT_EQ(split, 11);
}

TEST(TextReplaceScanners, FirstShownStringPosition) {
    struct Case {
        const char* content;
        int64_t pos;  // -1: none
    };
    // Positions count bytes from 0 and point at the opening delimiter: in [5 <48> (x)] that is the
    // < at 6, not the bracket at 3. A string shown with ' is passed over, so (b) at 9 is found
    // behind (a), and an array of numbers alone does not count.
    const Case cases[] = {
        {"BT /F1 12 Tf 10 10 Td (Hello) Tj ET", 22},
        {"/Span <</Note (Hello)>> BDC BT (Hello) Tj ET EMC", 31},
        {"BT [5 <48> (x)] TJ ET", 6},
        {"BT (a) ' (b) Tj ET", 9},
        {"BT [1 2] TJ (c) Tj ET", 12},
        {"BT 1 Tj (q) ' ET", -1},
        {"% (no) Tj\nBT (yes) Tj ET", 13},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        const bool found = PsrFirstShowStringPos(c.content, pos);
        EXPECT_EQ(found, c.pos >= 0) << c.content;
        if (found) {
            EXPECT_EQ(static_cast<int64_t>(pos), c.pos) << c.content;
        }
    }
}

// Three shown strings in three spellings: a plain literal, a literal with escaped parentheses and
// the hex form of "world". The n-th form counts literals only, so its valid numbers on this page
// are 0 and 1.
constexpr const char* kThreeLines =
    "BT /F1 14 Tf 72 700 Td (Hello) Tj 0 -30 Td (brave \\(new\\)) Tj 0 -30 Td <776F726C64> Tj ET";

TEST(PageTextReplace, FirstAndNthStringOfTheOpenPage) {
    struct Case {
        const char* name;
        int32_t n;  // -1: the first string
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"first string", -1, "Howdy", {"Howdy", "brave", "(new)", "world"}},
        {"first string emptied", -1, nullptr, {"brave", "(new)", "world"}},
        {"n-th literal with parentheses", 1, "bold (old)", {"Hello", "bold", "(old)", "world"}},
        {"n-th literal", 0, "Howdy", {"Howdy", "brave", "(new)", "world"}},
    };
    for (const Case& c : cases) {
        PageDoc d(Helvetica(kThreeLines));
        ASSERT_EQ(Words(d.In()), (std::vector<std::string>{"Hello", "brave", "(new)", "world"}));
        // The replace exports work on the open page and answer 0 without one, so this call has to
        // come first.
        ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
        ZorvaTextStack stack{};
        // A marker in a field the call should not touch; reading 77 afterwards shows that the
        // record was not cleared as a whole.
        stack.fontSize = 77;
        if (c.n < 0) {
            // A null text empties the string and still succeeds, whereas pdfReplacePageTextExW and
            // pdfReplacePageTextNthW refuse null.
            ASSERT_EQ(pdfReplacePageTextA(d.pdf, c.text, &stack), -1) << c.name;
            const std::string expected = c.text ? c.text : "";
            EXPECT_EQ(std::string(stack.text, static_cast<size_t>(stack.textLength)), expected) << c.name;
            ASSERT_EQ(stack.recordCount, 1);
            EXPECT_EQ(stack.recordsA->length, static_cast<int32_t>(expected.size()));
            // Pointers are compared here, not contents: the single record and the stack share one
            // buffer.
            EXPECT_EQ(stack.recordsA->text, stack.text);
            EXPECT_EQ(stack.fontSize, 77) << "a field the replacement does not name";
        } else {
            ASSERT_EQ(pdfReplacePageTextNthA(d.pdf, c.n, c.text), -1) << c.name;
        }
        pdfEndPage(d.pdf);
        const std::string out = d.Save();
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << c.name << report;
        EXPECT_EQ(Words(out), c.words) << c.name;
    }
}

TEST(PageTextReplace, WFormsNarrowEachUnit) {
    PageDoc d(Helvetica(kThreeLines));
    ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
    ZorvaTextStack stack{};
    ASSERT_EQ(pdfReplacePageTextExW(d.pdf, reinterpret_cast<const uint16_t*>(u"H\u00E9"), &stack), -1);
    ASSERT_EQ(pdfReplacePageTextNthW(d.pdf, 1, reinterpret_cast<const uint16_t*>(u"x")), -1);
    // The refused null calls come before the content check, so that check also shows they left
    // both edits in place.
    EXPECT_EQ(pdfReplacePageTextExW(d.pdf, nullptr, &stack), 0);
    EXPECT_EQ(pdfReplacePageTextNthW(d.pdf, 0, nullptr), 0);
    EXPECT_NE(d.Content().find("(H\xE9) Tj 0 -30 Td (x) Tj"), std::string::npos) << d.Content();
}

TEST(PageTextReplace, OnlyTheShownStringChanges) {
    // A property list before the text holds the same bytes; an inline
    // image's data and a comment hold string delimiters.
    const std::string image = "BI /W 4 /H 1 /BPC 8 /CS /G ID ((<<\nEI";
    const std::string comment = "% note (unbalanced <\n";
    // The image data is the four bytes ((<<, as 4 by 1 pixels at 8 bits need. A scanner that took
    // them, or the unbalanced ( and < of the comment, for delimiters would lose its place before
    // reaching (Hello) Tj.
    const std::string content = "/Span <</Note (Hello)>> BDC\n" + comment + "q 40 0 0 10 300 300 cm " +
                                image + " Q\nBT /F1 14 Tf 72 700 Td (Hello) Tj ET EMC";
    PageDoc d(Helvetica(content));
    ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
    ZorvaTextStack stack{};
    ASSERT_EQ(pdfReplacePageTextA(d.pdf, "World", &stack), -1);
    const std::string after = d.Content();
    // The property list holds the same (Hello) and stands first, so a plain search for the text
    // would have changed this one instead.
    EXPECT_NE(after.find("<</Note (Hello)>>"), std::string::npos) << after;
    EXPECT_NE(after.find(comment), std::string::npos) << after;
    EXPECT_NE(after.find(image), std::string::npos) << after;
    EXPECT_NE(after.find("(World) Tj"), std::string::npos) << after;
    // The property list is no string to the n-th scanner: (World) is the first.
    ASSERT_EQ(pdfReplacePageTextNthA(d.pdf, 0, "Again"), -1);
    EXPECT_NE(d.Content().find("<</Note (Hello)>>"), std::string::npos);
    EXPECT_NE(d.Content().find(image), std::string::npos);
    EXPECT_NE(d.Content().find(comment), std::string::npos);
    pdfEndPage(d.pdf);
    const std::string out = d.Save();
    EXPECT_TRUE(testsupport::QpdfCheckClean(out));
    EXPECT_EQ(Words(out), std::vector<std::string>{"Again"});
}

TEST(PageTextReplace, RefusalsLeaveThePageAsItWas) {
    struct Case {
        const char* name;
        const char* content;
        std::function<int32_t(void*)> call;
    };
    ZorvaTextStack stack{};
    // The last case is refused although (b) follows: the first shown string is empty, and the call
    // does not go on to the next.
    const Case cases[] = {
        {"n past the strings", kThreeLines, [](void* p) { return pdfReplacePageTextNthA(p, 3, "x"); }},
        {"negative n", kThreeLines, [](void* p) { return pdfReplacePageTextNthA(p, -1, "x"); }},
        {"no record", kThreeLines, [](void* p) { return pdfReplacePageTextA(p, "x", nullptr); }},
        {"only quote operators", "BT /F1 9 Tf (a) ' ET",
         [&](void* p) { return pdfReplacePageTextA(p, "x", &stack); }},
        {"an empty first string", "BT /F1 9 Tf () Tj (b) Tj ET",
         [&](void* p) { return pdfReplacePageTextA(p, "x", &stack); }},
    };
    for (const Case& c : cases) {
        PageDoc d(Helvetica(c.content));
        ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
        // Taken after the page is opened, so that only the effect of the refused call is compared.
        const std::string before = d.Content();
        EXPECT_EQ(c.call(d.pdf), 0) << c.name;
        EXPECT_EQ(d.Content(), before) << c.name;
        EXPECT_EQ(stack.recordCount, 0) << c.name;
    }
    // No open page: every form refuses.
    PageDoc d(Helvetica(kThreeLines));
    const std::string before = d.Content();
    EXPECT_EQ(pdfReplacePageTextA(d.pdf, "x", &stack), 0);
    EXPECT_EQ(pdfReplacePageTextExA(d.pdf, "x", &stack), 0);
    EXPECT_EQ(pdfReplacePageTextNthA(d.pdf, 0, "x"), 0);
    EXPECT_EQ(d.Content(), before);
    EXPECT_EQ(pdfReplacePageTextA(nullptr, "x", &stack), 0);
}

TEST(PageTextReplace, EachThreadKeepsItsOwnResult) {
    // One thread replaces, then another; both records are read while both
    // threads still live.
    PageDoc a(Helvetica(kThreeLines)), b(Helvetica(kThreeLines));
    ASSERT_EQ(pdfEditPage(a.pdf, 1), -1);
    ASSERT_EQ(pdfEditPage(b.pdf, 1), -1);
    ZorvaTextStack first{}, second{};
    // firstDone puts the second replacement after the first, bothDone tells the main thread that
    // both results are there, and checked holds both threads until they have been read.
    std::latch firstDone(1), bothDone(2), checked(1);
    std::thread ta([&] {
        EXPECT_EQ(pdfReplacePageTextA(a.pdf, "first", &first), -1);
        firstDone.count_down();
        bothDone.count_down();
        // If the thread returned here, its thread-local storage would be destroyed before the main
        // thread reads first.
        checked.wait();
    });
    std::thread tb([&] {
        // The wait fixes the order: with one buffer for all threads, "2nd" would overwrite "first"
        // before the checks below, and they would fail.
        firstDone.wait();
        EXPECT_EQ(pdfReplacePageTextA(b.pdf, "2nd", &second), -1);
        bothDone.count_down();
        checked.wait();
    });
    // The latch also orders memory: what each thread wrote before its count_down is visible after
    // this line, so the plain reads below are no race.
    bothDone.wait();
    // These checks are EXPECT because an ASSERT would return with both threads still joinable, and
    // destroying a joinable std::thread terminates the program.
    EXPECT_EQ(std::string(first.recordsA->text, static_cast<size_t>(first.recordsA->length)), "first");
    EXPECT_EQ(std::string(first.text, static_cast<size_t>(first.textLength)), "first");
    EXPECT_EQ(std::string(second.text, static_cast<size_t>(second.textLength)), "2nd");
    // This has to come before the joins: the threads wait on this latch, so joining first would
    // never return.
    checked.count_down();
    ta.join();
    tb.join();
}

}  // namespace
