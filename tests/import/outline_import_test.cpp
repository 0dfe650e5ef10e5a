// The outline of an import file taken over as document bookmarks: the tree
// shape, titles, destinations through the pages' landings, once per import
// file, eager and lazy, and damaged outlines that loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/navigation.h"
#include "foundation/pdf_object.h"
#include "import/import_state.h"
#include "import/nav_test_files.h"
#include "support/import_access.h"
#include "zorva.h"

namespace {

using namespace zorva;
using navtest::NavFile;

constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);  // the default first word with the sign bit
constexpr int kLazy = 0x40000000;

// An import file of three pages (objects 3 to 5) whose outline root is
// object 6; items are objects 7 on.
std::string OutlineFile(const std::vector<std::string>& items, const std::string& root = "/First 7 0 R") {
    std::vector<std::string> more = {"<< /Type /Outlines " + root + " >>"};
    more.insert(more.end(), items.begin(), items.end());
    return NavFile(3, "/Outlines 6 0 R /Dests << /named [4 0 R /Fit] >>", more);
}

// One entry of the document's outline: its title, the position of its
// parent in the table (-1 at the top) and its destination page.
struct Entry {
    std::u16string title;
    int parentAt;
    uint32_t page;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    os << "'";
    for (char16_t c : e.title) os << (c < 128 ? static_cast<char>(c) : '?');
    return os << "' under " << e.parentAt << " page " << e.page;
}

class OutlineImport : public testsupport::ImportDocTest {
protected:
    std::vector<Bookmark>& Items() { return Doc().Part<Navigation>().tables.outlines.items; }
    std::vector<Entry> Entries() {
        std::vector<Entry> out;
        for (const Bookmark& b : Items())
            out.push_back({b.title, Doc().Part<Navigation>().BookmarkIndex(b.parent), b.destPage});
        return out;
    }
    void Flags(int second) {
        Doc().settings.importFlags = kPageMode;
        Doc().settings.importFlags2 = second;
    }
    void AuthoredPages(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(pdfAppend(pdf), -1);
            ASSERT_EQ(pdfEndPage(pdf), -1);
        }
    }
    void ImportAllPages() {
        for (uint32_t p = 1; p <= 3; ++p) ASSERT_NE(State().ImportPageH(p), 0u);
    }
};

TEST_F(OutlineImport, TreeShapeTitlesAndDestinations) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
        std::vector<Entry> expected;
    };
    const std::vector<Case> cases = {
        {"nested, with every way of naming a page",
         {"<< /Title (A) /Dest [5 0 R /Fit] /First 8 0 R /Next 10 0 R /Count -5 >>",
          "<< /Title (A.1) /A << /S /GoTo /D [1 /Fit] >> /Next 9 0 R >>",
          "<< /Title (A.2) /A << /S /URI /URI (http://localhost/) >> >>",
          "<< /Title <FEFF00C400DF> /Dest (named) >>"},
         {{u"A", -1, 3}, {u"A.1", 0, 2}, {u"A.2", 0, 0}, {u"\u00C4\u00DF", -1, 2}}},
        {"titles: bytes without a mark stay units, a missing title is empty",
         {"<< /Title (\\200\\351) /Next 8 0 R >>", "<< /Dest [3 0 R /Fit] >>"},
         {{u"\u0080\u00E9", -1, 0}, {u"", -1, 1}}},
        {"a /Next chain looping back ends at the item seen before",
         {"<< /Title (A) /Next 8 0 R /Dest [3 0 R /Fit] >>", "<< /Title (B) /Next 7 0 R >>"},
         {{u"A", -1, 1}, {u"B", -1, 0}}},
        {"a /Next pointing at its own item", {"<< /Title (A) /Next 7 0 R >>"}, {{u"A", -1, 0}}},
        {"a /First chain leading back to an ancestor and to itself",
         {"<< /Title (A) /First 8 0 R /Next 9 0 R >>", "<< /Title (A.1) /First 7 0 R /Next 8 0 R >>",
          "<< /Title (B) /First 9 0 R >>"},
         {{u"A", -1, 0}, {u"A.1", 0, 0}, {u"B", -1, 0}}},
    };
    for (const Case& c : cases) {
        Flags(0);
        Open(OutlineFile(c.items));
        ImportAllPages();
        EXPECT_EQ(State().ImportBookmarks(), static_cast<int32_t>(c.expected.size())) << c.what;
        EXPECT_EQ(Entries(), c.expected) << c.what;
        for (const Bookmark& b : Items()) EXPECT_TRUE(b.open) << c.what << ": every entry is made open";
        State().CloseImportInternal();
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    }
}

TEST_F(OutlineImport, NestingKeepsSixtyFiveLevels) {
    std::vector<std::string> items;
    for (int i = 0; i < 70; ++i)
        items.push_back("<< /Title (L" + std::to_string(i) + ")" +
                        (i + 1 < 70 ? " /First " + std::to_string(8 + i) + " 0 R" : std::string()) + " >>");
    Open(OutlineFile(items));
    EXPECT_EQ(State().ImportBookmarks(), 65);
    ASSERT_EQ(Items().size(), 65u);
    EXPECT_EQ(Items().back().title, u"L64");
    EXPECT_EQ(Items().back().parent, Items()[63].handle);
}

// Two pages of the document come first, then pages 3 and 2 of the import
// file in that order; page 1 of it is never imported.
TEST_F(OutlineImport, DestinationsLeadToTheDocumentPagesTheSourcePagesLandedOn) {
    const std::vector<std::string> items = {
        "<< /Title (one) /Dest [3 0 R /Fit] /Next 8 0 R >>",
        "<< /Title (two) /Dest [4 0 R /Fit] /Next 9 0 R >>",
        "<< /Title (three) /A << /S /GoTo /D [2 /Fit] >> >>",
    };
    const std::vector<Entry> expected = {{u"one", -1, 0}, {u"two", -1, 4}, {u"three", -1, 3}};
    for (int second : {0, kLazy}) {
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        AuthoredPages(2);
        Flags(second);
        Open(OutlineFile(items));
        ASSERT_EQ(State().ImportPageH(3), 3u);
        ASSERT_EQ(State().ImportPageH(2), 4u);
        EXPECT_EQ(State().ImportBookmarks(), 3);
        if (second == kLazy) {
            for (const Bookmark& b : Items()) {
                EXPECT_EQ(b.destPage, 0u) << "resolved later";
                EXPECT_TRUE(b.importedDest);
            }
            // The host asks for one; the others wait for the save, past
            // the close that keeps their file for them.
            EXPECT_EQ(State().ResolveBookmarkDestH(2), 4);
            EXPECT_FALSE(Items()[1].importedDest);
            State().CloseImportInternal();
            State().ResolveAllBookmarkDests();
        }
        EXPECT_EQ(Entries(), expected) << (second ? "lazy" : "eager");
        if (second == 0) State().CloseImportInternal();
    }
}

// A lazily imported outline whose file was closed while its pages still
// waited: the bookmark resolves against its own file, with its own
// landings, even after another file was opened.
TEST_F(OutlineImport, PendingDestinationsResolveAgainstTheirOwnFileAfterItClosed) {
    AuthoredPages(1);
    Flags(kLazy);
    Open(OutlineFile(
        {"<< /Title (to 3) /Dest [5 0 R /Fit] /Next 8 0 R >>", "<< /Title (to 1) /Dest [0 /Fit] >>"}));
    ASSERT_EQ(State().ImportPageH(3), 2u);
    ASSERT_EQ(State().ImportBookmarks(), 2);
    State().CloseImportInternal();
    ASSERT_EQ(State().retained.size(), 1u) << "the lazy page keeps its file";
    EXPECT_EQ(Items()[0].retainedImport, State().retained[0].get());

    // Another file whose page objects carry the same numbers.
    Open(NavFile(5, "", {}));
    ASSERT_EQ(State().ImportPageH(1), 3u);
    EXPECT_EQ(State().ResolveBookmarkDestH(1), 2);
    EXPECT_EQ(State().ResolveBookmarkDestH(2), 0) << "page 1 of its file was not imported";
    EXPECT_EQ(State().ResolveBookmarkDestH(3), 0);
    EXPECT_EQ(State().ResolveBookmarkDestH(0), 0);

    // A pending destination of no retained import that belongs to another
    // file than the open one finds nothing.
    const IPtr<IPdfArray> dest = PdfArray();
    dest->Add(PdfInt(0));
    Items()[0].importedDest = dest;
    Items()[0].retainedImport = nullptr;
    Items()[0].importSource = &Items();
    EXPECT_EQ(State().ResolveBookmarkDestH(1), 0);
    EXPECT_FALSE(Items()[0].importedDest);
}

TEST_F(OutlineImport, EachImportFileGivesItsOutlineOnce) {
    const std::string file = OutlineFile({"<< /Title (A) /Dest [3 0 R /Fit] >>"});
    Open(file);
    EXPECT_EQ(State().ImportBookmarks(), 1);
    EXPECT_EQ(State().ImportBookmarks(), 0);
    EXPECT_EQ(Items().size(), 1u);
    State().CloseImportInternal();
    Open(file);
    EXPECT_EQ(State().ImportBookmarks(), 1);
    EXPECT_EQ(Items().size(), 2u);
    State().CloseImportInternal();

    // No /First: nothing, and the mark holds for the file.
    Open(OutlineFile({}, "/Count 0"));
    EXPECT_EQ(State().ImportBookmarks(), 0);
    Open(NavFile(1, "", {}));
    EXPECT_EQ(State().ImportBookmarks(), 0) << "no /Outlines";
    EXPECT_EQ(Items().size(), 2u);
}

TEST_F(OutlineImport, ADocumentWithoutOutputOpenStillGetsTheEntries) {
    Open(OutlineFile({"<< /Title (A) /Next 8 0 R >>", "<< /Title (B) >>"}));
    Doc().content.open = false;
    EXPECT_EQ(State().ImportBookmarks(), 2);
    EXPECT_FALSE(Doc().content.open);
    EXPECT_EQ(Items().size(), 2u);
    Doc().content.open = true;
}

}  // namespace
