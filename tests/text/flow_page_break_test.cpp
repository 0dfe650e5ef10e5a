// The page-break protocol of flowing text and the texts that must end with
// nothing lost: what the host's procedure sees, what its answers do, and
// the limit that stops a procedure that never moves on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/drawing.h"
#include "flow_test_util.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/flow_text.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace flowtest;
using testsupport::TempDir;

struct Host {
    std::vector<int32_t> flags;
    std::vector<double> ys;
    int32_t answer = 0;
    bool addPage = true;
    void* pdf = nullptr;
};

int32_t SwitchToTopDown(void* data, int32_t, double, double) {
    void* pdf = static_cast<Host*>(data)->pdf;
    pdfEndPage(pdf);
    pdfAppend(pdf);
    pdfSetPageCoords(pdf, 1);
    return 0;
}

int32_t OnBreak(void* data, int32_t flag, double /*x*/, double y) {
    Host& host = *static_cast<Host*>(data);
    host.flags.push_back(flag);
    host.ys.push_back(y);
    if (host.addPage) {
        pdfEndPage(host.pdf);
        pdfAppend(host.pdf);
    }
    return host.answer;
}

class PageBreak : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = NewDocOnPage(dir.Path("breaks.pdf"));
        host.pdf = pdf;
    }
    void TearDown() override {
        if (pdf) pdfDeletePDF(pdf);
    }
    zorva::TRuzuvAduDoc& Doc() { return testsupport::DocOf(pdf); }
    void UseProcedure() { pdfSetOnPageBreakProc(pdf, &host, OnBreak); }
    // Lines written by one call into a rectangle at x 100, top 750.
    int32_t Flow(const char* text, double height, int32_t align = 0) {
        Doc().Part<zorva::TextOutput>().SetTextRect(100, 750, 300, height);
        return Doc().Part<zorva::TextOutput>().WriteFlowText(align, text);
    }
    void NextPage() {
        pdfEndPage(pdf);
        pdfAppend(pdf);
    }
    std::string Save() {
        const std::string path = dir.Path("breaks.pdf");
        EXPECT_TRUE(Finish(pdf));
        pdf = nullptr;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        return path;
    }

    TempDir dir;
    void* pdf = nullptr;
    Host host;
};

TEST_F(PageBreak, FlagIsTrueWhenTheTextAsksAndFalseWhenTheFrameIsFull) {
    UseProcedure();
    EXPECT_EQ(Flow("one \\np#two", -1), 2);
    EXPECT_EQ(host.flags, std::vector<int32_t>{1});
    // The procedure saw the baseline one line below "one".
    EXPECT_DOUBLE_EQ(host.ys[0], 730);
    host.flags.clear();
    host.ys.clear();
    // Lines at 740, 730 fit above 725; the third needs the next frame.
    EXPECT_EQ(Flow("a\nb\nc", 25), 3);
    EXPECT_EQ(host.flags, std::vector<int32_t>{0});
    EXPECT_DOUBLE_EQ(host.ys[0], 720);
    const std::string path = Save();
    EXPECT_EQ(Words(ExtractedText(path, 1)), (std::vector<std::string>{"one"}));
    EXPECT_EQ(Words(ExtractedText(path, 2)), (std::vector<std::string>{"two", "a", "b"}));
    EXPECT_EQ(Words(ExtractedText(path, 3)), (std::vector<std::string>{"c"}));
}

TEST_F(PageBreak, NegativeAnswerEndsWithTheLinesSoFar) {
    UseProcedure();
    host.answer = -1;
    EXPECT_EQ(Flow("a\nb\nc\nd\ne", 25), 2);
    EXPECT_EQ(host.flags.size(), 1u);
    // The export reads any written line as success.
    EXPECT_EQ(pdfWriteFTextExA(pdf, 0, "a\nb\nc", 100, 750, 300, 25), -1);
    EXPECT_EQ(pdfWriteFTextExA(pdf, 0, "\\np#a", 100, 750, 300, 25), 0);
}

TEST_F(PageBreak, PositiveAnswersSetTheAlignment) {
    UseProcedure();
    // After the break a short last line: where it ends shows its alignment.
    const double w = 10 * 500 / 1000.0;  // "x"
    const struct {
        int32_t answer;
        double end;
    } cases[] = {{1, 100 + w}, {2, 250 + w / 2}, {3, 400}, {4, 100 + w}, {5, 100 + w}, {0, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        host.answer = c.answer;
        EXPECT_EQ(Flow("aaa\\np#x", -1, 2), 2);
        EXPECT_NEAR(pdfGetLastTextPosX(pdf), c.end, 1e-9);
    }
}

TEST_F(PageBreak, ProcedureThatNeverMovesOnStopsAtTheLimitWithAWarning) {
    UseProcedure();
    host.addPage = false;
    std::string text;
    for (int i = 0; i < zorva::kFlowMaxBreaks + 100; ++i) text += "w\n";
    // A rectangle lower than one line: every line asks for the next frame.
    EXPECT_EQ(Flow(text.c_str(), 5), zorva::kFlowMaxBreaks);
    EXPECT_EQ(host.flags.size(), static_cast<size_t>(zorva::kFlowMaxBreaks));
    EXPECT_NE(std::string(pdfGetErrorMessage(pdf)).find("cut"), std::string::npos);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 1);
    // Without a procedure the same limit stops the pages being appended.
    pdfSetOnPageBreakProc(pdf, nullptr, nullptr);
    EXPECT_EQ(Flow(text.c_str(), 5), zorva::kFlowMaxBreaks);
    EXPECT_EQ(pdfGetPageCount(pdf), 1 + zorva::kFlowMaxBreaks);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
}

// Without a procedure pages are appended; each text must come back whole.
TEST_F(PageBreak, AwkwardTextsLoseNothing) {
    std::string wide(40, 'W');  // 377 points in a 300-point column
    const std::string words = "short " + wide + " tail";
    EXPECT_EQ(Flow(words.c_str(), -1), 3);
    NextPage();
    // Empty paragraphs add space without a break of their own: the last
    // line only fits the next frame.
    EXPECT_EQ(Flow(("a" + std::string(60, '\n') + "b").c_str(), 100), 2);
    EXPECT_EQ(pdfGetPageCount(pdf), 3);
    NextPage();
    // Blank-only text and empty paragraphs write nothing.
    EXPECT_EQ(Flow("   ", -1), 0);
    EXPECT_EQ(Flow("\n\n", -1), 0);
    EXPECT_EQ(pdfWriteFTextExA(pdf, 0, "  ", 100, 750, 300, -1), 0);
    EXPECT_EQ(pdfWriteFTextExA(pdf, 0, "", 100, 750, 300, -1), 0);
    // A rectangle lower than one line still takes one line per frame.
    EXPECT_EQ(Flow("r1 r2 r3 r4", 5, 0), 1);
    NextPage();
    EXPECT_EQ(Flow("s1\ns2\ns3", 5, 0), 3);
    const std::string path = Save();
    const std::vector<Line> first = ExtractedLines(path, 1);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[1].text, wide);
    EXPECT_EQ(ExtractedWords(path), (std::vector<std::string>{"short", wide, "tail", "a", "b", "r1", "r2",
                                                              "r3", "r4", "s1", "s2", "s3"}));
}

TEST_F(PageBreak, EmptyParagraphsMoveDownOneLineEach) {
    EXPECT_EQ(Flow("a\n\n\nb", -1), 2);
    const std::string path = Save();
    const std::vector<Line> lines = ExtractedLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1].yMin - lines[0].yMin, 30, 0.01);
}

TEST_F(PageBreak, CallLeavesTheSettingsAsItFoundThem) {
    pdfSetPageCoords(pdf, 1);
    pdfSetFillColor(pdf, 0x00FF00);
    Doc().Part<zorva::TextOutput>().SetTextRect(100, 100, 300, 50);
    EXPECT_EQ(Doc().Part<zorva::TextOutput>().WriteFlowText(0, "\\fs[20]\\fc[255,0,0]x\n\\np#y\na\nb\nc"), 5);
    EXPECT_EQ(Doc().Part<zorva::Drawing>().state.pageCoordMode, 1);
    EXPECT_EQ(pdfGetFontSize(pdf), 10);
    EXPECT_EQ(pdfGetFillColor(pdf), 0x00FF00u);
    EXPECT_EQ(pdfGetPageCount(pdf), 3);
}

TEST_F(PageBreak, ProcedureMayChangeHowTheRectangleIsRead) {
    pdfSetOnPageBreakProc(pdf, &host, SwitchToTopDown);
    // "a" at 740 fills the 15-point frame; after the break y 750 counts
    // from the top: the next baseline lies at 842 - 750 - 10.
    EXPECT_EQ(Flow("a\nb", 15), 2);
    EXPECT_EQ(pdfGetLastTextPosY(pdf), 82);
    EXPECT_EQ(Doc().Part<zorva::Drawing>().state.pageCoordMode, 0);
}

TEST_F(PageBreak, DefaultRectangleKeepsFiftyPointMargins) {
    pdfSetPageCoords(pdf, 1);
    EXPECT_EQ(pdfWriteFTextA(pdf, 0, "top"), -1);
    double x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(pdfGetTextRect(pdf, &x, &y, &w, &h), -1);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 595 - 100);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(Doc().Part<zorva::Drawing>().state.pageCoordMode, 1);
    const std::string path = Save();
    const std::vector<Line> lines = ExtractedLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].xMin, 50, 0.5);
}

}  // namespace
