/*
 * Checks how operators are counted in a page's content stream, using a table of short streams.
 * Each row gives the expected number of q and Q tokens and of marked-content sequences still open
 * at the end, and one loop runs all three counts on it. The counts are independent, so a row need
 * not balance.
 */
#include "document/content_op_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Operators as a content reader finds them: bytes inside strings, comments,
// names and inline image data are no operators.
TEST(ContentOpCount, CountsOperatorTokensOnly) {
    // The open count never falls below zero: in "EMC /A BMC" the leading EMC is dropped, and the
    // BMC after it still leaves one open.
    const struct {
        const char* name;
        std::string content;
        int32_t saves, restores, open;
    } cases[] = {
        {"plain", "q 1 w Q", 1, 1, 0},
        {"inside a literal string", "q (a Q b \\) Q) Tj Q", 1, 1, 0},
        {"inside a comment", "q % Q\nQ % q BDC\n", 1, 1, 0},
        {"inside a hex string", "q <51 Q 20> Tj Q", 1, 1, 0},
        {"a name", "/q gs /Q Do", 0, 0, 0},
        {"inside inline image data", "q BI /W 1 ID Q q BDC \nEI Q", 1, 1, 0},
        {"inline image dictionary keywords", "BI /W 1 q ID x EI", 0, 0, 0},
        {"delimited by form feed and brackets", "q\f[1]0 d Q[]0 d", 1, 1, 0},
        {"glued to other bytes", "qq Q1 q", 1, 0, 0},
        {"open marked content", "/P <</MCID 0>> BDC (EMC) Tj /A BMC EMC", 0, 0, 1},
        {"an EMC with nothing open is ignored", "EMC /A BMC", 0, 0, 1},
        {"unterminated string hides the rest", "q (Q", 1, 0, 0},
        {"inside arrays and dictionaries", "[q] 0 d /P <</A q [>> Q /S <</B [/C <</D (BDC)>>]>> BDC", 0, 1,
         1},
        {"an escape in a name takes two bytes", "/a#(q Q", 0, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zorva::CountContentOp(c.content, 'q'), c.saves) << c.name;
        EXPECT_EQ(zorva::CountContentOp(c.content, 'Q'), c.restores) << c.name;
        EXPECT_EQ(zorva::OpenMarkedContent(c.content), c.open) << c.name;
    }
}

}  // namespace
