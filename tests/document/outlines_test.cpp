/*
 * Exercises the bookmark table that a document's Navigation part keeps, from handle numbering to
 * what a document reset clears. Most tests call Build, which resets a document and then adds
 * bookmarks in order, so handles equal 1-based positions until something is deleted. The tests
 * then act on entries by handle and read the outcome through Handles, through the table itself or
 * from return values. Searching is stateful: one call starts a search and later calls continue it,
 * so their order matters.
 */
#include "document/outlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/doc_settings.h"
#include "document/navigation.h"

namespace zorva {
namespace {

struct Spec {
    const char16_t* title;
    // The handle of the parent entry, not an index; 0 puts the entry at the top level. Since
    // handles start at 1 in a fresh document, the n-th spec can be named as parent n.
    int32_t parent;
};

// A new open document holding one entry per spec, in order.
void Build(TRuzuvAduDoc& doc, const std::vector<Spec>& specs) {
    // The reset has to come first: on a document that was never opened AddBookmark returns 0 and
    // hands out no handle.
    doc.ResetNewDocument("");
    for (const Spec& s : specs) doc.Part<Navigation>().AddBookmark(s.title, s.parent, 1, false);
}

// Reads the handles in table order, so a comparison with its result checks the order of the
// entries as well as which ones survive.
std::vector<int32_t> Handles(const TRuzuvAduDoc& doc) {
    std::vector<int32_t> out;
    for (const Bookmark& b : doc.Part<Navigation>().tables.outlines.items) out.push_back(b.handle);
    return out;
}

TEST(Outlines, HandlesFollowPositionsAndNeverRepeatAfterDeletion) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    EXPECT_EQ(nav.AddBookmark(u"closed document", 0, 1, false), 0);
    Build(doc, {{u"a", 0}, {u"b", 0}, {u"c", -5}});
    EXPECT_EQ(Handles(doc), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(nav.tables.outlines.items[2].parent, 0) << "negative parents are stored as 0";

    EXPECT_EQ(nav.DeleteBookmarkH(1), 1);
    EXPECT_EQ(Handles(doc), (std::vector<int32_t>{2, 3}));
    // Counting records would give 3 again, the handle of a live entry.
    EXPECT_EQ(nav.AddBookmark(u"d", 0, 1, false), 4);
    // Deleting the entry with the highest handle frees its number: {2, 3} remain, so the next one
    // is 3 + 1 = 4 again. A handle kept after such a deletion can therefore name a different entry
    // later.
    EXPECT_EQ(nav.DeleteBookmarkH(4), 1);
    EXPECT_EQ(nav.AddBookmark(u"e", 0, 1, false), 4);
}

TEST(Outlines, DeleteRemovesTheWholeSubtree) {
    // 1 ─ 2 ─ 4        handles equal positions
    //   └ 3 ─ 5 ─ 6
    // 7 ─ 8
    const std::vector<Spec> tree = {{u"1", 0}, {u"2", 1}, {u"3", 1}, {u"4", 2},
                                    {u"5", 3}, {u"6", 5}, {u"7", 0}, {u"8", 7}};
    struct Case {
        uint32_t handle;
        // Counts the entry itself plus all its descendants: deleting 3 also takes 5 and, through
        // it, 6, which makes 3.
        int32_t removed;
        std::vector<int32_t> left;
    };
    // Survivors keep their old handles, so the lists have gaps instead of being renumbered. Handle
    // 9 does not exist. Handle 0 is what top-level entries store as parent, yet deleting it must
    // remove nothing rather than the whole tree.
    const Case cases[] = {
        {1, 6, {7, 8}},
        {3, 3, {1, 2, 4, 7, 8}},
        {6, 1, {1, 2, 3, 4, 5, 7, 8}},
        {9, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        TRuzuvAduDoc doc;
        Build(doc, tree);
        EXPECT_EQ(doc.Part<Navigation>().DeleteBookmarkH(c.handle), c.removed) << "handle " << c.handle;
        EXPECT_EQ(Handles(doc), c.left) << "handle " << c.handle;
    }
}

TEST(Outlines, DeleteStopsOnAParentCycle) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    Build(doc, {{u"a", 0}, {u"b", 1}, {u"c", 0}});
    // Entry 2 already has parent 1, so giving entry 1 the parent 2 closes a loop. The deletion
    // must visit both once and then end, which gives 2, and leave the unrelated entry 3 alone.
    ASSERT_TRUE(nav.ChangeBookmarkH(1, u"", 2, 1, false));
    EXPECT_EQ(nav.DeleteBookmarkH(1), 2);
    EXPECT_EQ(Handles(doc), (std::vector<int32_t>{3}));
}

TEST(Outlines, ExchangeSwapsContentsButNotHandles) {
    struct Case {
        int32_t h1, h2;
        bool ok;
        std::u16string first, second;
    };
    // Swapping works in either argument order. The same handle twice and a handle that does not
    // exist are both refused, and the titles then stay where they were.
    const Case cases[] = {
        {1, 2, true, u"b", u"a"},
        {2, 1, true, u"b", u"a"},
        {1, 1, false, u"a", u"b"},
        {1, 9, false, u"a", u"b"},
    };
    for (const Case& c : cases) {
        TRuzuvAduDoc doc;
        Navigation& nav = doc.Part<Navigation>();
        Build(doc, {{u"a", 0}, {u"b", 0}, {u"child of 1", 1}});
        EXPECT_EQ(nav.ExchangeBookmarksH(c.h1, c.h2), c.ok);
        const auto& items = nav.tables.outlines.items;
        EXPECT_EQ(items[0].title, c.first);
        EXPECT_EQ(items[1].title, c.second);
        EXPECT_EQ(Handles(doc), (std::vector<int32_t>{1, 2, 3}));
        // The child still names handle 1, which now holds the other contents.
        EXPECT_EQ(items[2].parent, 1);
    }
    TRuzuvAduDoc empty;
    empty.ResetNewDocument("");
    EXPECT_FALSE(empty.Part<Navigation>().ExchangeBookmarksH(1, 2));
}

TEST(Outlines, FindWalksMatchesInTableOrder) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    doc.ResetNewDocument("");
    nav.AddBookmark(u"x", 0, 1, false);
    nav.AddBookmark(u"X", 0, 2, false);
    nav.AddBookmark(u"x", 0, 2, false);
    nav.AddBookmark(u"", 0, 3, false);
    nav.AddBookmark(u"x", 0, 3, false);
    struct Case {
        std::u16string title;
        int32_t page;
        std::vector<int32_t> found;  // first search, then the next ones until 0
    };
    // The table holds x, X, x, an empty title and x, on pages 1, 2, 2, 3, 3. Page -1 accepts every
    // page, titles match by case, and an empty title finds just the untitled entry 4 instead of
    // acting as a wildcard.
    const Case cases[] = {
        {u"x", -1, {1, 3, 5}}, {u"x", 2, {3}}, {u"X", -1, {2}}, {u"", -1, {4}}, {u"y", -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> found;
        // The continuing calls pass a title and page that match no entry. They still find the
        // remaining matches, which shows that a search keeps the criteria of its first call and
        // ignores later ones.
        for (int32_t h = nav.FindBookmarkH(c.title, c.page, true); h != 0;
             h = nav.FindBookmarkH(u"zzz", 0, false))
            found.push_back(h);
        EXPECT_EQ(found, c.found);
    }
}

TEST(Outlines, ChangeKeepsTheTitleWhenGivenNone) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    Build(doc, {{u"old", 0}, {u"parent", 0}});
    EXPECT_TRUE(nav.ChangeBookmarkH(1, u"", 2, 7, true));
    Bookmark b;
    ASSERT_TRUE(nav.GetBookmarkData(1, b));
    EXPECT_EQ(b.title, u"old");
    EXPECT_EQ(b.parent, 2);
    EXPECT_EQ(b.destPage, 7u);
    EXPECT_TRUE(b.open);
    // Only handles 1 and 2 exist, so each of the setters has to report failure for 3.
    EXPECT_FALSE(nav.ChangeBookmarkH(3, u"new", 0, 1, true));
    EXPECT_FALSE(nav.SetBookmarkStyleH(3, 1, 0));
    EXPECT_FALSE(nav.SetBookmarkDestH(3, 1, 0, 0, 0, 0));
}

TEST(Outlines, StyleMapping) {
    struct Case {
        uint32_t in;
        int32_t out;
    };
    // Results do not simply follow the low two bits: 6 gives 2, but 0x400002 gives 0 and
    // 0x25800000 gives 2. The neighbours 0x257FFFFF and 0x25800000 pin the exact point where the
    // result changes from 1 to 2.
    const Case cases[] = {{0, 0},          {1, 1},          {2, 2},          {3, 3},
                          {6, 2},          {0x400002, 0},   {0x400003, 1},   {0x25800000, 2},
                          {0x257FFFFF, 1}, {0xFFFFFFFF, 3}, {0x257FFFFE, 0}, {0x80000000, 2}};
    for (const Case& c : cases) EXPECT_EQ(MapBookmarkStyle(c.in), c.out) << std::hex << c.in;
}

TEST(Outlines, CompareLooksAtTitleParentPageTypeStyleColour) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    Build(doc, {{u"t", 0}, {u"t", 0}, {u"u", 0}, {u"t", 1}});
    nav.SetBookmarkDestH(2, 0, 1, 2, 3, 4);  // values are not compared
    // The result is 0 for equal entries, 1 for a difference and -1 if either handle is missing, so
    // a nonzero value alone does not mean that both exist.
    EXPECT_EQ(nav.CompareBookmarksH(1, 1), 0);
    EXPECT_EQ(nav.CompareBookmarksH(1, 2), 0);
    EXPECT_EQ(nav.CompareBookmarksH(1, 3), 1);
    EXPECT_EQ(nav.CompareBookmarksH(1, 4), 1);
    nav.SetBookmarkStyleH(2, 0, 0xFF);
    EXPECT_EQ(nav.CompareBookmarksH(1, 2), 1);
    EXPECT_EQ(nav.CompareBookmarksH(0, 1), -1);
    EXPECT_EQ(nav.CompareBookmarksH(1, 5), -1);
}

TEST(Outlines, AResetStartsWithoutTheOldTables) {
    TRuzuvAduDoc doc;
    // Both references are taken before the first reset and read after the second, so a reset has
    // to clear the tables inside the parts and keep the parts themselves alive.
    DocInformation& docInfo = doc.Part<DocInformation>();
    Navigation& nav = doc.Part<Navigation>();
    doc.ResetNewDocument("");
    nav.AddBookmark(u"a", 0, 1, false);
    nav.CreateNamedDest("d", 1, 1, 0, 0, 0, 0);
    nav.AddPageLabel(0, 2, "", 1);
    docInfo.SetDocInfoEx(8, "Custom", "value");
    doc.Part<DocSetup>().SetPageLayout(2);
    doc.ResetNewDocument("");
    EXPECT_TRUE(nav.tables.outlines.items.empty());
    EXPECT_EQ(nav.NamedDestCount(), 0);
    EXPECT_TRUE(nav.tables.labels.ranges.empty());
    EXPECT_TRUE(docInfo.tables.customInfo.empty());
    EXPECT_EQ(doc.settings.pageLayout, 2) << "settings survive a reset";
    // Numbering starts over with the emptied table, so the first new entry gets handle 1 again.
    EXPECT_EQ(nav.AddBookmark(u"b", 0, 1, false), 1);
}

}  // namespace
}  // namespace zorva
