// Measurement that agrees with what is written: a failed font selection
// leaves text measured and written in the font before it, and the height
// that flowing text is said to take is the height it takes on the page
// (poppler's line boxes).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_test_util.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;

// Helvetica's A is 667/1000 em wide (its standard metrics).
TEST(TextMeasure, FailedFontSelectionChangesNothing) {
    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    void* pdf = flowtest::NewDocOnPage(out, 12);
    const int32_t helvetica = pdfGetActiveFont(pdf);
    ASSERT_GT(helvetica, 0);
    EXPECT_EQ(pdfSetFontA(pdf, "NoSuchFontAnywhere", 0, 0, 30), -1);
    EXPECT_EQ(pdfGetActiveFont(pdf), helvetica);
    EXPECT_EQ(pdfGetFontSize(pdf), 12);
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "AAA"), 3 * 0.667 * 12, 1e-9);
    ASSERT_EQ(pdfWriteTextA(pdf, "AAA", 100, 700), -1);
    ASSERT_TRUE(flowtest::Finish(pdf));
    const auto lines = flowtest::ExtractedLines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].xMax - lines[0].xMin, 3 * 0.667 * 12, 0.05);
}

// Flowing text steps down by the larger of leading and size: the height
// query counts lines the same way, with a leading below the size and one
// above it. Poppler's lines are as far apart as the baselines.
TEST(TextMeasure, FlowHeightIsTheHeightFlowTextTakes) {
    const char* text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
    for (const double leading : {4.0, 17.0}) {
        SCOPED_TRACE(leading);
        TempDir dir;
        const std::string out = dir.Path("out.pdf");
        void* pdf = flowtest::NewDocOnPage(out, 10);
        ASSERT_EQ(pdfSetLeading(pdf, leading), -1);
        const double height = pdfGetFTextHeightExA(pdf, 0, text, 60);
        ASSERT_EQ(pdfWriteFTextExA(pdf, 0, text, 50, 800, 60, 700), -1);
        ASSERT_TRUE(flowtest::Finish(pdf));
        const auto lines = flowtest::ExtractedLines(out);
        ASSERT_GE(lines.size(), 3u);
        const double pitch = (lines.back().yMax - lines.front().yMax) / static_cast<double>(lines.size() - 1);
        EXPECT_NEAR(pitch, std::max(leading, 10.0), 0.05);
        EXPECT_NEAR(height, pitch * static_cast<double>(lines.size()), 0.2);
    }
}

}  // namespace
