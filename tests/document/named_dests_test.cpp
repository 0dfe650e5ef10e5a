#include "document/named_dests.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/page_labels.h"

namespace zorva {
namespace {

TEST(NamedDests, DeletedRowsKeepTheirSlot) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    EXPECT_EQ(doc.CreateNamedDest("", 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(doc.CreateNamedDest("x", 1, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(doc.CreateNamedDest("y", 2, 2, 0, 0, 0, 0), 2);
    EXPECT_EQ(doc.CreateNamedDest("z", 3, 4, 0, 0, 0, 0), 3);
    EXPECT_TRUE(doc.DeleteNamedDestByName("y"));
    EXPECT_EQ(doc.NamedDestCount(), 2);

    const char* name = nullptr;
    int32_t page = 0;
    int32_t type = 0;
    ASSERT_TRUE(doc.GetNamedDestI(1, &name, &page, &type));
    EXPECT_STREQ(name, "z");
    EXPECT_EQ(page, 3);
    EXPECT_EQ(type, 4);
    EXPECT_FALSE(doc.GetNamedDestI(2, &name, &page, &type));
    EXPECT_FALSE(doc.GetNamedDestI(-1, &name, &page, &type));

    EXPECT_FALSE(doc.DeleteNamedDestByIdx(1)) << "row 1 is already deleted";
    EXPECT_FALSE(doc.DeleteNamedDestByName(""));
    EXPECT_FALSE(doc.ChangeNamedDestNameH(2, ""));
    EXPECT_FALSE(doc.ChangeNamedDestNameH(4, "w"));
    EXPECT_TRUE(doc.ChangeNamedDestNameH(2, "w"));
    EXPECT_EQ(doc.NamedDestCount(), 3);
    EXPECT_TRUE(doc.DeleteNamedDestByIdx(0));
    EXPECT_EQ(doc.NamedDestCount(), 2);
}

TEST(NamedDests, DeleteByNameRemovesTheFirstExactMatch) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.CreateNamedDest("same", 1, 1, 0, 0, 0, 0);
    doc.CreateNamedDest("same", 2, 1, 0, 0, 0, 0);
    EXPECT_FALSE(doc.DeleteNamedDestByName("SAME"));
    EXPECT_TRUE(doc.DeleteNamedDestByName("same"));
    const char* name = nullptr;
    int32_t page = 0;
    int32_t type = 0;
    ASSERT_TRUE(doc.GetNamedDestI(0, &name, &page, &type));
    EXPECT_EQ(page, 2);
}

TEST(NamedDests, TextStringOfUtf16) {
    EXPECT_EQ(PdfTextBEFromU16(u""), "");
    EXPECT_EQ(PdfTextBEFromU16(u"Ab"), std::string("\xFE\xFF\x00\x41\x00\x62", 6));
    EXPECT_EQ(PdfTextBEFromU16(u"\u20AC"), std::string("\xFE\xFF\x20\xAC", 4));
}

TEST(PageLabels, SortedForTheNumberTree) {
    const std::vector<PageLabel> added = {{4, 1, "", 1}, {0, 2, "", 1}, {4, 0, "B", 1}, {2, 3, "", 1}};
    const std::vector<PageLabel> sorted = SortedPageLabels(added);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].firstPage, 0u);
    EXPECT_EQ(sorted[1].firstPage, 2u);
    EXPECT_EQ(sorted[2].firstPage, 4u);
    EXPECT_EQ(sorted[2].prefix, "B") << "the range added last wins";
}

TEST(PageLabels, GetterFillsEveryOutput) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    EXPECT_EQ(doc.AddPageLabel(3, 7, "P-", 2), 1);
    EXPECT_EQ(doc.AddPageLabel(0, 0, "", 1), 2);
    uint32_t first = 9;
    int32_t style = 9;
    int32_t number = 9;
    const char* prefix = "x";
    ASSERT_TRUE(doc.GetPageLabelData(0, &first, &style, &number, &prefix));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(style, 7);
    EXPECT_EQ(number, 2);
    EXPECT_STREQ(prefix, "P-");
    ASSERT_TRUE(doc.GetPageLabelData(1, &first, &style, &number, &prefix));
    EXPECT_EQ(prefix, nullptr);
    EXPECT_FALSE(doc.GetPageLabelData(2, &first, &style, &number, &prefix));
    EXPECT_EQ(first, 0u);
}

}  // namespace
}  // namespace zorva
