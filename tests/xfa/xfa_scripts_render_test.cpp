// Scripts of static XFA forms as the rendered pages show them: calculate,
// validate and initialize scripts in both languages, the script switch, and
// the scripts' failures, judged by pdftotext on the saved file.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "xfa/xfa_form_support.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::Start;

using xfatest::AddPacket;
using xfatest::Fixture;

// Renders the scripted fixture with the script switch as given and returns
// the page text pdftotext -layout reads from the saved file.
std::string RenderedText(const testsupport::TempDir& dir, const std::string& name, uint32_t scripts) {
    const std::string path = dir.Path(name + ".pdf");
    {
        PdfHandle pdf(Start::kDocument, path);
        AddPacket(pdf.h, "template", Fixture("scripted.template.xml"));
        AddPacket(pdf.h, "datasets", Fixture("scripted.datasets.xml"));
        pdfSetXFAScriptEnabled(pdf.h, scripts);
        EXPECT_EQ(pdfRenderXFAForm(pdf.h), 1);
        EXPECT_EQ(pdfCloseFile(pdf.h), -1);
    }
    return RunTool({"pdftotext", "-layout", "-enc", "UTF-8", path, "-"}).output;
}

// The text right of a caption on its line.
std::string ValueAfter(const std::string& text, const std::string& caption) {
    std::smatch m;
    const std::regex line("(^|\\n) *" + caption + " +([^\\n]*?) *(\\n|$)");
    return std::regex_search(text, m, line) ? m[2].str() : "<no line for " + caption + ">";
}

TEST(XfaScriptsRender, FieldsShowWhatTheirScriptsGive) {
    testsupport::TempDir dir;
    const std::string on = RenderedText(dir, "on", 1);
    const std::string off = RenderedText(dir, "off", 0);
    struct Case {
        const char* caption;
        const char* withScripts;
        const char* withoutScripts;  // the data as stored
    };
    const Case cases[] = {
        // FormCalc: "[*]" hands every item's price to Sum: 1.5 + 2.25 + 3.
        {"Total", "6.75", "99"},
        // Day 44259 counted from 1 January 1900 as day 1.
        {"Due", "2021-03-05", "unset"},
        {"Seven", "7", "six"},
        // An initialize script rewrites the bound element before layout.
        {"Status", "DRAFT", "draft"},
        // A syntax error leaves the data as it was; the next script still runs.
        {"Note", "original", "original"},
        {"Later", "ran after the error", "never ran"},
        // Two calculations that read each other end 33 evaluations deep,
        // where the innermost reads null (0 in a sum): 33 - 0 = 33 ones.
        {"Ping", "33", "p"},
        {"Pong", "33", "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ValueAfter(on, c.caption), c.withScripts) << on;
        EXPECT_EQ(ValueAfter(off, c.caption), c.withoutScripts) << off;
    }
}

std::string OneFieldForm(const std::string& field) {
    return "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"f\" w=\"8.5in\" "
           "h=\"11in\">" +
           field + "</subform></template>";
}

// A FormCalc calculate error ends the run: 0 pages, its text as the last
// error and reported once with code 1 and flags 0. The same failure in an
// initialize or validate script does not.
TEST(XfaScriptsRender, FormCalcCalculateErrorsEndTheRun) {
    const std::string loop = "<script>while (1) do endwhile</script>";
    struct Case {
        const char* what;
        std::string field;
        int32_t pages;
        std::string error;  // "" when the run succeeds
    };
    const std::vector<Case> cases = {
        {"endless calculate",
         "<field name=\"a\" w=\"2in\" h=\"1in\"><calculate>" + loop + "</calculate></field>", 0,
         "XFA render: FormCalc evaluation step limit exceeded"},
        {"missing data in a calculate",
         "<field name=\"a\" w=\"2in\" "
         "h=\"1in\"><calculate><script>$data.nowhere.x</script></calculate></field>",
         0, "XFA render: "},
        {"endless initialize",
         "<field name=\"a\" w=\"2in\" h=\"1in\"><event activity=\"initialize\">" + loop + "</event></field>",
         1, ""},
        {"endless validate",
         "<field name=\"a\" w=\"2in\" h=\"1in\"><validate>" + loop + "</validate></field>", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle pdf(Start::kDocument);
        AddPacket(pdf.h, "template", OneFieldForm(c.field));
        AddPacket(pdf.h, "datasets", "<datasets><data><f><a>1</a></f></data></datasets>");
        std::vector<testsupport::Reported> reports;
        pdfSetOnErrorProc(pdf.h, &reports, testsupport::CollectReport);
        EXPECT_EQ(pdfRenderXFAForm(pdf.h), c.pages);
        EXPECT_EQ(pdfGetPageCount(pdf.h), c.pages);
        char buffer[300] = {};
        pdfGetXFALastErrorA(pdf.h, buffer, sizeof buffer);
        if (c.error.empty()) {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(std::string(buffer), "");
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, 1);
        EXPECT_EQ(reports[0].flags, 0);
        // A missing reference is named by the machine's own words after the prefix.
        EXPECT_EQ(reports[0].message.rfind(c.error, 0), 0u) << reports[0].message;
        EXPECT_GT(reports[0].message.size(), std::string("XFA render: ").size());
        EXPECT_EQ(std::string(buffer), reports[0].message);
    }
}

// A calculate script whose names hold letters past ASCII runs, and the
// field shows its result.
TEST(XfaScriptsRender, ScriptNamesWithLettersPastAsciiRun) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("names.pdf");
    {
        PdfHandle pdf(Start::kDocument, path);
        AddPacket(
            pdf.h, "template",
            OneFieldForm("<field name=\"a\" x=\"1in\" y=\"1in\" w=\"3in\" h=\"0.5in\"><calculate><script "
                         "contentType=\"application/x-javascript\">var s\xe4\xb8\x80 = 40; var "
                         "\xc3\xa9t\xc3\xa9 = 2; 'sum ' + (s\xe4\xb8\x80 + \xc3\xa9t\xc3\xa9)</script>"
                         "</calculate></field>"));
        AddPacket(pdf.h, "datasets", "<datasets><data><f><a>unset</a></f></data></datasets>");
        pdfSetXFAScriptEnabled(pdf.h, 1);
        ASSERT_EQ(pdfRenderXFAForm(pdf.h), 1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    const std::string text = RunTool({"pdftotext", "-layout", path, "-"}).output;
    EXPECT_NE(text.find("sum 42"), std::string::npos) << text;
    EXPECT_EQ(text.find("unset"), std::string::npos) << text;
}

// A failing validate script marks the field, but the drawing does not look
// at the mark: the field shows its value as a passing one does.
TEST(XfaScriptsRender, FailedValidationKeepsTheValueShown) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("validate.pdf");
    {
        PdfHandle pdf(Start::kDocument, path);
        AddPacket(pdf.h, "template",
                  OneFieldForm(
                      "<field name=\"a\" x=\"1in\" y=\"1in\" w=\"3in\" h=\"0.5in\"><validate><script>a &gt; 5"
                      "</script></validate></field>"
                      "<field name=\"b\" x=\"1in\" y=\"2in\" w=\"3in\" h=\"0.5in\"><validate><script "
                      "contentType=\"application/x-javascript\">throw 1</script></validate></field>"));
        AddPacket(pdf.h, "datasets",
                  "<datasets><data><f><a>4 apples</a><b>9 pears</b></f></data></datasets>");
        ASSERT_EQ(pdfRenderXFAForm(pdf.h), 1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    const std::string text = RunTool({"pdftotext", "-layout", path, "-"}).output;
    EXPECT_NE(text.find("4 apples"), std::string::npos) << text;
    EXPECT_NE(text.find("9 pears"), std::string::npos) << text;
}

// Two documents render scripted forms on two threads at once; each sees only
// its own data in every round.
TEST(XfaScriptsRender, TwoDocumentsOnTwoThreadsGetTheirOwnResults) {
    const std::string templ = OneFieldForm(
        "<field name=\"sum\" x=\"1in\" y=\"1in\" w=\"3in\" h=\"0.5in\"><calculate><script>Sum(row[*].n) * 2"
        "</script></calculate></field>"
        "<field name=\"js\" x=\"1in\" y=\"2in\" w=\"3in\" h=\"0.5in\"><calculate><script "
        "contentType=\"application/x-javascript\">this.rawValue * 3</script></calculate></field>"
        "<field name=\"init\" x=\"1in\" y=\"3in\" w=\"3in\" h=\"0.5in\"><event "
        "activity=\"initialize\"><script>"
        "$data.f.init = Concat(\"thread \", $data.f.init)</script></event></field>");
    // Thread 0: 2 * (1 + 2) = 6 and 3 * 11 = 33; thread 1: 2 * (10 + 20 + 30)
    // = 120 and 3 * 12 = 36.
    const std::string data[2] = {
        "<datasets><data><f><row><n>1</n></row><row><n>2</n></row><js>11</js><init>zero</init></f></data></"
        "datasets>",
        "<datasets><data><f><row><n>10</n></row><row><n>20</n></row><row><n>30</n></row><js>12</js>"
        "<init>one</init></f></data></datasets>"};
    const std::vector<std::string> expected[2] = {{"(6)", "(33)", "(thread zero)"},
                                                  {"(120)", "(36)", "(thread one)"}};
    std::vector<std::string> failures(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                PdfHandle pdf(Start::kDocument);
                pdfCreateXFAStreamA(pdf.h, "template", templ.data(), static_cast<uint32_t>(templ.size()));
                pdfCreateXFAStreamA(pdf.h, "datasets", data[t].data(), static_cast<uint32_t>(data[t].size()));
                if (pdfRenderXFAForm(pdf.h) != 1) {
                    failures[static_cast<size_t>(t)] = "render failed";
                    return;
                }
                pdfEditPage(pdf.h, 1);
                const std::string content = pdf.Content();
                pdfEndPage(pdf.h);
                for (const std::string& e : expected[t])
                    if (content.find(e) == std::string::npos) {
                        failures[static_cast<size_t>(t)] = "no " + e + " in round " + std::to_string(round);
                        return;
                    }
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
}

// A form of 400 slow calculations in either language: its scripts share one
// budget, so the render ends with its page, the stopped fields show their
// data, and the host is told once. Run in a child with its memory capped.
TEST(XfaScriptsRender, ManySlowScriptsShareTheFormsBudget) {
    constexpr int kFields = 400;
    constexpr int kColumns = 8;
    struct Case {
        const char* what;
        const char* script;
        const char* computed;  // what a script that ran shows; "" when none finishes
        bool ownBudgetToo;     // some scripts also run out of their own 250 ms
    };
    const Case cases[] = {
        // Each pass copies the growing text: about 12 ms a script here, so
        // the 400 outlast the form's budget even on a machine twice as
        // fast, while one still ends within its own 250 ms under the
        // sanitizers on a loaded machine; far below the step limit.
        {"FormCalc",
         "<script>var s = \"\" var i = 0 while (i &lt; 15000) do s = Concat(s, \"x\") i = i + 1 endwhile "
         "Concat(\"r\", Len(s))</script>",
         "r15000", false},
        {"JavaScript", "<script contentType=\"application/x-javascript\">for (;;) {}</script>", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string fields;
        std::string data;
        for (int k = 0; k < kFields; ++k) {
            const std::string name = "f" + std::to_string(k);
            fields += "<field name=\"" + name + "\" x=\"" + std::to_string(k % kColumns) + "in\" y=\"" +
                      std::to_string(0.5 + 0.2 * (k / kColumns)) + "in\" w=\"1in\" h=\"0.2in\"><calculate>" +
                      c.script + "</calculate></field>";
            data += "<" + name + ">d" + std::to_string(k) + "</" + name + ">";
        }
        testsupport::TempDir dir;
        const std::string path = dir.Path("many.pdf");
        const std::string templ = OneFieldForm(fields);
        const std::string datasets = "<datasets><data><f>" + data + "</f></data></datasets>";
        const int child = testsupport::RunInChild(
            [&] {
                PdfHandle pdf(Start::kDocument, path);
                pdfCreateXFAStreamA(pdf.h, "template", templ.data(), static_cast<uint32_t>(templ.size()));
                pdfCreateXFAStreamA(pdf.h, "datasets", datasets.data(),
                                    static_cast<uint32_t>(datasets.size()));
                std::vector<testsupport::Reported> reports;
                pdfSetOnErrorProc(pdf.h, &reports, testsupport::CollectReport);
                if (pdfRenderXFAForm(pdf.h) != 1) return 1;
                if (pdfCloseFile(pdf.h) != -1) return 2;
                const std::regex formBudget(
                    "XFA render: scripts exceeded the form's 2000ms execution budget "
                    "\\(([0-9]+) aborted, not evaluated\\)");
                int formWarnings = 0;
                int ownWarnings = 0;
                for (const testsupport::Reported& r : reports) {
                    std::smatch m;
                    if (r.code != 1 || r.flags != 0) return 3;
                    if (std::regex_match(r.message, m, formBudget) && std::stoi(m[1].str()) > 0)
                        ++formWarnings;
                    else if (r.message ==
                             "XFA render: script exceeded the 250ms execution budget (aborted, "
                             "not evaluated)")
                        ++ownWarnings;
                    else
                        return 4;
                }
                if (formWarnings != 1 || ownWarnings != (c.ownBudgetToo ? 1 : 0)) return 5;
                return 0;
            },
            [] { testsupport::LimitAddressSpaceAbove(rlim_t{256} << 20); });
        ASSERT_EQ(child, 0);
        // Every field is drawn, with its script's value or, stopped, its data.
        std::istringstream words(RunTool({"pdftotext", "-layout", path, "-"}).output);
        std::vector<std::string> shown;
        for (std::string w; words >> w;) shown.push_back(w);
        ASSERT_EQ(shown.size(), static_cast<size_t>(kFields));
        if (*c.computed) {
            EXPECT_EQ(shown.front(), c.computed);
        }
        EXPECT_EQ(shown.back(), "d" + std::to_string(kFields - 1));
        for (int k = 0; k < kFields; ++k) {
            if (shown[static_cast<size_t>(k)] != c.computed) {
                EXPECT_EQ(shown[static_cast<size_t>(k)], "d" + std::to_string(k));
            }
        }
    }
}

}  // namespace
