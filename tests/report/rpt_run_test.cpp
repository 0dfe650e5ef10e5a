// Whole layout runs over small definitions: the data loop with groups, the
// summary, columns, growing and split bands, subreports and page totals.
// Every run here measures text with a fixed or font-size estimate, so the
// expected positions follow from the geometry alone.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/utf8_files.h"
#include "report/rpt_compiler.h"
#include "report/rpt_container.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_error.h"
#include "report/rpt_session.h"
#include "report/rpt_xml.h"
#include "support/child_process.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

// Every text the same height, whatever its length.
class FixedMeasurer final : public IRptTextMeasurer {
public:
    // The height does not depend on text, width or style, so the outcome of growing and shrinking
    // can be worked out by hand.
    explicit FixedMeasurer(double h) : h_(h) {}
    double MeasureHeight(const std::string&, double, const TRptStyle*, bool) override { return h_; }

private:
    double h_;
};

// A source with the given columns and no rows.
class EmptyProvider final : public IRptDataProvider {
public:
    std::string ProviderName() override { return "empty"; }
    IPtr<IRptCursor> Open(const std::string&, const std::string&, const std::vector<TRptParam>&) override {
        // The temporary pointer lives until the end of the return expression, so the cursor still
        // exists when the returned pointer is built from it.
        return IPtr<IRptCursor>(TRptSpoolCursor::CreateEmpty({TRptFieldDef{"v", kRptVInt}}).get());
    }
};

// Keeps the compiled report alive for as long as its output. Members are destroyed in reverse
// order, so doc goes before report.
struct Ran {
    std::unique_ptr<TRptCompiledReport> report;
    std::unique_ptr<TRptLirDoc> doc;
};

// The measurer is not owned and must stay alive during the run. Null leaves the choice of text
// measurement to the session, and an empty baseDir leaves the session's own setting alone.
struct RunOptions {
    IRptTextMeasurer* measurer = nullptr;
    std::string baseDir;
    std::vector<TRptParam> params;
};

// Takes the XML through the whole chain: compile, register the two providers, set up a session,
// run. Base directory and parameters have to be set before Run, which does the complete layout.
// Registry and session end with this function, and just the report and the document are handed
// back.
Ran RunXml(const std::string& xml, const RunOptions& options = {}) {
    Ran r;
    r.report = RptCompileFromXml(xml);
    TRptProviderRegistry registry;
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TRptCsvProvider()));
    registry.RegisterProvider(IPtr<IRptDataProvider>(new EmptyProvider()));
    TRptSession session(r.report.get(), &registry, nullptr, options.measurer);
    if (!options.baseDir.empty()) session.SetBaseDir(options.baseDir);
    for (const TRptParam& p : options.params) session.SetParam(p.name, p.value);
    r.doc = session.Run();
    return r;
}

// The code and message a run fails with, or "ok".
std::string RunError(const std::string& xml, const RunOptions& options = {}) {
    // The three error types are caught one by one because each carries its own code. The result
    // reads like "3005 Division by zero". An exception of another type passes through and fails
    // the calling test.
    try {
        RunXml(xml, options);
        return "ok";
    } catch (const ERptExprError& e) {
        return std::to_string(e.code) + " " + e.what();
    } catch (const ERptDataError& e) {
        return std::to_string(e.code) + " " + e.what();
    } catch (const ERptFormatError& e) {
        return std::to_string(e.code) + " " + e.what();
    }
}

const TRptLirNode& NodeAt(const TRptLirDoc& doc, int32_t page, int32_t index) {
    // at() turns a wrong index into an exception instead of a read outside the page.
    return doc.Page(page)->nodes.at(static_cast<size_t>(index));
}

// Texts of the text nodes of one page in node order.
std::vector<std::string> Texts(const TRptLirDoc& doc, int32_t page) {
    std::vector<std::string> out;
    const TRptLirPage* p = doc.Page(page);
    for (int32_t i = 0; i < p->count; ++i)
        if (p->nodes[static_cast<size_t>(i)].kind == kRptLirText) out.push_back(p->nodes[static_cast<size_t>(i)].text);
    return out;
}

// The text node with this text on the page, or null.
const TRptLirNode* Find(const TRptLirDoc& doc, int32_t page, const std::string& text) {
    const TRptLirPage* p = doc.Page(page);
    // The first match in node order wins, so a test has to use texts that are unique on the page.
    // The pointer leads into the document and is valid while the Ran holding it exists.
    for (int32_t i = 0; i < p->count; ++i)
        if (p->nodes[static_cast<size_t>(i)].text == text) return &p->nodes[static_cast<size_t>(i)];
    return nullptr;
}

// The data sits inside an XML attribute, so a line break has to be written as &#10; because a
// parser turns a raw one into a blank. Quotes, "<" and "&" would need escaping too.
// "v&#10;1&#10;2" gives a column v with the rows 1 and 2.
std::string Csv(const std::string& csv) { return "<datasource alias=\"d\" provider=\"csv\" conn=\"text:" + csv + "\"/>"; }

std::string Report(const std::string& sources, const std::string& bands, const std::string& page = "") {
    return "<report>" + page + "<datasources>" + sources + "</datasources><bands>" + bands + "</bands></report>";
}

// The band reads alias "d", the one that Csv declares. to_string writes six decimals, so 5 becomes
// "5.000000".
std::string Detail(const std::string& content, double height = 5) {
    return "<band kind=\"detail\" height=\"" + std::to_string(height) + "\" data=\"d\">" + content + "</band>";
}

TEST(ReportRun, ExpressionsEvaluateThroughABand) {
    // A balanced sum of 2^19 parameter reads: over a million instructions
    // that no folding can shorten, nested only 19 deep.
    std::string big = "p";
    // Each round doubles the reads of p. After 19 rounds there are 524288 reads and 524287
    // additions, 1048575 operations in all.
    for (int i = 0; i < 19; ++i) big = "(" + big + "+" + big + ")";
    struct Case {
        std::string expr;
        std::string expected;
    };
    // The second column is the printed text or the error, whichever the run gives. AND skips its
    // right side when the left is false, so 1/0 raises just in the TRUE row. A CASE without a
    // matching branch prints as empty text, and SetVar returns the value it stored, 1 + 41 = 42.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"FALSE AND 1/0", "False"},
        {"TRUE AND 1/0", "3005 Division by zero"},
        {"CASE WHEN p = 2 THEN 'two' END", ""},
        {"CASE WHEN p = 1 THEN 'one' END", "one"},
        {"SetVar('x', p + 41)", "42"},
        {"SetVar(x, 1)", "3001 SetVar name must be a string literal"},
        {"SetVar('Nope', 1)", "3002 Unknown variable \"Nope\" in SetVar"},
        {"SetVar('x')", "3003 SetVar expects (name, value)"},
        {big, "3007 Expression evaluation step limit exceeded"},
    };
    RunOptions options;
    options.params = {TRptParam{"p", RVInt(1)}};
    for (const Case& c : cases) {
        const std::string xml = "<report><variables><variable name=\"x\"/></variables><bands>"
                                "<band kind=\"detail\" height=\"5\"><text>{{" +
                                c.expr + "}}</text></band></bands></report>";
        // The first run finds out whether the expression fails; if it does not, a second run
        // supplies the text to compare.
        const std::string error = RunError(xml, options);
        if (error != "ok") {
            // The message shows the first 40 characters, since the doubled expression is over two
            // million characters long.
            EXPECT_EQ(error, c.expected) << c.expr.substr(0, 40);
            continue;
        }
        const Ran r = RunXml(xml, options);
        EXPECT_EQ(Texts(*r.doc, 0), std::vector<std::string>{c.expected}) << c.expr.substr(0, 40);
    }

    // Constant parts fold into one constant before the run.
    TRptDataContext ctx;
    const auto program = ctx.CompileExpr("1 + 2 * 3");
    // Unfolded, the expression would need three constants and two operators, so two instructions
    // with a constant in front show that the arithmetic is already done.
    ASSERT_EQ(program->instructions.size(), 2u);
    EXPECT_EQ(program->instructions[0].op, OpPushConst);
}

TEST(ReportRun, GroupsBreakOnEachChangeWithFootersSeeingTheLastRow) {
    // The change of g is noticed when row B arrives, yet the footer of A must still show that
    // group's last row: v = 2 and the sum 1 + 2 = 3. The sum then starts again for B, giving 3,
    // while the summary covers all rows with 6 and 3.
    const Ran one = RunXml(Report(Csv("g,v&#10;A,1&#10;A,2&#10;B,3"),
                                  "<band kind=\"groupheader\" height=\"5\" group=\"g\"><text>H{{g}}</text></band>" +
                                      Detail("<text>D{{v}}</text>") +
                                      "<band kind=\"groupfooter\" height=\"5\" group=\"g\"><text>F{{v}} {{SUM(v)}}</text></band>"
                                      "<band kind=\"summary\" height=\"5\"><text>S{{SUM(v)}} {{COUNT()}}</text></band>"));
    ASSERT_EQ(one.doc->PageCount(), 1);
    EXPECT_EQ(Texts(*one.doc, 0),
              (std::vector<std::string>{"HA", "D1", "D2", "F2 3", "HB", "D3", "F3 3", "S6 3"}));

    // Two levels: an outer change closes the inner footer first and opens the
    // outer header first.
    const Ran two = RunXml(Report(Csv("g,h,v&#10;A,x,1&#10;A,y,2&#10;B,y,3"),
                                  "<band kind=\"groupheader\" height=\"5\" group=\"g\"><text>H{{g}}</text></band>"
                                  "<band kind=\"groupheader\" height=\"5\" group=\"h\"><text>h{{h}}</text></band>" +
                                      Detail("<text>D{{v}}</text>") +
                                      "<band kind=\"groupfooter\" height=\"5\" group=\"g\"><text>F{{g}}</text></band>"
                                      "<band kind=\"groupfooter\" height=\"5\" group=\"h\"><text>f{{h}}</text></band>"));
    // Between the last two rows h stays "y", but the change of g still closes and reopens the
    // inner group, hence "fy" before "FA" and a second "hy" after "HB".
    EXPECT_EQ(Texts(*two.doc, 0), (std::vector<std::string>{"HA", "hx", "D1", "fx", "hy", "D2", "fy", "FA", "HB",
                                                             "hy", "D3", "fy", "FB"}));

    // Footers without any header close once, at the end of the data.
    const Ran bare = RunXml(Report(Csv("v&#10;1&#10;2"),
                                   Detail("<text>D{{v}}</text>") +
                                       "<band kind=\"groupfooter\" height=\"5\" group=\"v\"><text>F{{RowNum}}</text></band>"));
    // The footer names v, and v changes between the rows, but without a header for it no break
    // happens. RowNum is 2 by then, the last row.
    EXPECT_EQ(Texts(*bare.doc, 0), (std::vector<std::string>{"D1", "D2", "F2"}));
}

TEST(ReportRun, DataWithoutRowsGivesPageBandsHeadersAndSummaryOnly) {
    // The report header comes before the page header in the output. The group bands and the detail
    // band need a row and are left out, while the summary still appears and counts 0.
    const Ran r = RunXml(Report("<datasource alias=\"d\" provider=\"empty\"/>",
                                "<band kind=\"reportheader\" height=\"5\"><text>R</text></band>"
                                "<band kind=\"pageheader\" height=\"5\"><text>P</text></band>"
                                "<band kind=\"groupheader\" height=\"5\" group=\"v\"><text>G</text></band>" +
                                    Detail("<text>D</text>") +
                                    "<band kind=\"groupfooter\" height=\"5\" group=\"v\"><text>F</text></band>"
                                    "<band kind=\"summary\" height=\"5\"><text>S{{COUNT()}}</text></band>"
                                    "<band kind=\"pagefooter\" height=\"5\"><text>Q</text></band>"));
    ASSERT_EQ(r.doc->PageCount(), 1);
    EXPECT_EQ(Texts(*r.doc, 0), (std::vector<std::string>{"R", "P", "S0", "Q"}));

    // Without any data source the detail band is laid out once.
    const Ran once = RunXml("<report><bands><band kind=\"detail\" height=\"5\"><text>D{{RowNum}}</text></band>"
                            "</bands></report>");
    // RowNum is 0 here because no row was read.
    EXPECT_EQ(Texts(*once.doc, 0), std::vector<std::string>{"D0"});
}

TEST(ReportRun, ColumnsFillDownThenAcrossThenOntoANewPage) {
    // 297 high, margins 10, a 20 mm page header: the body runs from 30 to 287,
    // room for two 100 mm rows per column.
    const Ran r = RunXml(Report(Csv("v&#10;1&#10;2&#10;3&#10;4&#10;5"),
                                "<band kind=\"pageheader\" height=\"20\"><text>P{{PageNo}}</text></band>" +
                                    Detail("<text>D{{v}}</text>", 100),
                                "<page columns=\"2\" columnGap=\"5\"/>"));
    ASSERT_EQ(r.doc->PageCount(), 2);
    struct Where {
        std::string text;
        int32_t page;
        double x, y;
    };
    // The page is 210 wide with margins of 10, so two columns with a gap of 5 are (190 - 5) / 2 =
    // 92.5 wide and the second starts at 10 + 92.5 + 5 = 107.5. A third row of 100 would not fit
    // into the 257 of body height.
    const Where where[] = {{"D1", 0, 10, 30},  {"D2", 0, 10, 130}, {"D3", 0, 107.5, 30},
                           {"D4", 0, 107.5, 130}, {"D5", 1, 10, 30}, {"P2", 1, 10, 10}};
    for (const Where& w : where) {
        const TRptLirNode* n = Find(*r.doc, w.page, w.text);
        ASSERT_NE(n, nullptr) << w.text;
        EXPECT_DOUBLE_EQ(n->x, w.x) << w.text;
        EXPECT_DOUBLE_EQ(n->y, w.y) << w.text;
    }
}

TEST(ReportRun, GrowingTextPushesTheBandAndShrinkingTextKeepsIt) {
    FixedMeasurer twelve(12), two(2);
    // The first text sits 1 below the band's top and may grow; the second sits at the top and
    // keeps its height. Their counterparts in the next row show how far the band itself was
    // pushed.
    const std::string bands = Detail(
        "<text y=\"1\" h=\"5\" canGrow=\"true\">{{v}}</text><text x=\"40\" y=\"0\" h=\"3\">{{v}}b</text>", 8);
    RunOptions options;
    options.measurer = &twelve;
    const Ran grown = RunXml(Report(Csv("v&#10;1&#10;2"), bands), options);
    EXPECT_DOUBLE_EQ(Find(*grown.doc, 0, "1")->h, 12);
    // The sum is the top margin 10, the first band's grown height 13, and this text's own offset
    // 1.
    EXPECT_DOUBLE_EQ(Find(*grown.doc, 0, "2")->y, 10 + 13 + 1) << "the first band needed 1 + 12";
    // This text has no offset, so its position is the top of the second band.
    EXPECT_DOUBLE_EQ(Find(*grown.doc, 0, "2b")->y, 23);

    // The options hold a pointer, so the next run measures every text as 2 high instead of 12.
    options.measurer = &two;
    const Ran shrunk = RunXml(Report(Csv("v&#10;1&#10;2"),
                                     Detail("<text h=\"5\" canShrink=\"true\">{{v}}</text>", 8)),
                              options);
    EXPECT_DOUBLE_EQ(Find(*shrunk.doc, 0, "1")->h, 2);
    // The text shrinks from 5 to 2, but the next row still starts at 10 + 8 = 18, because
    // shrinking a text does not shrink its band.
    EXPECT_DOUBLE_EQ(Find(*shrunk.doc, 0, "2")->y, 18) << "the band keeps its designed 8";
}

TEST(ReportRun, ABandTallerThanThePageIsSplitIntoSlices) {
    // A 600 mm band after a 20 mm one: slices of 257 (30..287), 277 and 66.
    const Ran r = RunXml("<report><bands>"
                         "<band kind=\"detail\" height=\"20\"><text>first</text></band>"
                         "<band kind=\"detail\" height=\"600\"><text h=\"600\">tall</text>"
                         "<shape y=\"300\" h=\"400\"/><text y=\"520.005\" h=\"0.01\">tiny</text></band>"
                         "<band kind=\"detail\" height=\"5\"><text>after</text></band>"
                         "</bands></report>");
    ASSERT_EQ(r.doc->PageCount(), 3);
    double shown = 0;
    // textSkip tells how much of the text earlier pages have already shown: nothing, then 257,
    // then 257 + 277 = 534.
    const double skips[] = {0, 257, 534};
    const double tops[] = {30, 10, 10};
    for (int32_t p = 0; p < 3; ++p) {
        const TRptLirNode* n = Find(*r.doc, p, "tall");
        ASSERT_NE(n, nullptr) << p;
        EXPECT_NEAR(n->textSkip, skips[p], 1e-9) << p;
        EXPECT_NEAR(n->y, tops[p], 1e-9) << p;
        // Adding up the pieces shows that no part of the text is lost or shown twice at the cuts.
        shown += n->h;
    }
    EXPECT_NEAR(shown, 600, 1e-9);
    // The shape's top (300) lies in the second slice (257..534); it is drawn whole there.
    const TRptLirPage* second = r.doc->Page(1);
    bool shape = false;
    for (int32_t i = 0; i < second->count; ++i) {
        const TRptLirNode& n = second->nodes[static_cast<size_t>(i)];
        if (n.kind != kRptLirRect) continue;
        shape = true;
        // The distance from the slice's start is added to the page's top margin: 10 + (300 - 257)
        // = 53.
        EXPECT_NEAR(n.y, 10 + 300 - 257, 1e-9);
        // The full height stays although the shape then reaches below the body, since it is not
        // cut the way a text is.
        EXPECT_DOUBLE_EQ(n.h, 400);
    }
    EXPECT_TRUE(shape);
    EXPECT_EQ(Find(*r.doc, 1, "tiny"), nullptr) << "a 0.01 mm fragment is dropped";
    EXPECT_NEAR(Find(*r.doc, 2, "after")->y, 10 + 66, 1e-9);
}

TEST(ReportRun, PageTotalsAndLinesFollowTheFinalLayout) {
    const Ran r = RunXml(Report(Csv("v&#10;1&#10;2&#10;3&#10;4&#10;5"),
                                Detail("<text>D{{v}}</text><line orient=\"vertical\" scope=\"section\"/>"
                                       "<line orient=\"horizontal\" scope=\"page\"/>",
                                       120) +
                                    "<band kind=\"pagefooter\" height=\"10\"><text>Page {{PageNo}} of "
                                    "{{TotalPages}}</text></band>"));
    // The footer leaves a body from 10 to 277, which holds two bands of 120 but not three, so five
    // rows take three pages.
    ASSERT_EQ(r.doc->PageCount(), 3);
    for (int32_t p = 0; p < 3; ++p) {
        const std::string want = "Page " + std::to_string(p + 1) + " of 3";
        // The total is known after the last page is laid out, so the footer text is completed
        // afterwards. A cleared hasPh shows that no placeholder is left in the node.
        const TRptLirNode* footer = Find(*r.doc, p, want);
        ASSERT_NE(footer, nullptr) << want;
        EXPECT_FALSE(footer->hasPh);
        EXPECT_DOUBLE_EQ(footer->y, 297 - 10 - 10);
    }
    // First row's band: top 10, height 120.
    const TRptLirNode& vertical = NodeAt(*r.doc, 0, 1);
    EXPECT_EQ(vertical.kind, kRptLirLine);
    EXPECT_DOUBLE_EQ(vertical.y, 10);
    EXPECT_DOUBLE_EQ(vertical.y2, 130);
    EXPECT_DOUBLE_EQ(vertical.lineWidth, 0.2);
    EXPECT_EQ(vertical.color, 0u);
    const TRptLirNode& horizontal = NodeAt(*r.doc, 0, 2);
    // With page scope the line runs from the left margin at 10 to the right margin at 210 - 10 =
    // 200.
    EXPECT_DOUBLE_EQ(horizontal.x, 10);
    EXPECT_DOUBLE_EQ(horizontal.x2, 200);
}

TEST(ReportRun, APageWithoutBodyRoomStopsTheRun) {
    const std::string message = "9999 Report layout: no room for the body between page header and footer";
    // The page has 297 - 20 = 277 between its margins, and 200 + 76.5 leaves 0.5. So a sliver of
    // body counts as no room, not just zero or less.
    EXPECT_EQ(RunError("<report><bands><band kind=\"pageheader\" height=\"200\"/>"
                       "<band kind=\"pagefooter\" height=\"76.5\"/>"
                       "<band kind=\"detail\" height=\"5\"><text>x</text></band></bands></report>"),
              message);
    // Here the page header alone is higher than the page, so the remaining body height is
    // negative.
    EXPECT_EQ(RunError("<report><bands><band kind=\"pageheader\" height=\"300\"/>"
                       "<band kind=\"detail\" height=\"5\"/></bands></report>"),
              message);
}

TEST(ReportRun, DetailSourcesAreLinkedToTheirMasterWhenTheDataOpens) {
    // The text stops inside the masterField attribute, so that each case below can add its own
    // field name and close the tag.
    const std::string sources = Csv("id,name&#10;1,Ann&#10;2,Bo") +
                                "<datasource alias=\"o\" provider=\"csv\" conn=\"text:cust,item&#10;2,x\" "
                                "masterAlias=\"d\" masterField=\"";
    const std::string bands = Detail("<text>{{name}}</text>");
    // No band reads alias "o", yet both ends of the link are checked, which ties the errors to
    // opening the data and not to printing it.
    EXPECT_EQ(RunError(Report(sources + "id\" detailField=\"cust\"/>", bands)), "ok");
    EXPECT_EQ(RunError(Report(sources + "nope\" detailField=\"cust\"/>", bands)),
              "4004 Master link field \"nope\" must be a base field");
    EXPECT_EQ(RunError(Report(sources + "id\" detailField=\"nope\"/>", bands)),
              "4004 Detail link field \"nope\" must be a base field");
}

TEST(ReportRun, AnEndlessBandStopsAtThePageLimit) {
    // The height is finite but would need far more slices than any run could produce, so the page
    // limit has to end the loop.
    EXPECT_EQ(RunError("<report><bands><band kind=\"detail\" height=\"1e300\"><text>x</text></band>"
                       "</bands></report>"),
              "9999 Report layout: more than 100000 pages");
}

// Gives each test a directory of its own for the subreport files, which SetUp creates and TearDown
// removes.
class ReportSubreports : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture do not see each other's
        // files.
        dir_ = fs::temp_directory_path() /
               ("zorva-subreports-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A failed ASSERT leaves Write but not the test that called it, so the test goes on and fails
    // again where the file is needed.
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(RptWriteFileUtf8Path((dir_ / name).string(), bytes));
    }
    // Relative subreport references are resolved against this directory.
    RunOptions InDir() const {
        RunOptions o;
        o.baseDir = dir_.string();
        return o;
    }
    fs::path dir_;
};

std::string SubreportBand(const std::string& ref, double y = 0) {
    return "<band kind=\"detail\" height=\"5\"><subreport y=\"" + std::to_string(y) + "\" ref=\"" + ref +
           "\"/></band>";
}

TEST_F(ReportSubreports, OutputIsPlacedAtTheElementWithTheMainRowAsParameters) {
    // The child has no data source. Its v comes from the main report's current row, and PageNo and
    // TotalPages count the child's own pages, hence 1/1 in both rows.
    Write("sub.zrpt", "<report><bands><band kind=\"detail\" height=\"6\"><text x=\"2\">sub {{v}} "
                      "{{PageNo}}/{{TotalPages}}</text></band></bands></report>");
    const Ran r = RunXml(Report(Csv("v&#10;1&#10;2"),
                                Detail("<text>D{{v}}</text><subreport x=\"30\" y=\"1\" ref=\"sub.zrpt\"/>"
                                       "<text x=\"80\">after</text>")) +
                             "",
                         InDir());
    // The child's node sits at its own top margin (10) below the element's top.
    const TRptLirNode* first = Find(*r.doc, 0, "sub 1 1/1");
    ASSERT_NE(first, nullptr);
    // Main margin 10, element offset 30, text offset 2 and the child's left margin 10 add up to
    // 52.
    EXPECT_DOUBLE_EQ(first->x, 10 + 30 + 2 + 10);
    EXPECT_DOUBLE_EQ(first->y, 10 + 1 + 10);
    // The child's output ends at its text's bottom, 11 + 10 + 5 = 26: the
    // element after it starts there and so does the next row.
    EXPECT_DOUBLE_EQ(Find(*r.doc, 0, "after")->y, 26);
    EXPECT_DOUBLE_EQ(Find(*r.doc, 0, "D2")->y, 26);
    // The subreport runs again for the second row and sees v = 2.
    EXPECT_NE(Find(*r.doc, 0, "sub 2 1/1"), nullptr);
}

TEST_F(ReportSubreports, CompiledFilesAndRootedReferencesAreRead) {
    // With zero margins the child's text is not moved further inside the element. The report is
    // stored in compiled form, so loading has to cope with files that are not XML.
    const auto sub = RptReportFromXml("<report><page marginLeft=\"0\" marginTop=\"0\"/><bands>"
                                      "<band kind=\"detail\" height=\"6\"><text>compiled</text></band></bands></report>");
    Write("sub.zrpc", RptSaveCompiled(*sub, true));
    const std::string rooted = (dir_ / "sub.zrpc").string();
    // The same file is named once relative to the base directory and once by its full path.
    for (const std::string& ref : {std::string("sub.zrpc"), rooted}) {
        const Ran r = RunXml("<report><bands>" + SubreportBand(ref) + "</bands></report>", InDir());
        EXPECT_NE(Find(*r.doc, 0, "compiled"), nullptr) << ref;
    }
    // The message contains the resolved path, not the reference as written in the report.
    EXPECT_EQ(RunError("<report><bands>" + SubreportBand("missing.zrpt") + "</bands></report>", InDir()),
              "5002 Subreport file not found: " + (dir_ / "missing.zrpt").string());
}

TEST_F(ReportSubreports, ChainsStopAtEightLevels) {
    // sub1 .. sub9, each naming the next; the last one plain.
    for (int i = 1; i <= 9; ++i) {
        const std::string body = i < 9 ? SubreportBand("sub" + std::to_string(i + 1) + ".zrpt")
                                       : "<band kind=\"detail\" height=\"5\"><text>bottom</text></band>";
        Write("sub" + std::to_string(i) + ".zrpt", "<report><bands>" + body + "</bands></report>");
    }
    // Starting at sub2 opens eight files, the deepest chain allowed. Starting at sub1 makes sub9
    // the ninth, and the error names it.
    EXPECT_EQ(RunError("<report><bands>" + SubreportBand("sub2.zrpt") + "</bands></report>", InDir()), "ok");
    EXPECT_EQ(RunError("<report><bands>" + SubreportBand("sub1.zrpt") + "</bands></report>", InDir()),
              "5001 Subreport nesting exceeds 8 levels (cycle?) at \"sub9.zrpt\"");
    // A file that refers to itself ends with the same depth error, so a cycle costs eight levels
    // before it is reported.
    Write("self.zrpt", "<report><bands>" + SubreportBand("self.zrpt") + "</bands></report>");
    EXPECT_EQ(RunError("<report><bands>" + SubreportBand("self.zrpt") + "</bands></report>", InDir()),
              "5001 Subreport nesting exceeds 8 levels (cycle?) at \"self.zrpt\"");
}

TEST_F(ReportSubreports, TallOutputContinuesOnTheNextPage) {
    // 40 rows of 10 mm from the child's top margin 10: 410 mm of output.
    std::string rows = "n";
    // The first line is the column name n, followed by the numbers 1 to 40, one per row.
    for (int i = 1; i <= 40; ++i) rows += "&#10;" + std::to_string(i);
    Write("rows.zrpt", "<report><datasources>" + Csv(rows) + "</datasources><bands>" +
                           Detail("<text h=\"10\">r{{n}}</text>", 10) + "</bands></report>");
    const Ran r = RunXml("<report><bands>" + SubreportBand("rows.zrpt") + "</bands></report>", InDir());
    // The first page takes 277 of the 410 and the second the remaining 133. The child's rows run
    // on without breaks of their own; the main report's pages decide where they are cut.
    ASSERT_EQ(r.doc->PageCount(), 2);
    // Body 10..287 takes 277 mm of output: rows 1..26 whole (up to 270),
    // row 27 cut at 277 into 7 + 3.
    EXPECT_DOUBLE_EQ(Find(*r.doc, 0, "r1")->y, 20);
    // The cut row appears on both pages with the same text, so it can be looked up by that text on
    // each.
    const TRptLirNode* cutTop = Find(*r.doc, 0, "r27");
    const TRptLirNode* cutBottom = Find(*r.doc, 1, "r27");
    ASSERT_TRUE(cutTop && cutBottom);
    EXPECT_NEAR(cutTop->h + cutBottom->h, 10, 1e-9);
    // The second piece skips exactly what the first one showed, 7 of the 10.
    EXPECT_NEAR(cutBottom->textSkip, cutTop->h, 1e-9);
    EXPECT_NEAR(cutBottom->y, 10, 1e-9);
}

TEST(ReportRun, DeepExpressionsFailAsSyntaxErrorsWithoutACrash) {
    // Runs in a child process, so that a parser that exhausts the stack on this nesting fails the
    // test without ending the whole program.
    const int result = testsupport::RunInChild([] {
        const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
        const std::string error =
            RunError("<report><bands><band kind=\"detail\" height=\"5\"><text>{{" + deep + "}}</text></band>"
                     "</bands></report>");
        // Two codes are accepted for the refusal. rfind with position 0 tests the start of the
        // text, and the blank after the number keeps a longer code from matching. "ok" would count
        // as a failure.
        return error.rfind("2102 ", 0) == 0 || error.rfind("3001 ", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(ReportRun, HugeTextsInExpressionsEndWithTheirErrors) {
    // In a child, so a stack overflow would show as a failure here.
    const int result = testsupport::RunInChild([] {
        const std::string band = "<band kind=\"detail\" height=\"5\"><text>{{";
        const std::string end = "}}</text></band>";
        // The match runs over a million characters, which has to stay within the regex step budget
        // and must not go deep into the stack.
        const std::string match =
            RunError("<report><bands>" + band + "REGEXMATCH(REPLICATE('a', 1000000), 'a*$')" + end + "</bands></report>");
        // Two billion characters must be refused with an error of the expression language, even
        // though the outer LENGTH needs just a number.
        const std::string huge =
            RunError("<report><bands>" + band + "LENGTH(REPLICATE('x', 2000000000))" + end + "</bands></report>");
        // The return value tells the two cases apart: 1 for the match, 2 for the oversized text.
        if (match != "ok") return 1;
        if (huge != "3006 Result text too long") return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace zorva
