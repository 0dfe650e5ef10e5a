/*
 * Checks named destinations and page labels through the document's Navigation part, along with two
 * free functions that need no document: the UTF-16 text conversion and the sorting of page labels.
 * The document tests call ResetNewDocument before they add entries. Handles count from 1 and stay
 * with their row, while the getters take indexes from 0.
 */
#include "document/named_dests.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/navigation.h"
#include "document/page_labels.h"

namespace zorva {
namespace {

TEST(NamedDests, DeletedRowsKeepTheirSlot) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    doc.ResetNewDocument("");
    // An empty name is refused with 0 and uses up no handle, so "x" still becomes 1.
    EXPECT_EQ(nav.CreateNamedDest("", 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(nav.CreateNamedDest("x", 1, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(nav.CreateNamedDest("y", 2, 2, 0, 0, 0, 0), 2);
    EXPECT_EQ(nav.CreateNamedDest("z", 3, 4, 0, 0, 0, 0), 3);
    EXPECT_TRUE(nav.DeleteNamedDestByName("y"));
    EXPECT_EQ(nav.NamedDestCount(), 2);

    const char* name = nullptr;
    int32_t page = 0;
    int32_t type = 0;
    // GetNamedDestI counts live rows only. With "y" gone, index 1 is "z", although "z" sits in row
    // 2; DeleteNamedDestByIdx below counts rows with the deleted ones included.
    ASSERT_TRUE(nav.GetNamedDestI(1, &name, &page, &type));
    EXPECT_STREQ(name, "z");
    EXPECT_EQ(page, 3);
    EXPECT_EQ(type, 4);
    EXPECT_FALSE(nav.GetNamedDestI(2, &name, &page, &type));
    EXPECT_FALSE(nav.GetNamedDestI(-1, &name, &page, &type));

    EXPECT_FALSE(nav.DeleteNamedDestByIdx(1)) << "row 1 is already deleted";
    EXPECT_FALSE(nav.DeleteNamedDestByName(""));
    EXPECT_FALSE(nav.ChangeNamedDestNameH(2, ""));
    EXPECT_FALSE(nav.ChangeNamedDestNameH(4, "w"));
    // Renaming a deleted row brings it back: handle 2 was "y", and the live count rises from 2 to
    // 3. Handle 4 fails because there are only three rows.
    EXPECT_TRUE(nav.ChangeNamedDestNameH(2, "w"));
    EXPECT_EQ(nav.NamedDestCount(), 3);
    EXPECT_TRUE(nav.DeleteNamedDestByIdx(0));
    EXPECT_EQ(nav.NamedDestCount(), 2);
}

TEST(NamedDests, DeleteByNameRemovesTheFirstExactMatch) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    doc.ResetNewDocument("");
    nav.CreateNamedDest("same", 1, 1, 0, 0, 0, 0);
    nav.CreateNamedDest("same", 2, 1, 0, 0, 0, 0);
    // Names are compared with case, and duplicates are allowed. Deleting "same" takes the entry
    // for page 1 and leaves the one for page 2.
    EXPECT_FALSE(nav.DeleteNamedDestByName("SAME"));
    EXPECT_TRUE(nav.DeleteNamedDestByName("same"));
    const char* name = nullptr;
    int32_t page = 0;
    int32_t type = 0;
    ASSERT_TRUE(nav.GetNamedDestI(0, &name, &page, &type));
    EXPECT_EQ(page, 2);
}

TEST(NamedDests, TextStringOfUtf16) {
    EXPECT_EQ(PdfTextBEFromU16(u""), "");
    // Text starts with the byte order mark FE FF, then two bytes per unit, high byte first. The
    // explicit length is needed because the bytes contain zeros. Empty text gets no mark at all.
    EXPECT_EQ(PdfTextBEFromU16(u"Ab"), std::string("\xFE\xFF\x00\x41\x00\x62", 6));
    EXPECT_EQ(PdfTextBEFromU16(u"\u20AC"), std::string("\xFE\xFF\x20\xAC", 4));
}

TEST(PageLabels, SortedForTheNumberTree) {
    const std::vector<PageLabel> added = {{4, 1, "", 1}, {0, 2, "", 1}, {4, 0, "B", 1}, {2, 3, "", 1}};
    const std::vector<PageLabel> sorted = SortedPageLabels(added);
    // Two of the four ranges start at page 4, and a number tree holds a key once, so three remain,
    // in ascending order.
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].firstPage, 0u);
    EXPECT_EQ(sorted[1].firstPage, 2u);
    EXPECT_EQ(sorted[2].firstPage, 4u);
    EXPECT_EQ(sorted[2].prefix, "B") << "the range added last wins";
}

TEST(PageLabels, GetterFillsEveryOutput) {
    TRuzuvAduDoc doc;
    Navigation& nav = doc.Part<Navigation>();
    doc.ResetNewDocument("");
    EXPECT_EQ(nav.AddPageLabel(3, 7, "P-", 2), 1);
    EXPECT_EQ(nav.AddPageLabel(0, 0, "", 1), 2);
    uint32_t first = 9;
    int32_t style = 9;
    int32_t number = 9;
    const char* prefix = "x";
    ASSERT_TRUE(nav.GetPageLabelData(0, &first, &style, &number, &prefix));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(style, 7);
    EXPECT_EQ(number, 2);
    EXPECT_STREQ(prefix, "P-");
    ASSERT_TRUE(nav.GetPageLabelData(1, &first, &style, &number, &prefix));
    // A label without a prefix is reported as null, not as an empty string.
    EXPECT_EQ(prefix, nullptr);
    EXPECT_FALSE(nav.GetPageLabelData(2, &first, &style, &number, &prefix));
    EXPECT_EQ(first, 0u);
}

}  // namespace
}  // namespace zorva
