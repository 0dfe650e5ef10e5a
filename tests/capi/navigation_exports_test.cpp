/*
 * Drives the exported C functions for bookmarks, named destinations, page labels and links, and
 * pins down their return values and error records. A successful add hands back a number counted
 * from 1, a plain setter or getter answers -1 for success and 0 for refusal, and a few queries use
 * -1 for failure instead. The tests share no state: each builds its own document, and the large
 * table of refusals builds a new one per row, provokes a single error, then compares the logged
 * message, code and flags.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

TEST(NavigationExports, FindNextReportsTheEndWithMinusOne) {
    Doc doc;
    pdfAddBookmarkA(doc.h, "a", 0, 1, 0);
    pdfAddBookmarkA(doc.h, "b", 0, 1, 0);
    pdfAddBookmarkA(doc.h, "a", 0, 2, 0);
    // A first search without a match gives 0, which no bookmark uses since handles start at 1; a
    // repeated search that runs out gives -1 instead.
    EXPECT_EQ(pdfFindBookmarkA(doc.h, -1, "none"), 0);
    EXPECT_EQ(pdfFindBookmarkA(doc.h, -1, "a"), 1);
    // No text is passed here, so the document has to remember the search text and the last hit:
    // from bookmark 1 it skips "b" and lands on 3.
    EXPECT_EQ(pdfFindNextBookmark(doc.h), 3);
    EXPECT_EQ(pdfFindNextBookmark(doc.h), -1);
    const uint16_t b[] = {'b', 0};
    EXPECT_EQ(pdfFindBookmarkW(doc.h, 1, b), 2);
}

TEST(NavigationExports, StyleIsMappedOnTheWayIn) {
    Doc doc;
    const int32_t h = pdfAddBookmarkA(doc.h, "s", 0, 1, 0);
    struct Case {
        uint32_t style;
        int32_t stored;
    };
    // The same bookmark is restyled in every pass. Keeping the two low bits would turn 6 into 2,
    // yet 0x400002 would also become 2 that way and the third case expects 0, so a plain mask with
    // 3 is not enough.
    for (const Case& c : {Case{2, 2}, Case{6, 2}, Case{0x400002, 0}, Case{3, 3}}) {
        ASSERT_EQ(pdfSetBookmarkStyle(doc.h, h, c.style, 0x00112233), -1);
        ZorvaBookmark bmk{};
        ASSERT_EQ(pdfGetBookmark(doc.h, h, &bmk), -1);
        EXPECT_EQ(bmk.style, c.stored) << c.style;
        EXPECT_EQ(bmk.color, 0x00112233u);
    }
    EXPECT_EQ(pdfSetBookmarkStyle(doc.h, 9, 1, 0), 0);
}

TEST(NavigationExports, PageLabelRecord) {
    Doc doc;
    const uint16_t prefix[] = {'A', '-', 0};
    // Adding returns a number counted from 1, but pdfGetPageLabel below takes an index counted
    // from 0: label 1 is read with index 0, label 2 with index 1, and index 2 is the first one
    // past the end.
    EXPECT_EQ(pdfAddPageLabelW(doc.h, 2, 0, prefix, 1), 1);
    EXPECT_EQ(pdfAddPageLabelA(doc.h, 0, 2, nullptr, 1), 2);
    ZorvaPageLabel label;
    // Fills the record with a pattern so that a field the call skips can be told from one it sets
    // to zero.
    std::memset(&label, 0x5A, sizeof label);
    ASSERT_EQ(pdfGetPageLabel(doc.h, 0, &label), -1);
    EXPECT_EQ(label.startRange, 2u);
    // The 2 counts FE and FF, the bytes before the first zero byte. It equals the two characters
    // of "A-" only by coincidence.
    EXPECT_EQ(label.prefixLen, 2u) << "FE FF 00 41 ...: the zero byte ends the length";
    EXPECT_EQ(label.reserved, 0x5A5A5A5A) << "bytes 12 to 15 are left alone";
    ASSERT_EQ(pdfGetPageLabel(doc.h, 1, &label), -1);
    EXPECT_EQ(label.format, 2);
    EXPECT_EQ(label.prefix, nullptr);
    EXPECT_EQ(pdfGetPageLabel(doc.h, 2, &label), 0);
    EXPECT_EQ(pdfGetPageLabel(doc.h, 0, nullptr), 0);
}

TEST(NavigationExports, BadHandlesAndStubs) {
    int dummy = 0;
    // Points at a live int, not at null, so a mere null check would not refuse it.
    void* bad = &dummy;
    ZorvaBookmark bmk{};
    EXPECT_EQ(pdfGetBookmarkCount(bad), 0);
    EXPECT_EQ(pdfAddBookmarkA(nullptr, "x", 0, 1, 0), 0);
    EXPECT_EQ(pdfGetBookmark(bad, 1, &bmk), 0);
    EXPECT_EQ(pdfCompareOutlines(nullptr, 1, 1), -1);
    EXPECT_EQ(pdfGetOpenActionDestination(nullptr), -1);
    EXPECT_EQ(pdfAddBookmarkExA(nullptr, "x", 0, 1, 0), 0);
    EXPECT_EQ(pdfGetNamedDestCount(bad), 0);

    Doc doc;
    EXPECT_EQ(pdfGetBookmark(doc.h, 1, &bmk), 0);
    EXPECT_EQ(pdfGetOutlineObjectNumber(doc.h, 0), 0);
    EXPECT_EQ(pdfCompareOutlines(doc.h, 1, 1), -1);
    EXPECT_EQ(pdfGetOpenActionDestination(doc.h), -1);
    EXPECT_EQ(pdfPageLink(doc.h, 1, 0, 0, 10, 10), 0);
    EXPECT_EQ(pdfWebLinkA(doc.h, "https://example.org", 0, 0, 10, 10), 0);
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, nullptr), 0);
}

using testsupport::LastLogged;
using testsupport::Logged;

// Expected flags for the table below: kArgument where a passed value is refused, kState where a
// page must be open first.
constexpr int32_t kArgument = 0x08000000;
constexpr int32_t kState = 0x04000000;
const uint16_t kWideTitle[] = {'t', 0};

// Every refusal of the navigation family says why. A page below 1 can never
// be a destination (0 means "none" for a bookmark only); a page above the
// current count is taken, since pages often come after the outline.
TEST(NavigationExports, RefusalsTellWhy) {
    struct Case {
        const char* name;
        std::function<int64_t(void*)> call;  // on a document with bookmark 1 and destination 1
        int64_t result;
        std::string message;
        int32_t code, flags;
        // Optional check that the refused call left the document as it was; null where a row has
        // none.
        std::function<bool(void*)> unchanged;
    };
    const auto oneBookmark = [](void* h) { return pdfGetBookmarkCount(h) == 1; };
    const auto oneDest = [](void* h) { return pdfGetNamedDestCount(h) == 1; };
    // The logged name drops the pdf prefix and the A or W ending, which is why the 8-bit and
    // UTF-16 bookmark rows expect the same text.
    const auto badPage = [](const char* op) { return std::string(op) + ": Invalid page number!"; };
    const auto badHandle = [](const char* op) { return std::string(op) + ": Invalid handle!"; };
    const auto badIndex = [](const char* op) { return std::string(op) + ": Invalid index!"; };
    const auto empty = [](const char* op) {
        return std::string(op) + ": String length or value cannot be null!";
    };
    // Code 15 goes with a bad page or index, a null target or a name that is not found, 40 with a
    // refused handle, 50 with a missing name and 19 with no open page.
    const Case cases[] = {
        {"bookmark to page -5", [](void* h) { return pdfAddBookmarkA(h, "t", 0, -5, 0); }, 0,
         badPage("AddBookmark"), 15, kArgument, oneBookmark},
        {"bookmark to page -5, UTF-16", [](void* h) { return pdfAddBookmarkW(h, kWideTitle, 0, -5, 0); }, 0,
         badPage("AddBookmark"), 15, kArgument, oneBookmark},
        {"inserted bookmark to page -1", [](void* h) { return pdfInsertBookmarkA(h, "t", 0, -1, 0); }, 0,
         badPage("InsertBookmark"), 15, kArgument, oneBookmark},
        {"bookmark changed to page -3", [](void* h) { return pdfChangeBookmarkA(h, 1, "t", 0, -3, 0); }, 0,
         badPage("ChangeBookmark"), 15, kArgument,
         [](void* h) {
             // Bookmark 1 was created on page 1, so any other value means the refused change was
             // partly applied.
             ZorvaBookmark b{};
             return pdfGetBookmark(h, 1, &b) == -1 && b.destPage == 1;
         }},
        {"unknown bookmark changed", [](void* h) { return pdfChangeBookmarkA(h, 9, "t", 0, 1, 0); }, 0,
         badHandle("ChangeBookmark"), 40, kArgument, nullptr},
        {"destination on page -1", [](void* h) { return pdfCreateNamedDestA(h, "d", -1, 1, 0, 0, 0, 0); }, 0,
         badPage("CreateNamedDest"), 15, kArgument, oneDest},
        {"destination on page 0", [](void* h) { return pdfCreateNamedDestA(h, "d", 0, 1, 0, 0, 0, 0); }, 0,
         badPage("CreateNamedDest"), 15, kArgument, oneDest},
        {"destination without a name", [](void* h) { return pdfCreateNamedDestA(h, "", 1, 1, 0, 0, 0, 0); },
         0, empty("CreateNamedDest"), 50, kArgument, oneDest},
        {"label from page -3", [](void* h) { return pdfAddPageLabelA(h, -3, 0, "", 1); }, 0,
         badPage("AddPageLabel"), 15, kArgument, [](void* h) { return pdfGetPageLabelCount(h) == 0; }},
        {"style of an unknown bookmark", [](void* h) { return pdfSetBookmarkStyle(h, 9, 1, 0); }, 0,
         badHandle("SetBookmarkStyle"), 40, kArgument, nullptr},
        {"view of an unknown bookmark", [](void* h) { return pdfSetBookmarkDest(h, 9, 1, 0, 0, 0, 0); }, 0,
         badHandle("SetBookmarkDest"), 40, kArgument, nullptr},
        {"unknown bookmark deleted", [](void* h) { return pdfDeleteBookmark(h, 9); }, 0,
         badHandle("DeleteBookmark"), 40, kArgument, oneBookmark},
        {"bookmark exchanged with itself", [](void* h) { return pdfExchangeBookmarks(h, 1, 1); }, 0,
         badHandle("ExchangeBookmarks"), 40, kArgument, nullptr},
        {"unknown bookmark read",
         [](void* h) {
             ZorvaBookmark b{};
             return pdfGetBookmark(h, 9, &b);
         },
         0, badHandle("GetBookmark"), 40, kArgument, nullptr},
        {"bookmark read into null", [](void* h) { return pdfGetBookmark(h, 1, nullptr); }, 0,
         "GetBookmark: Invalid value!", 15, kArgument, nullptr},
        {"outline object 2", [](void* h) { return pdfGetOutlineObjectNumber(h, 2); }, 0,
         badIndex("GetOutlineObjectNumber"), 15, kArgument, nullptr},
        {"outlines compared beyond the end", [](void* h) { return pdfCompareOutlines(h, 1, 2); }, -1,
         badIndex("CompareOutlines"), 15, kArgument, nullptr},
        {"destination 1 read",
         [](void* h) {
             // Index 1 is out of range because indexes start at 0 and the setup creates one
             // destination; the rename rows further down use handles, which start at 1, so there 2
             // is the unknown one.
             ZorvaNamedDest d{};
             return pdfGetNamedDest(h, 1, &d);
         },
         0, badIndex("GetNamedDest"), 15, kArgument, nullptr},
        {"destination read into null", [](void* h) { return pdfGetNamedDest(h, 0, nullptr); }, 0,
         "GetNamedDest: Invalid value!", 15, kArgument, nullptr},
        {"unknown destination renamed", [](void* h) { return pdfChangeNamedDestA(h, nullptr, 2, "e"); }, 0,
         badHandle("ChangeNamedDest"), 40, kArgument, nullptr},
        {"destination renamed to nothing", [](void* h) { return pdfChangeNamedDestA(h, nullptr, 1, ""); }, 0,
         empty("ChangeNamedDest"), 50, kArgument, nullptr},
        {"unknown destination deleted", [](void* h) { return pdfDeleteNamedDestA(h, "e"); }, 0,
         "DeleteNamedDest: Named destination not found!", 15, kArgument, oneDest},
        {"nameless destination deleted", [](void* h) { return pdfDeleteNamedDestA(h, nullptr); }, 0,
         empty("DeleteNamedDest"), 50, kArgument, oneDest},
        {"destination row 3 deleted", [](void* h) { return pdfDeleteNamedDestByIndex(h, 3); }, 0,
         badIndex("DeleteNamedDestByIndex"), 15, kArgument, oneDest},
        {"label 0 read",
         [](void* h) {
             // The setup adds no label, so index 0 is already out of range. The next row combines
             // that index with a null target and expects "Invalid value!", which means that null
             // is checked first.
             ZorvaPageLabel l{};
             return pdfGetPageLabel(h, 0, &l);
         },
         0, badIndex("GetPageLabel"), 15, kArgument, nullptr},
        {"label read into null", [](void* h) { return pdfGetPageLabel(h, 0, nullptr); }, 0,
         "GetPageLabel: Invalid value!", 15, kArgument, nullptr},
        {"page link", [](void* h) { return pdfPageLink(h, 1, 0, 0, 10, 10); }, 0,
         "PageLink: No open page!", 19, kState, nullptr},
        {"web link", [](void* h) { return pdfWebLinkA(h, "https://example.org", 0, 0, 10, 10); }, 0,
         "WebLink: No open page!", 19, kState, nullptr},
    };
    for (const Case& c : cases) {
        Doc doc;
        ASSERT_EQ(pdfAddBookmarkA(doc.h, "first", 0, 1, 0), 1);
        ASSERT_EQ(pdfCreateNamedDestA(doc.h, "d", 1, 1, 0, 0, 0, 0), 1);
        // Drops whatever the setup logged, so the record read below can only come from the call
        // under test.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(c.call(doc.h), c.result) << c.name;
        // Read before the unchanged check runs, since that check calls exports on the same
        // document.
        const Logged logged = LastLogged(doc.h);
        EXPECT_EQ(logged.message, c.message) << c.name;
        EXPECT_EQ(logged.code, c.code) << c.name;
        EXPECT_EQ(logged.flags, c.flags) << c.name;
        if (c.unchanged) {
            EXPECT_TRUE(c.unchanged(doc.h)) << c.name;
        }
    }
}

TEST(NavigationExports, PagesThatDoNotExistYetAreTaken) {
    Doc doc;
    EXPECT_EQ(pdfAddBookmarkA(doc.h, "far", 0, 999999, 0), 1);
    EXPECT_EQ(pdfAddBookmarkA(doc.h, "none", 0, 0, 0), 2) << "page 0: no destination";
    EXPECT_EQ(pdfCreateNamedDestA(doc.h, "later", 7, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(pdfAddPageLabelA(doc.h, 12, 0, "", 1), 1);
    // Covers the four calls above together: a call that succeeds but still logs something fails
    // here.
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);

    // Without an open document nothing is added, and the host is told so.
    testsupport::BareHandle bare;
    EXPECT_EQ(pdfAddBookmarkA(bare.h, "t", 0, 1, 0), 0);
    EXPECT_STREQ(pdfGetErrorMessage(bare.h), "AddBookmark: No open document!");
}

}  // namespace
