// Whole layout runs over small definitions: the data loop with groups, the
// summary, columns, growing and split bands, subreports and page totals.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/rpt_compiler.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_error.h"
#include "report/rpt_session.h"

namespace zorva {
namespace {

struct Ran {
    std::unique_ptr<TRptCompiledReport> report;
    std::unique_ptr<TRptLirDoc> doc;
};

Ran RunXml(const std::string& xml, IRptTextMeasurer* measurer = nullptr, const std::string& baseDir = "") {
    Ran r;
    r.report = RptCompileFromXml(xml);
    TRptProviderRegistry registry;
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TRptCsvProvider()));
    TRptSession session(r.report.get(), &registry, nullptr, measurer);
    if (!baseDir.empty()) session.SetBaseDir(baseDir);
    r.doc = session.Run();
    return r;
}

// Texts of the text nodes of one page in node order.
std::vector<std::string> Texts(const TRptLirDoc& doc, int32_t page) {
    std::vector<std::string> out;
    const TRptLirPage* p = doc.Page(page);
    for (int32_t i = 0; i < p->count; ++i)
        if (p->nodes[static_cast<size_t>(i)].kind == kRptLirText) out.push_back(p->nodes[static_cast<size_t>(i)].text);
    return out;
}

std::string Report(const std::string& csv, const std::string& bands, const std::string& page = "") {
    return "<report>" + page + "<datasources><datasource alias=\"d\" provider=\"csv\" conn=\"text:" + csv +
           "\"/></datasources><bands>" + bands + "</bands></report>";
}

TEST(ReportRun, GroupsAAndBGiveHeaderDetailsFooterPerGroup) {
    const Ran r = RunXml(Report("g,v&#10;A,1&#10;A,2&#10;B,3",
                                "<band kind=\"groupheader\" height=\"5\" group=\"g\"><text>H{{g}}</text></band>"
                                "<band kind=\"detail\" height=\"5\" data=\"d\"><text>D{{v}}</text></band>"
                                "<band kind=\"groupfooter\" height=\"5\" group=\"g\"><text>F{{v}} {{SUM(v)}}</text></band>"
                                "<band kind=\"summary\" height=\"5\"><text>S{{SUM(v)}} {{COUNT()}}</text></band>"));
    ASSERT_EQ(r.doc->PageCount(), 1);
    EXPECT_EQ(Texts(*r.doc, 0), (std::vector<std::string>{"HA", "D1", "D2", "F2 3", "HB", "D3", "F3 3", "S6 3"}));
}

}  // namespace
}  // namespace zorva
