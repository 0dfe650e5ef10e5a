// Structure elements recorded while the host draws, and the marked content
// they leave in page content.

#include "document/structure.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace zorva {
namespace {

using namespace std::string_literals;

// The type number that StructTypeName turns into the tag P.
constexpr int kP = 25;
const std::string kNone;

// Opens a document whose root element already sits at index 0 of the element table and at the
// bottom of the open stack. Elements opened by a test therefore start at index 1 and have the root
// as parent unless they are nested. No page is open yet; a test appends one when it needs a
// surface.
struct TaggedDoc {
    TaggedDoc() {
        doc.ResetNewDocument("");
        tags().OpenStructTagEx(8, kNone, kNone, kNone, kNone, true);  // root
    }
    bool Open(int type = kP) { return tags().OpenStructTagEx(type, kNone, kNone, kNone, kNone, false); }
    const std::string& Content(int page) { return doc.content.pages[page]->Content()->Buffer(); }
    Structure& tags() { return doc.Part<Structure>(); }
    // The use of at() makes a missing element throw instead of reading past the table.
    const StructElem& Elem(size_t i) { return tags().tables.elems.at(i); }
    TRuzuvAduDoc doc;
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(StructureTags, TypeNumbersOutsideTheTableGiveSpan) {
    const struct {
        int type;
        const char* tag;
    } cases[] = {{0, "Art"},  {8, "Document"}, {13, "H1"},   {25, "P"},      {30, "Span"},
                 {51, "Sup"}, {52, "Span"},    {99, "Span"}, {1000, "Span"}, {-1, "Span"}};
    // Number 51 still has a tag of its own; 52 and above and the negative number fall back to
    // Span.
    for (const auto& c : cases) EXPECT_EQ(StructTypeName(c.type), c.tag) << c.type;
}

TEST(StructureTags, MarkedContentIdsCountPerPage) {
    TaggedDoc t;
    t.doc.AppendPage();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.Open());
        ASSERT_TRUE(t.tags().CloseStructTag());
    }
    t.doc.EndPage();
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open(13));
    ASSERT_TRUE(t.tags().CloseStructTag());

    // Marked content ids need to be unique within one page's content only, so the count starts
    // again at 0 on the second page. The parent is 0 throughout because each element is closed
    // before the next one opens.
    const int expected[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};  // page, MCID of elements 1..4
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.Elem(i + 1).page, expected[i][0]) << i;
        EXPECT_EQ(t.Elem(i + 1).mcid, expected[i][1]) << i;
        EXPECT_EQ(t.Elem(i + 1).parent, 0) << i;
    }
    EXPECT_EQ(t.Content(0), "/P <</MCID 0>> BDC\nEMC\n/P <</MCID 1>> BDC\nEMC\n/P <</MCID 2>> BDC\nEMC\n");
    EXPECT_EQ(t.Content(1), "/H1 <</MCID 0>> BDC\nEMC\n");
}

TEST(StructureTags, WithoutSurfaceNothingIsRecorded) {
    TaggedDoc t;
    EXPECT_FALSE(t.Open());
    EXPECT_EQ(t.tags().tables.elems.size(), 1u);
    // The root needs no surface and closes without writing.
    EXPECT_TRUE(t.tags().CloseStructTag());
    EXPECT_TRUE(t.tags().CloseStructTag());  // nothing open
}

TEST(StructureTags, ElementOnCanvasEnclosesNoPageContent) {
    TaggedDoc t;
    t.doc.AppendPage();
    TRuzuvAduPage canvas(100, 100);
    // The canvas takes precedence over the open page as the current surface.
    t.doc.content.currentCanvas = &canvas;
    ASSERT_TRUE(t.Open());
    // The value -1 in both fields marks an element that has no marked content on a page.
    EXPECT_EQ(t.Elem(1).mcid, -1);
    EXPECT_EQ(t.Elem(1).page, -1);
    ASSERT_TRUE(t.tags().CloseStructTag());
    EXPECT_EQ(canvas.EnsureContent()->Buffer(), "");
    // The document holds a plain pointer to this local canvas. Clearing it makes the page the
    // current surface again and leaves no pointer to a canvas that is destroyed before the
    // document.
    t.doc.content.currentCanvas = nullptr;

    // The page's own numbering is untouched by the canvas element.
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.Elem(2).mcid, 0);
}

TEST(StructureTags, ElementClosedOnAnotherPageEndsWhereItBegan) {
    TaggedDoc t;
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open());  // begins on page 1, stays open
    t.doc.EndPage();
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open());  // nested, on page 2
    ASSERT_TRUE(t.tags().CloseStructTag());
    // The end operator has to go to the first page although the second is open, since BDC and EMC
    // must pair up within one content stream. The element's recorded page makes this possible.
    ASSERT_TRUE(t.tags().CloseStructTag());  // the one from page 1

    EXPECT_EQ(t.Content(0), "/P <</MCID 0>> BDC\nEMC\n");
    EXPECT_EQ(t.Content(1), "/P <</MCID 0>> BDC\nEMC\n");
}

TEST(StructureTags, ClosingWithoutSurfaceKeepsTheElementOpen) {
    TaggedDoc t;
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open());
    t.doc.EndPage();
    // Closing needs a current surface even though the end operator belongs to the element's own
    // page. On failure nothing is written and the stack keeps the root and this element.
    EXPECT_FALSE(t.tags().CloseStructTag());
    EXPECT_EQ(t.tags().tables.openStack.size(), 2u);
    EXPECT_EQ(Count(t.Content(0), "EMC"), 0);
}

TEST(StructureTags, IdGoesToOpenElementWhileBoxGoesToLastOne) {
    TaggedDoc t;
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open(29));  // parent
    ASSERT_TRUE(t.Open());    // child
    ASSERT_TRUE(t.tags().CloseStructTag());
    // After the child is closed, the parent is the innermost open element and receives the id and
    // title. The box goes to the element added last, which is the child at index 2.
    ASSERT_TRUE(t.tags().SetLastTagID("parent-id"));
    ASSERT_TRUE(t.tags().SetLastTagTitle("parent title"));
    t.tags().SetLastTagBBox(1, 2, 3, 4);

    EXPECT_EQ(t.Elem(1).id, "parent-id");
    EXPECT_EQ(t.Elem(1).title, "parent title");
    EXPECT_FALSE(t.Elem(1).hasBBox);
    EXPECT_TRUE(t.Elem(2).hasBBox);
    EXPECT_EQ(t.Elem(2).bbox, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(t.Elem(2).id, "");

    TRuzuvAduDoc empty;
    empty.ResetNewDocument("");
    // Without any open element there is nothing to take the id or title, and the calls report
    // false.
    EXPECT_FALSE(empty.Part<Structure>().SetLastTagID("x"));
    EXPECT_FALSE(empty.Part<Structure>().SetLastTagTitle("x"));
}

TEST(StructureTags, ObjectReferencesBindToTheOpenElement) {
    TaggedDoc t;
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open());
    // No annotation with handle 7 was created here: the number is recorded beside the index of the
    // open element without having to exist.
    EXPECT_TRUE(t.tags().AddObjRefToStruct(7));
    ASSERT_EQ(t.tags().tables.objRefs.size(), 1u);
    EXPECT_EQ(t.tags().tables.objRefs[0].elem, 1);
    EXPECT_EQ(t.tags().tables.objRefs[0].annot, 7u);
}

TEST(StructureTags, ResetStartsWithoutElements) {
    TaggedDoc t;
    t.doc.AppendPage();
    ASSERT_TRUE(t.Open());
    t.doc.ResetNewDocument("");
    // The root goes as well, so a new one has to be opened before the document is tagged again.
    EXPECT_TRUE(t.tags().tables.elems.empty());
    EXPECT_TRUE(t.tags().tables.openStack.empty());
}

TEST(StructureTags, WideTextKeepsEveryCharacter) {
    using namespace std::string_literals;
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"Figure", "Figure"},
        {u"caf\u00E9", "caf\xE9"},  // fits a byte per unit
        {u"\u03A9 = 1\u20AC",
         "\xFE\xFF\x03\xA9\x00 \x00=\x00 \x00"
         "1\x20\xAC"s},
    };
    // Text whose units all fit in a byte is stored one byte per unit. A single larger unit, such
    // as U+03A9, turns the whole text into FE FF followed by two bytes per unit, high byte first.
    for (const auto& c : cases) EXPECT_EQ(StructTextFromU16(c.text), c.bytes);
}

// Through the exports: a document with a structure tree and an open page.
struct TreeAndPage : testsupport::PdfHandle {
    TreeAndPage() {
        // The tree is created before the page and supplies the root, so the first tag a test opens
        // is element 1.
        pdfCreateStructureTree(h);
        pdfAppend(h);
    }
    const StructElem& Elem(size_t i) const {
        return testsupport::DocOf(h).Part<Structure>().tables.elems.at(i);
    }
};

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

TEST(StructureExports, TextsOfTheElement) {
    TreeAndPage pdf;
    // 10.5 has an exact float value, so the comparison with the stored doubles below can be exact.
    const float box[4] = {10.5f, 20, 30, 40};
    // Opening a tag reports success as -1, whereas the two setters below return 1.
    ASSERT_EQ(pdfOpenTagBBoxW(pdf.h, 9, "de", U16(u"Gr\u00FC\u00DFe \u03A9"), U16(u"exp"), box), -1);
    ASSERT_EQ(pdfSetStructElemTitleW(pdf.h, U16(u"\u20AC")), 1);
    ASSERT_EQ(pdfSetStructElemIDW(pdf.h, U16(u"\u0141d")), 1);
    const zorva::StructElem& figure = pdf.Elem(1);
    EXPECT_EQ(figure.tag, "Figure");
    EXPECT_EQ(figure.lang, "de");
    // The omega forces two bytes for every character. The letter e is written as \x65 because a
    // plain e after \x00 would be read as another hex digit.
    EXPECT_EQ(figure.alt, "\xFE\xFF\x00G\x00r\x00\xFC\x00\xDF\x00\x65\x00 \x03\xA9"s);
    EXPECT_EQ(figure.expansion, "exp");
    EXPECT_EQ(figure.title, "\xFE\xFF\x20\xAC");
    // U+0141 has the low byte 41, which is the letter A.
    EXPECT_EQ(figure.id, "Ad");  // identifiers keep the low byte of each unit
    EXPECT_TRUE(figure.hasBBox);
    EXPECT_EQ(figure.bbox, (std::array<double, 4>{10.5, 20, 30, 40}));

    ASSERT_EQ(pdfOpenTagA(pdf.h, kP, "en", "alt", "exp"), -1);
    EXPECT_EQ(pdf.Elem(2).alt, "alt");
    EXPECT_EQ(pdf.Elem(2).lang, "en");
    EXPECT_EQ(pdf.Elem(2).expansion, "exp");
    // The figure was not closed, so the new tag is nested in it.
    EXPECT_EQ(pdf.Elem(2).parent, 1);
    EXPECT_FALSE(pdf.Elem(2).hasBBox);
}

}  // namespace
}  // namespace zorva
