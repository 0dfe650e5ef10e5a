// Destinations of the import file turned into its page numbers: named
// destinations through the name tree and the catalog's /Dests, explicit
// destinations by page reference or index, and the links of its pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/import_state.h"
#include "import/nav_test_files.h"
#include "support/import_access.h"

namespace {

using namespace zorva;

using navtest::NavFile;

struct DestCase {
    const char* dest;  // the destination as written in the file
    int32_t page;      // 1-based page of the import file, 0 for none
};

// Five pages (objects 3 to 7). The name tree's leaves all carry /Limits;
// object 13 is the integer 4, not a page.
const std::vector<std::string> kLimitsTree = {
    "<< /Kids [10 0 R 11 0 R] >>",                                                            // 8
    "<< /inDests [5 0 R /Fit] /echo [6 0 R /Fit] /Aardvark [7 0 R /Fit] >>",                  // 9
    "<< /Limits [(a) (f)] /Names [(alpha) [4 0 R /Fit] (dictval) 12 0 R (fox) [2 /Fit]] >>",  // 10
    "<< /Limits [(m) (z)] /Names [(mike) [7 0 R /XYZ 0 792 0] (zulu) [3 0 R /Fit]] >>",       // 11
    "<< /D [6 0 R /Fit] >>",                                                                  // 12
    "4",                                                                                      // 13
};
const char* const kTreeCatalog = "/Names << /Dests 8 0 R >> /Dests 9 0 R";

const std::vector<DestCase> kLimitsCases = {
    {"[5 0 R /XYZ 0 792 0]", 3},  // a reference to the third page
    {"[2 /Fit]", 3},              // integers are 0-based page indices
    {"[4 /Fit]", 5},
    {"[5 /Fit]", 0},
    {"[2.0 /Fit]", 3},
    {"[2.5 /Fit]", 0},
    {"[-1 /Fit]", 0},
    {"[-1.0 /Fit]", 0},
    {"[13 0 R /Fit]", 5},  // a reference to the integer 4
    {"[99 0 R /Fit]", 0},  // no such object
    {"[]", 0},
    {"<< /D [6 0 R /Fit] >>", 4},
    {"<< /S /GoTo >>", 0},
    {"(alpha)", 2},
    {"/mike", 5},
    {"(dictval)", 4},  // the tree's value is {/D [...]}
    {"(fox)", 3},      // the tree's value is an index
    {"(zulu)", 1},
    {"(inDests)", 3},   // between the leaves' ranges: the /Dests dictionary
    {"(Aardvark)", 5},  // below every range: the /Dests dictionary
    {"(echo)", 0},      // inside a leaf's range but not in it: /Dests is not asked
    {"(nothing)", 0},
};

// Five pages; the first kid of the name tree has no /Limits, so a lookup
// that meets it reads everything, and /Dests wins for a name in both.
const std::vector<std::string> kUnlimitedTree = {
    "<< /Kids [10 0 R 11 0 R] >>",                                                   // 8
    "<< /both [3 0 R /Fit] /onlyDests [4 0 R /Fit] >>",                              // 9
    "<< /Names [(both) [7 0 R /Fit] (first) [5 0 R /Fit] 5 [4 0 R /Fit] (odd)] >>",  // 10
    "<< /Limits [(a) (z)] /Names [(later) [6 0 R /Fit] (first) [3 0 R /Fit]] >>",    // 11
};

const std::vector<DestCase> kUnlimitedCases = {
    {"(later)", 4}, {"(both)", 1}, {"(first)", 3}, {"(onlyDests)", 2}, {"(missing)", 0}, {"(odd)", 0},
};

// Two pages only.
const std::vector<DestCase> kTwoPageCases = {
    {"[2 /Fit]", 0},
    {"[1 /Fit]", 2},
    {"[1.0 /Fit]", 2},
    {"[4 0 R /Fit]", 2},
};

class Destinations : public testsupport::ImportDocTest {
protected:
    // Opens a file of n pages with tree (objects from 3 + n) and one object
    // per case after it, and resolves each case by reference to its object.
    void ExpectPages(int n, const std::string& catalogEntries, const std::vector<std::string>& tree,
                     const std::vector<DestCase>& cases) {
        std::vector<std::string> more = tree;
        for (const DestCase& c : cases) more.push_back(c.dest);
        Open(NavFile(n, catalogEntries, more));
        const uint32_t first = static_cast<uint32_t>(3 + n + tree.size());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(State().ImpResolveDestPage(PdfRef(first + static_cast<uint32_t>(i), 0)), cases[i].page)
                << cases[i].dest;
        State().CloseImportInternal();
    }
    NamedDestCache& Names() { return State().ctx.namedDests; }
};

TEST_F(Destinations, EveryFormGivesThePageOfTheImportFile) {
    ExpectPages(5, kTreeCatalog, kLimitsTree, kLimitsCases);
    ExpectPages(5, kTreeCatalog, kUnlimitedTree, kUnlimitedCases);
    ExpectPages(2, "", {}, kTwoPageCases);
}

TEST_F(Destinations, NamedValuesComeOutAsTheDestinationArray) {
    Open(NavFile(5, kTreeCatalog, kLimitsTree));
    const IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(State().ResolveSourceNamedDestH("dictval"));
    ASSERT_TRUE(array);
    EXPECT_EQ(PdfGetName(array->Items(1)), "Fit");
    EXPECT_FALSE(State().ResolveSourceNamedDestH("echo"));
}

TEST_F(Destinations, GuidedDescentReadsOnlyTheLeafItReaches) {
    Open(NavFile(5, kTreeCatalog, kLimitsTree));
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("alpha")), 2);
    EXPECT_EQ(Names().map.size(), 3u) << "one leaf of three names";
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("fox")), 3);
    EXPECT_EQ(Names().map.size(), 3u) << "answered from the same leaf";
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("mike")), 5);
    EXPECT_EQ(Names().map.size(), 5u) << "the other leaf";
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("inDests")), 3);
    EXPECT_EQ(Names().map.size(), 6u) << "one entry of /Dests";
    EXPECT_FALSE(Names().complete);
}

TEST_F(Destinations, AKidWithoutLimitsReadsTheWholeTreeOnce) {
    Open(NavFile(5, kTreeCatalog, kUnlimitedTree));
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("later")), 4);
    EXPECT_TRUE(Names().complete);
    // both, onlyDests, first, the empty text of the integer key, later; the
    // unpaired (odd) adds nothing.
    EXPECT_EQ(Names().map.size(), 5u);
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("missing")), 0);
    EXPECT_EQ(Names().map.size(), 5u);
}

TEST_F(Destinations, CachesBelongToTheImportFileTheyWereBuiltFor) {
    Open(NavFile(5, kTreeCatalog, kLimitsTree));
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("alpha")), 2);
    EXPECT_EQ(State().ImpResolveDestPage(PdfRef(5, 0)), 0) << "a page itself is not a destination";
    State().CloseImportInternal();
    // Another file with other page objects and another name tree.
    Open(NavFile(3, "/Dests << /alpha [3 0 R /Fit] >>", {}));
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("alpha")), 1);
    EXPECT_EQ(State().ImpDestPageOfFirst(PdfRef(5, 0)), 3);
    EXPECT_EQ(State().ImpDestPageOfFirst(PdfRef(7, 0)), 0);
}

TEST_F(Destinations, NothingResolvesWithoutAnImportFile) {
    EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr("alpha")), 0);
    EXPECT_EQ(State().ImpDestPageOfFirst(PdfInt(0)), 0);
    EXPECT_FALSE(State().ResolveSourceNamedDestH("alpha"));
    EXPECT_EQ(State().GetImportPageLinkCount(0), 0);
}

// Hostile name trees: each ends, and the names reachable are found.
TEST_F(Destinations, LoopingAndDeepNameTreesEnd) {
    struct TreeCase {
        const char* what;
        std::vector<std::string> tree;  // objects from 8 (5 pages)
        const char* name;
        int32_t page;
    };
    // A 60-level chain of kids ending in a leaf, once with /Limits on every
    // node (guided descent) and once without (the whole tree is read).
    const auto chain = [](int levels, bool limits) {
        std::vector<std::string> nodes;
        for (int i = 0; i < levels - 1; ++i)
            nodes.push_back(std::string("<< ") + (limits && i ? "/Limits [(a) (z)] " : "") + "/Kids [" +
                            std::to_string(9 + i) + " 0 R] >>");
        nodes.push_back(std::string("<< ") + (limits ? "/Limits [(a) (z)] " : "") +
                        "/Names [(deep) [7 0 R /Fit]] >>");
        return nodes;
    };
    const std::vector<TreeCase> cases = {
        // The first kid reaches itself twice on every level; the leaf after
        // it is read only when the walk takes each node once.
        {"kids looping back",
         {"<< /Kids [9 0 R 10 0 R] >>", "<< /Kids [9 0 R 9 0 R] >>", "<< /Names [(late) [6 0 R /Fit]] >>"},
         "late",
         4},
        {"a kid that is the root",
         {"<< /Kids [8 0 R 9 0 R] >>", "<< /Names [(own) [5 0 R /Fit]] >>"},
         "own",
         3},
        {"60 levels with limits", chain(60, true), "deep", 5},
        {"60 levels without limits", chain(60, false), "deep", 5},
        {"70 levels with limits: below the descent's reach", chain(70, true), "deep", 0},
        {"70 levels without limits: below the walk's reach", chain(70, false), "deep", 0},
    };
    for (const TreeCase& c : cases) {
        Open(NavFile(5, "/Names << /Dests 8 0 R >>", c.tree));
        EXPECT_EQ(State().ImpResolveDestPage(PdfLitStr(c.name)), c.page) << c.what;
        State().CloseImportInternal();
    }
}

// Page 1: a link with a reversed rectangle, a text note, a link with a URI
// action, a link whose GoTo action names a destination, a link whose
// /Rect is short. Page 2: annotations that are no array.
TEST_F(Destinations, LinksOfAnImportPage) {
    Open(NavFile(3, "/Dests << /there [5 0 R /Fit] >>",
                 {"[7 0 R 8 0 R 9 0 R 10 0 R 11 0 R]",                                               // 6
                  "<< /Type /Annot /Subtype /Link /Rect [300 700 100 650] /Dest [4 0 R /Fit] >>",    // 7
                  "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>",                             // 8
                  "<< /Subtype /Link /Rect [1 2 3 4] /A << /S /URI /URI (http://localhost/) >> >>",  // 9
                  "<< /Subtype /Link /Rect [10 20 5 25] /A << /S /GoTo /D (there) >> >>",            // 10
                  "<< /Subtype /Link /Rect [1 2 3] /Dest [0 /Fit] >>"},                              // 11
                 {"/Annots 6 0 R", "/Annots 7 0 R"}));
    EXPECT_EQ(State().GetImportPageLinkCount(0), 4);
    EXPECT_EQ(State().GetImportPageLinkCount(1), 0);
    EXPECT_EQ(State().GetImportPageLinkCount(3), 0);
    EXPECT_EQ(State().GetImportPageLinkCount(-1), 0);

    struct LinkCase {
        int32_t page, link;
        bool found;
        double x1, y1, x2, y2;
        int32_t dest;
    };
    const std::vector<LinkCase> cases = {
        {0, 0, true, 100, 650, 300, 700, 2}, {0, 1, true, 1, 2, 3, 4, 0},  {0, 2, true, 5, 20, 10, 25, 3},
        {0, 3, true, 0, 0, 0, 0, 1},         {0, 4, false, 0, 0, 0, 0, 0}, {0, -1, false, 0, 0, 0, 0, 0},
        {1, 0, false, 0, 0, 0, 0, 0},        {3, 0, false, 0, 0, 0, 0, 0},
    };
    for (const LinkCase& c : cases) {
        double x1 = -7, y1 = -7, x2 = -7, y2 = -7;
        int32_t dest = -7;
        EXPECT_EQ(State().GetImportPageLink(c.page, c.link, x1, y1, x2, y2, dest), c.found)
            << c.page << "/" << c.link;
        EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({c.x1, c.y1, c.x2, c.y2}))
            << c.page << "/" << c.link;
        EXPECT_EQ(dest, c.dest) << c.page << "/" << c.link;
    }
}

}  // namespace
