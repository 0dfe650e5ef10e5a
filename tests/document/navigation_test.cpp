// Outline and named-destination exports checked against the navigation
// tables: the destination names they store.

#include "document/navigation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/doc_access.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

// Returns the code of the newest log entry. The log is indexed from 0, so that entry is count - 1;
// 0 means that the log is empty or could not be read.
int32_t LastCode(void* pdf) {
    ZorvaErrLogRecord record{};
    const int32_t count = pdfGetErrLogMessageCount(pdf);
    if (count == 0 || !pdfGetErrLogMessage(pdf, count - 1, &record)) return 0;
    return record.errCode;
}

// The Ex calls take the handle of a named destination and refuse one that does not exist. The Ex2
// calls take a name, which must not be empty but need not exist yet.
TEST(NavigationExports, ExFormsCheckTheirDestination) {
    Doc doc;
    ASSERT_EQ(pdfCreateNamedDestA(doc.h, "second", 2, 1, 0, 0, 0, 0), 1);
    // Only handle 1 exists, so 0 and 2 fall just outside the range on either side. Both calls fail
    // without leaving a bookmark behind.
    EXPECT_EQ(pdfAddBookmarkExA(doc.h, "t", 0, 0, 0), -1);
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(LastCode(doc.h), 40);
    EXPECT_EQ(pdfInsertBookmarkExA(doc.h, "t", 0, 2, 0), -1);
    EXPECT_EQ(pdfGetBookmarkCount(doc.h), 0);

    const int32_t h = pdfAddBookmarkExA(doc.h, "t", 0, 1, 1);
    ASSERT_EQ(h, 1);
    ZorvaBookmark bmk;
    // The fill pattern makes any checked field that the getter forgets to write show up as 0x5A
    // bytes.
    std::memset(&bmk, 0x5A, sizeof bmk);
    ASSERT_EQ(pdfGetBookmark(doc.h, h, &bmk), -1);
    EXPECT_EQ(bmk.destPage, 2) << "the page of the destination, not its name";
    EXPECT_EQ(bmk.open, -1);
    EXPECT_EQ(bmk.titleLen, 1u);
    EXPECT_EQ(bmk.title[0], u't');
    EXPECT_EQ(bmk.unicode, -1);
    EXPECT_EQ(bmk.color, 0u);

    EXPECT_EQ(pdfAddBookmarkEx2A(doc.h, "t", 0, "", 0, 0), -1);
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "AddBookmarkEx2: String length or value cannot be null!");
    EXPECT_EQ(LastCode(doc.h), 50);
    const uint16_t emptyWide[] = {0};
    // A wide name whose first unit is zero counts as empty, just like a null pointer.
    EXPECT_EQ(pdfAddBookmarkEx2W(doc.h, nullptr, 0, emptyWide, 1, 0), -1);
    EXPECT_EQ(pdfAddBookmarkEx2A(doc.h, "t", 0, nullptr, 0, 0), -1);
    const uint16_t later[] = {'l', 'a', 't', 'e', 'r', 0};
    // The refused calls used up no handles, so this bookmark is number 2 and sits at items[1]. Its
    // wide name is stored with one byte per character.
    EXPECT_EQ(pdfAddBookmarkEx2A(doc.h, "t", 0, later, 1, 0), 2) << "a name that does not exist yet";
    auto& doc0 = testsupport::DocOf(doc.h);
    EXPECT_EQ(doc0.Part<zorva::Navigation>().tables.outlines.items[1].namedDest, "later");
}

// Handles of named destinations stay with their rows when an earlier one is deleted.
TEST(NavigationExports, ExFormsFollowDestinationHandlesPastDeletions) {
    Doc doc;
    ASSERT_EQ(pdfCreateNamedDestA(doc.h, "first", 3, 1, 0, 0, 0, 0), 1);
    ASSERT_EQ(pdfCreateNamedDestA(doc.h, "second", 5, 1, 0, 0, 0, 0), 2);
    ASSERT_NE(pdfDeleteNamedDestA(doc.h, "first"), 0);
    EXPECT_EQ(pdfAddBookmarkExA(doc.h, "gone", 0, 1, 0), -1) << "the deleted destination";
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "AddBookmarkEx: Invalid handle!");
    const int32_t h = pdfAddBookmarkExA(doc.h, "kept", 0, 2, 0);
    ASSERT_GT(h, 0) << "the live destination whose handle is above the live count";
    ZorvaBookmark bmk{};
    ASSERT_EQ(pdfGetBookmark(doc.h, h, &bmk), -1);
    // Page 5 belongs to "second". Had the rows moved up after the deletion, handle 2 would no
    // longer lead to it.
    EXPECT_EQ(bmk.destPage, 5);
}

TEST(NavigationExports, NamedDestinationNames) {
    Doc doc;
    const uint16_t ab[] = {'A', 'b', 0};
    ASSERT_EQ(pdfCreateNamedDestW(doc.h, ab, 1, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(pdfCreateNamedDestA(doc.h, nullptr, 1, 1, 0, 0, 0, 0), 0);
    auto& d = testsupport::DocOf(doc.h);
    EXPECT_EQ(d.Part<zorva::Navigation>().tables.dests.rows[0].name,
              std::string("\xFE\xFF\x00\x41\x00\x62", 6));
    // The wide delete narrows its name to one byte per unit, but pdfCreateNamedDestW stored six
    // bytes, FE FF 00 41 00 62. The two never match, so nothing is deleted.
    EXPECT_EQ(pdfDeleteNamedDestW(doc.h, ab), 0) << "looks for the two bytes Ab";

    ZorvaNamedDest dest;
    std::memset(&dest, 0x5A, sizeof dest);
    ASSERT_EQ(pdfGetNamedDest(doc.h, 0, &dest), -1);
    EXPECT_EQ(dest.structSize, 96u);
    // The length is measured as for a C string. The stored name is FE FF 00 and so on, so it stops
    // after two bytes.
    EXPECT_EQ(dest.nameLen, 2u) << "up to the first zero byte";
    EXPECT_EQ(dest.destPage, 1);
    EXPECT_EQ(dest.destType, 1);
    EXPECT_EQ(dest.reserved1, 0u);
    EXPECT_EQ(dest.reserved3[0], 0.0);

    std::memset(&dest, 0x5A, sizeof dest);
    EXPECT_EQ(pdfGetNamedDest(doc.h, 1, &dest), 0);
    EXPECT_EQ(dest.structSize, 0x5A5A5A5Au) << "untouched for a bad index";
    EXPECT_EQ(pdfGetNamedDest(doc.h, 0, nullptr), 0);

    // The rename replaces the UTF-16 bytes with plain ones, and now the delete by name finds the
    // row.
    EXPECT_EQ(pdfChangeNamedDestA(doc.h, nullptr, 1, "plain"), -1);
    EXPECT_EQ(pdfDeleteNamedDestA(doc.h, "plain"), -1);
    EXPECT_EQ(pdfGetNamedDestCount(doc.h), 0);
    EXPECT_EQ(pdfDeleteNamedDestByIndex(doc.h, 0), 0);
    const uint16_t again[] = {'a', 0x0167, 0};  // the low byte of U+0167 is 'g'
    // Handle 1 was deleted above, yet the rename works and revives it. Unlike pdfCreateNamedDestW,
    // the wide rename keeps only low bytes, so the name becomes "ag" and the narrow delete can
    // find it.
    EXPECT_EQ(pdfChangeNamedDestW(doc.h, nullptr, 1, again), -1);
    EXPECT_EQ(pdfDeleteNamedDestA(doc.h, "ag"), -1);
}

}  // namespace
