// A tagged three-page document built through the exports, judged by qpdf,
// poppler and mupdf, with an independent walk of its parent tree.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/structure.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;

// Structure type codes for the tag calls; the trees pdfinfo prints further down show what each
// becomes, for example 29 as Sect and 13 as H1. The tests share one path: create the document and
// its structure tree, open and close tags around page content, save, then hand the finished file
// to outside tools and compare their output with literal text. A changed code therefore shows up
// as a changed reader tree, not as a failed call.
constexpr int kSect = 29, kDiv = 7, kH1 = 13, kP = 25, kFigure = 9;

// The font has to be chosen on every page before text is written, so both steps sit together here.
// A failed ASSERT returns from this helper only; the calling builder carries on and the test is
// still marked as failed.
void Text(void* pdf, double y, const char* text) {
    ASSERT_GE(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 1);
    ASSERT_EQ(pdfWriteTextA(pdf, text, 72, y), -1);
}

// Pages 1 and 3 tagged, page 2 not: nested elements, a Div opened without
// marked content, identifiers B, A, AB, a role map and a class map.
void BuildTagged(void* pdf, const std::string& path) {
    // Most exports used here report success as -1, while the role map and identifier calls report
    // 1, so the expected values are not interchangeable.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCreateStructureTree(pdf), -1);
    ASSERT_EQ(pdfAddRoleMapA(pdf, "Chapter", "Sect"), 1);
    ASSERT_EQ(pdfAddClassMapEntry(pdf, "Centered", "Layout", "TextAlign", "Center"), -1);

    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfOpenTagA(pdf, kH1, "en", nullptr, nullptr), -1);
    Text(pdf, 760, "Title One");
    ASSERT_EQ(pdfCloseTag(pdf), -1);
    ASSERT_EQ(pdfOpenTagA(pdf, kSect, nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(pdfOpenTagA(pdf, kP, nullptr, nullptr, nullptr), -1);
    Text(pdf, 700, "First paragraph");
    // The identifier goes to the innermost open element, so it must be set before the close. One
    // line later it would land on the Sect instead of the P.
    ASSERT_EQ(pdfSetStructElemIDA(pdf, "B"), 1);
    ASSERT_EQ(pdfCloseTag(pdf), -1);
    ASSERT_EQ(pdfCloseTag(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    ASSERT_EQ(pdfAppend(pdf), -1);
    // Page 2 gets drawing operators and no tag at all. It must end up without a StructParents key,
    // which the walk shows as the dash in "0 - 1".
    const std::string plain = "0 0 1 rg\n100 100 50 50 re\nf\n";
    ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    ASSERT_EQ(pdfAppend(pdf), -1);
    // Opened through the Structure part, unlike the Sect on page 1, so that the Div has no marked
    // content of its own. The difference is visible in the struct-text output: the Sect lists its
    // paragraph's text a second time, the Div does not.
    ASSERT_TRUE(DocOf(pdf).Part<zorva::Structure>().OpenStructTagEx(kDiv, "", "", "", "", true));
    ASSERT_EQ(pdfOpenTagA(pdf, kP, nullptr, nullptr, nullptr), -1);
    Text(pdf, 760, "Last words");
    ASSERT_EQ(pdfSetStructElemIDA(pdf, "A"), 1);
    ASSERT_EQ(pdfCloseTag(pdf), -1);
    // Left, bottom, right and top of the square drawn next: 100 500 100 100 re spans x from 100 to
    // 100 + 100 = 200 and y from 500 to 500 + 100 = 600.
    const float box[4] = {100, 500, 200, 600};
    ASSERT_EQ(pdfOpenTagBBoxA(pdf, kFigure, nullptr, "A red square", nullptr, box), -1);
    // Raw operators go into the current page content between the Figure's open and close, so the
    // square belongs to the Figure. They paint no text, hence the empty string that poppler prints
    // for it.
    DocOf(pdf).EnsureCurrentContent()->WriteRaw("1 0 0 rg\n100 500 100 100 re\nf");
    ASSERT_EQ(pdfSetStructElemIDA(pdf, "AB"), 1);
    ASSERT_EQ(pdfCloseTag(pdf), -1);
    ASSERT_EQ(pdfCloseTag(pdf), -1);  // the Div
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // One close more than there are opens: six elements were opened and this is the seventh close.
    // The structure tree starts with its root already open, and the root may span pages, so it is
    // closed after the last page has ended.
    ASSERT_EQ(pdfCloseTag(pdf), -1);  // the root
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
}

std::string Script(const char* name) { return std::string(ZORVA_SOURCE_DIR) + "/tests/serializer/" + name; }

// The exit status is dropped; if mutool fails, its output will not match what the caller compares
// it with.
std::string Show(const std::string& path, const std::string& what) {
    return testsupport::RunTool({"mutool", "show", path, what}).output;
}

// A plain value reached by a mutool path (1-based indexes, references
// followed), without its line end.
std::string Value(const std::string& path, const std::string& what) {
    std::string out = Show(path, what);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(TaggedDocument, ReadersSeeTheTreeAsBuilt) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("tagged.pdf");
    void* pdf = pdfNewPDF();
    BuildTagged(pdf, path);
    // The document is released before any reader runs, so the checks below depend on the file
    // alone.
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const auto tree = testsupport::RunTool({"pdfinfo", "-struct", path});
    ASSERT_EQ(tree.status, 0) << tree.output;
    // Indentation gives the nesting and the angle brackets the identifiers. Elements from pages 1
    // and 3 stand side by side under the one root; the untagged page leaves no trace.
    EXPECT_EQ(tree.output,
              "Document\n"
              "  H1 (block)\n"
              "  Sect\n"
              "    P <B> (block)\n"
              "  Div\n"
              "    P <A> (block)\n"
              "    Figure <AB>:\n"
              "       /BBox [100 500 200 600]\n");

    const auto text = testsupport::RunTool({"pdfinfo", "-struct-text", path});
    ASSERT_EQ(text.status, 0) << text.output;
    // The Sect shows "First paragraph" itself and again in its P because its own marked content
    // encloses the paragraph's.
    EXPECT_EQ(text.output,
              "Document\n"
              "  H1 (block)\n"
              "    \"Title One\"\n"
              "  Sect\n"
              "    \"First paragraph\"\n"
              "    P <B> (block)\n"
              "      \"First paragraph\"\n"
              "  Div\n"
              "    P <A> (block)\n"
              "      \"Last words\"\n"
              "    Figure <AB>:\n"
              "       /BBox [100 500 200 600]\n"
              "      \"\"\n");

    // Only fragments are searched for, so the order of the keys does not matter. ParentTreeNextKey
    // is 2 because two pages are tagged and use keys 0 and 1.
    const std::string root = Show(path, "trailer/Root/StructTreeRoot");
    for (const char* entry :
         {"/Type /StructTreeRoot", "/K [", "/ParentTree", "/ParentTreeNextKey 2", "/RoleMap",
          "/Chapter /Sect", "/ClassMap", "/Centered", "/O /Layout", "/TextAlign /Center", "/IDTree"})
        EXPECT_NE(root.find(entry), std::string::npos) << entry << " missing in\n" << root;
    // The identifiers were set as B, A, AB but a name tree must be sorted, so A, AB, B is
    // expected. The closing parenthesis keeps "(A)" from matching inside "(AB)". Since npos is the
    // largest size_t, a < ab < b already rules it out for the first two; only b needs its own
    // check.
    const size_t a = root.find("(A)"), ab = root.find("(AB)"), b = root.find("(B)");
    EXPECT_TRUE(a < ab && ab < b && b != std::string::npos) << root;

    const auto walk = testsupport::RunTool({"python3", Script("struct_walk.py"), path});
    EXPECT_EQ(walk.output, "walk ok; StructParents 0 - 1\n");
}

// Element tables a host cannot produce through the exports, shaped to show
// what the writer does with damaged or odd records.
class StructureWriter : public testing::Test {
protected:
    // Leaves page 1 open and creates no structure tree. Tests that want one call
    // pdfCreateStructureTree themselves, because the last test of this fixture needs a document
    // without it.
    void SetUp() override {
        pdf_ = pdfNewPDF();
        pdfCreateNewPDFA(pdf_, path_.c_str());
        pdfAppend(pdf_);
    }
    void TearDown() override { pdfDeletePDF(pdf_); }

    // An element on page 1 with that MCID, its marked content written.
    void Marked(int32_t mcid, const char* id = "") {
        zorva::StructElem e;
        e.tag = "P";
        // Page indexes in the records count from zero, and parent is an index into the same table,
        // where entry 0 is the root that pdfCreateStructureTree puts there. Call this only after
        // the tree exists.
        e.page = 0;
        e.mcid = mcid;
        e.parent = 0;
        e.id = id;
        Elems().push_back(e);
        DocOf(pdf_).EnsureCurrentContent()->WriteRaw("/P <</MCID " + std::to_string(mcid) + ">> BDC\nEMC");
    }
    // Hands out the live table, so a test can still alter a record between Marked and Save. Fetch
    // the element again after each Marked call, as push_back may move the records.
    std::vector<zorva::StructElem>& Elems() { return DocOf(pdf_).Part<zorva::Structure>().tables.elems; }
    // The page is ended before the file is closed, and the file is complete when this returns.
    // Tests read it while the document handle still exists; TearDown frees that later.
    void Save() {
        pdfEndPage(pdf_);
        EXPECT_EQ(pdfCloseFile(pdf_), -1);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path_, &report)) << report;
    }

    // Must stay declared before path_, whose initializer calls it: members are initialized in
    // declaration order.
    testsupport::TempDir dir_;
    std::string path_ = dir_.Path("writer.pdf");
    void* pdf_ = nullptr;
};

// Records are added as MCID 2, then 0, so the result cannot come from table order. A page's parent
// array is indexed by MCID, so the unused 1 has to be filled with null; otherwise "two" would
// slide into its place.
TEST_F(StructureWriter, GapInMarkedContentIdsKeepsPositions) {
    ASSERT_EQ(pdfCreateStructureTree(pdf_), -1);
    Marked(2, "two");
    Marked(0, "zero");
    Save();
    // Nums alternates keys and values, so with 1-based steps entry 2 is the array for key 0.
    // Inside it MCID n sits at n + 1: MCID 0 at 1, the gap at 2, MCID 2 at 3.
    const std::string page = "trailer/Root/StructTreeRoot/ParentTree/Nums/2/";
    EXPECT_EQ(Value(path_, page + "1/ID"), "(zero)");
    EXPECT_EQ(Value(path_, page + "2"), "null");
    EXPECT_EQ(Value(path_, page + "3/ID"), "(two)");
    const auto walk = testsupport::RunTool({"python3", Script("struct_walk.py"), path_});
    EXPECT_EQ(walk.output, "walk ok; StructParents 0\n");
}

TEST_F(StructureWriter, EachIdentifierNamesOneElement) {
    ASSERT_EQ(pdfCreateStructureTree(pdf_), -1);
    for (const char* id : {"B", "A", "AB", "A"}) {
        // The root occupies one slot, so size() - 1 yields MCIDs 0 to 3. After the push the same
        // expression gives titles "element 1" to "element 4", which tell the two elements named A
        // apart.
        Marked(static_cast<int32_t>(Elems().size() - 1), id);
        Elems().back().title = "element " + std::to_string(Elems().size() - 1);
    }
    Save();
    const std::string names = "trailer/Root/StructTreeRoot/IDTree/Names/";
    // Odd positions hold the names, even ones the elements. The first A, element 2, keeps the name
    // and element 4 gets no entry; position 7 being null shows that the array stops after three
    // pairs.
    const char* expected[][2] = {{"1", "(A)"}, {"2/T", "(element 2)"}, {"3", "(AB)"}, {"4/T", "(element 3)"},
                                 {"5", "(B)"}, {"6/T", "(element 1)"}, {"7", "null"}};
    for (const auto& e : expected) EXPECT_EQ(Value(path_, names + e[0]), e[1]) << e[0];
}

TEST_F(StructureWriter, ParentOutsideTheTableMeansTheRoot) {
    ASSERT_EQ(pdfCreateStructureTree(pdf_), -1);
    Marked(0, "orphan");
    // The table has only two entries here, so index 99 points at nothing. The element is still
    // written, and its P leads to the StructTreeRoot dictionary itself.
    Elems().back().parent = 99;
    Save();
    EXPECT_EQ(Value(path_, "trailer/Root/StructTreeRoot/K/2/ID"), "(orphan)");
    EXPECT_EQ(Value(path_, "trailer/Root/StructTreeRoot/K/2/P/Type"), "/StructTreeRoot");
}

TEST_F(StructureWriter, UntaggedDocumentHasNoStructure) {
    Save();
    const std::string catalog = Show(path_, "trailer/Root");
    EXPECT_EQ(catalog.find("/StructTreeRoot"), std::string::npos) << catalog;
    EXPECT_EQ(catalog.find("/MarkInfo"), std::string::npos) << catalog;
    EXPECT_EQ(Show(path_, "pages/1").find("/StructParents"), std::string::npos);
}

namespace {

// Pages "one", "two" and "three", each with a P element around its text,
// under the root; pages are left closed.
void BuildThreeTaggedPages(void* pdf, const std::string& path) {
    // The root is left open as well, so a caller must close it after its page edits and before the
    // save.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCreateStructureTree(pdf), -1);
    for (const char* word : {"one", "two", "three"}) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfOpenTagA(pdf, kP, nullptr, nullptr, nullptr), -1);
        Text(pdf, 700, word);
        ASSERT_EQ(pdfCloseTag(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// The page text the structure tree shows per element, as poppler reads it.
std::string StructText(const std::string& path) {
    const auto text = testsupport::RunTool({"pdfinfo", "-struct-text", path});
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
    EXPECT_EQ(text.status, 0) << text.output;
    return text.output;
}

std::string PageText(const std::string& path, int page) {
    const std::string n = std::to_string(page);
    // Page numbers start at 1; giving the same number as first and last limits the output to that
    // page. pdftotext ends a page with a form feed, which the loop below strips together with line
    // ends.
    auto text = testsupport::RunTool({"pdftotext", "-f", n, "-l", n, path, "-"}).output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
    return text;
}

}  // namespace

// Elements enclose content on their page, so deleting, moving, exchanging
// or copying pages must carry them along: each element still names the
// page that holds its text, and every MCID of every page has its element.
TEST(TaggedDocument, ElementsFollowTheirPages) {
    struct Case {
        const char* name;
        // Performs the page edit and tells whether the export returned the value expected for it,
        // such as 2 for the pages left after one of three is deleted.
        std::function<bool(void*)> edit;
        std::vector<std::string> pageTexts;  // pdftotext of each page, in order
        std::string elementTexts;            // the P elements' text, in tree order
        std::string walk;
    };
    const auto p = [](const char* word) { return std::string("  P (block)\n    \"") + word + "\"\n"; };
    // Tree order is creation order and does not follow the pages: after the move the pages read
    // three, one, two while the elements still read one, two, three. A deleted page leaves its P
    // behind without text, and a copied page's P is added at the end. StructParents keys come out
    // in page order after each edit.
    const Case cases[] = {
        {"first page deleted",
         [](void* h) { return pdfDeletePage(h, 1) == 2; },
         {"two", "three"},
         "  P (block)\n" + p("two") + p("three"),
         "walk ok; StructParents 0 1\n"},
        {"last page moved to the front",
         [](void* h) { return pdfMovePage(h, 3, 1) == -1; },
         {"three", "one", "two"},
         p("one") + p("two") + p("three"),
         "walk ok; StructParents 0 1 2\n"},
        {"first and last exchanged",
         [](void* h) { return pdfExchangePages(h, 1, 3) == -1; },
         {"three", "two", "one"},
         p("one") + p("two") + p("three"),
         "walk ok; StructParents 0 1 2\n"},
        {"first page copied in front",
         [](void* h) { return pdfClonePages(h, 1, 1, 0) == 1; },
         {"one", "one", "two", "three"},
         p("one") + p("two") + p("three") + p("one"),
         "walk ok; StructParents 0 1 2 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.Path("pages.pdf");
        void* pdf = pdfNewPDF();
        BuildThreeTaggedPages(pdf, path);
        // The edit runs with all pages ended but the root element still open, and before anything
        // is saved.
        EXPECT_TRUE(c.edit(pdf));
        ASSERT_EQ(pdfCloseTag(pdf), -1);  // the root
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        for (size_t i = 0; i < c.pageTexts.size(); ++i)
            EXPECT_EQ(PageText(path, static_cast<int>(i + 1)), c.pageTexts[i]) << "page " << i + 1;
        EXPECT_EQ(StructText(path), "Document\n" + c.elementTexts);
        EXPECT_EQ(testsupport::RunTool({"python3", Script("struct_walk.py"), path}).output, c.walk);
    }
}

// An element the host never closed still gets its EMC on the page where its
// marked content began, whether the save comes with that page open, after
// it was ended, or after the host went on to another page.
TEST(TaggedDocument, ElementsLeftOpenAreClosedInTheFile) {
    struct Case {
        const char* name;
        // Runs while the Sect and the P of page 1 are both open, and decides in which state the
        // save finds the document.
        std::function<void(void*)> after;
        std::string walk;
    };
    const Case cases[] = {
        {"page still open", [](void*) {}, "walk ok; StructParents 0\n"},
        {"page ended", [](void* h) { pdfEndPage(h); }, "walk ok; StructParents 0\n"},
        {"next page drawn",
         [](void* h) {
             pdfEndPage(h);
             pdfAppend(h);
             // This P is opened while the two elements from page 1 are still open, so at the save
             // open elements have their content on different pages. The second tagged page
             // accounts for key 1 in the walk.
             ASSERT_EQ(pdfOpenTagA(h, kP, nullptr, nullptr, nullptr), -1);
             Text(h, 700, "second");
         },
         "walk ok; StructParents 0 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.Path("open.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        ASSERT_EQ(pdfCreateStructureTree(pdf), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfOpenTagA(pdf, kSect, nullptr, nullptr, nullptr), -1);
        ASSERT_EQ(pdfOpenTagA(pdf, kP, nullptr, nullptr, nullptr), -1);
        Text(pdf, 700, "first");
        c.after(pdf);
        // No tag is closed anywhere in this test, not even the root; closing the file must succeed
        // all the same.
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        EXPECT_EQ(testsupport::RunTool({"python3", Script("struct_walk.py"), path}).output, c.walk);
    }
}
