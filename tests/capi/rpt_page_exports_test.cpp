// A rendered report written as page pictures through rptExportA: SVG files
// per page, one HTML file and plain text, each judged by an independent
// reader, and every write failure told to the host with nothing left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva/rpt.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::RunTool;
using testsupport::SplitLines;
using testsupport::TempDir;
using testsupport::WriteFile;

// Goes into a single-quoted XML attribute as it stands and is later compared with the decoded
// symbol, so it must stay free of apostrophes, ampersands and angle brackets.
const char kQrText[] = "Zorva pages 123";

// A page header with a filled rectangle (red 0xCC, green 0x66, blue 0x33),
// an ellipse, a QR Code, lines of every dash style and text that needs
// escaping, over 60 detail rows: 28 rows fit a page, so three pages.
std::string PagesXml(const std::string& csv) {
    // The csv path is pasted into conn='...' unescaped, so it must not hold an apostrophe, & or <.
    // No page element is given, so the default page applies: 210 x 297 mm with 10 mm margins. That
    // leaves 277 mm of height, and (277 - 50) / 8 is 28.4, which puts rows 1 to 28, 29 to 56 and
    // 57 to 60 on the three pages.
    return "<report name='Pages'><datasources><datasource alias='o' provider='csv' conn='" + csv +
           "'/></datasources><styles><style name='Fill' backColor='0x3366CC'/></styles><bands>"
           "<band kind='pageheader' height='50'>"
           "<shape x='10' y='2' w='40' h='20' style='Fill'/>"
           "<shape x='10' y='24' w='20' h='10' shape='2'/>"
           "<barcode x='60' y='2' w='40' h='40' type='58' text='" +
           std::string(kQrText) +
           "'/>"
           "<text x='110' y='2' w='80' h='6'>a&lt;b &amp; \"q\" \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 "
           "\xE2\x82\xAC</text>"
           "<line orient='h' x='110' y='12' w='60'/>"
           "<line orient='h' x='110' y='16' w='60' dash='dot'/>"
           "<line orient='h' x='110' y='20' w='60' dash='dash' double='1'/>"
           "<line orient='h' x='110' y='24' w='60' dash='dashdot'/>"
           "<line orient='v' x='175' y='10' h='30'/>"
           "<line x='110' y='30' toX='170' toY='45'/>"
           "</band>"
           "<band kind='detail' data='o' height='8'><text w='40'>{{Name}}</text></band></bands></report>";
}

// The struct is zeroed first so that no field holds stack garbage if the call leaves it unwritten.
ZorvaRptErrorInfo LastError(void* engine) {
    ZorvaRptErrorInfo info;
    std::memset(&info, 0, sizeof info);
    rptGetLastError(engine, &info);
    return info;
}

// Joins code, context and message into one string, as in "9999 [rptExport] Could not write ...",
// so a single comparison checks all three and a failed assertion prints them together.
std::string Said(const ZorvaRptErrorInfo& e) {
    return std::to_string(e.code) + " [" + e.context + "] " + e.message;
}

// Runs the probe commands in order and stops at the first with a non-zero status. The caller then
// skips its test; under CI the added failure outweighs the skip, so a missing tool cannot pass
// unnoticed there.
bool ToolsPresent(const std::vector<std::vector<std::string>>& probes) {
    for (const auto& argv : probes)
        if (RunTool(argv).status != 0) {
            if (testsupport::UnderCi()) ADD_FAILURE() << argv[0] << " is missing; scripts/setup installs it";
            return false;
        }
    return true;
}

// Gives each test its own engine and a report already laid out on three pages, so the tests differ
// only in what they export.
class RptPageExportsTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp early and the test body does not run, but TearDown still does,
    // which is why it checks both handles for null. The API calls report success as -1 and failure
    // as 0.
    void SetUp() override {
        std::string csv = "Name\n";
        for (int i = 1; i <= 60; ++i) csv += "Row " + std::to_string(i) + "\n";
        WriteFile(dir_.Path("rows.csv"), csv);
        engine_ = rptCreateEngineA(nullptr, nullptr);
        ASSERT_NE(engine_, nullptr);
        const std::string xml = PagesXml(dir_.Path("rows.csv"));
        report_ = rptOpenReportMem(engine_, xml.data(), static_cast<int32_t>(xml.size()));
        ASSERT_NE(report_, nullptr) << Said(LastError(engine_));
        ASSERT_EQ(rptRender(report_), -1) << Said(LastError(engine_));
        ASSERT_EQ(rptGetPageCount(report_), 3);
    }
    // The report was opened on the engine, so it is closed first.
    void TearDown() override {
        if (report_) {
            EXPECT_EQ(rptCloseReport(report_), -1);
        }
        if (engine_) {
            EXPECT_EQ(rptDeleteEngine(engine_), -1);
        }
    }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. The
    // path therefore comes back even after a failed export, and the caller's own checks run on
    // whatever is there.
    std::string Export(int32_t target, const std::string& name) {
        const std::string path = dir_.Path(name);
        EXPECT_EQ(rptExportA(report_, target, path.c_str()), -1) << Said(LastError(engine_));
        return path;
    }

    TempDir dir_;
    void* engine_ = nullptr;
    void* report_ = nullptr;
};

// The page header repeats on each page, so all three SVG files must show the same rectangle and QR
// Code.
TEST_F(RptPageExportsTest, SvgPagesAreValidAndRenderAtPageSize) {
    if (!ToolsPresent({{"xmllint", "--version"}, {"rsvg-convert", "--version"}})) GTEST_SKIP();
    // Page 1 takes the given name; later pages get _p2 and _p3 before the extension. The missing
    // _p4 shows that no extra page was written.
    const std::string first = Export(ZORVA_RPT_EXPORT_SVG, "report.svg");
    const std::string pages[] = {first, dir_.Path("report_p2.svg"), dir_.Path("report_p3.svg")};
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("report_p4.svg")));
    for (const std::string& page : pages) {
        const testsupport::ToolResult lint = RunTool({"xmllint", "--noout", page});
        EXPECT_EQ(lint.status, 0) << page << ": " << lint.output;
        // 210 x 297 mm at rsvg-convert's 96 dpi; the rectangle's centre lies
        // at (40, 22) mm, margins of 10 mm included; the symbol as zxing reads it.
        const std::vector<std::string> facts = SplitLines(RunPython(R"(
import subprocess, sys, PIL.Image, zxingcpp
svg, png = sys.argv[1], sys.argv[2]
subprocess.run(['rsvg-convert', '-b', 'white', '-o', png, svg], check=True)
img = PIL.Image.open(png).convert('RGB')
print('size %d %d' % img.size)
print('fill %d %d %d' % img.getpixel((round(40 / 25.4 * 96), round(22 / 25.4 * 96))))
r = zxingcpp.read_barcode(img)
print('qr ' + (bytes(r.bytes).decode('latin-1') if r is not None and r.valid else '-'))
)",
                                                                    {page, page + ".png"}));
        // 210 / 25.4 * 96 is 793.7 and 297 / 25.4 * 96 is 1122.5, hence 794 x 1123. The
        // rectangle's centre is 10 + 10 + 20 = 40 mm across and 10 + 2 + 10 = 22 mm down, pixel
        // (151, 83). In 0x3366CC the low byte is red, so the fill reads 204, 102, 51.
        EXPECT_EQ(facts, (std::vector<std::string>{"size 794 1123", "fill 204 102 51",
                                                   std::string("qr ") + kQrText}))
            << page;
    }
    const std::string svg = ReadFile(first);
    EXPECT_NE(svg.find("viewBox=\"0 0 210 297\""), std::string::npos);
    // Looks for each pattern anywhere in page 1, without tying it to a particular line.
    for (const char* dash : {"stroke-dasharray=\"0.3,0.66\"", "stroke-dasharray=\"1.35,0.84\"",
                             "stroke-dasharray=\"1.35,0.72,0.18,0.72\""})
        EXPECT_NE(svg.find(dash), std::string::npos) << dash;
    EXPECT_NE(svg.find("a&lt;b &amp; &quot;q&quot; \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC"),
              std::string::npos);
}

// The script pushes opening tags on a stack and pops them on a matching end tag; a mismatched end
// tag or a tag left open lands in the "unbalanced" line. Void elements and self-closed tags stay
// off the stack because no end tag follows them.
TEST_F(RptPageExportsTest, HtmlParsesWithBalancedTags) {
    const std::string path = Export(ZORVA_RPT_EXPORT_HTML, "report.html");
    const std::vector<std::string> facts = SplitLines(RunPython(R"(
import html.parser, sys
VOID = {'meta', 'br', 'img', 'hr', 'input', 'link'}
class Check(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.bad, self.pages, self.texts = [], [], 0, []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if a.get('class') == 'page' and 'width:210mm;height:297mm;' in a.get('style', ''):
            self.pages += 1
        if tag not in VOID:
            self.stack.append(tag)
    def handle_startendtag(self, tag, attrs):
        pass
    def handle_endtag(self, tag):
        if self.stack and self.stack[-1] == tag:
            self.stack.pop()
        else:
            self.bad.append(tag)
    def handle_data(self, data):
        if data.startswith('a<b'):
            self.texts.append(data)
p = Check()
p.feed(open(sys.argv[1], encoding='utf-8').read())
p.close()
lines = ['pages %d' % p.pages, 'unbalanced ' + ' '.join(p.bad + p.stack)] + ['text ' + t for t in p.texts]
sys.stdout.buffer.write(''.join(l + '\n' for l in lines).encode('utf-8'))
)",
                                                                {path}));
    // The header text appears once per page, hence three times. The parser has already decoded the
    // entities, so it reads a<b here.
    EXPECT_EQ(facts,
              (std::vector<std::string>{"pages 3", "unbalanced ",
                                        "text a<b & \"q\" \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC",
                                        "text a<b & \"q\" \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC",
                                        "text a<b & \"q\" \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC"}));
    // The parsed text cannot prove how the characters were escaped, so the raw file is searched
    // too. Quotes stay literal in HTML, whereas the SVG text has &quot;.
    EXPECT_NE(ReadFile(path).find(">a&lt;b &amp; \"q\""), std::string::npos);
}

TEST_F(RptPageExportsTest, TextHasOnePartPerPage) {
    const std::string text = ReadFile(Export(ZORVA_RPT_EXPORT_TEXT, "report.txt"));
    std::vector<std::string> pages;
    // Splits at the three-byte separator FF CR LF. It stands between pages and not after the last
    // one: a trailing separator would yield a fourth, empty part and fail the count below.
    for (size_t from = 0;;) {
        const size_t feed = text.find("\f\r\n", from);
        pages.push_back(text.substr(from, feed == std::string::npos ? std::string::npos : feed - from));
        if (feed == std::string::npos) break;
        from = feed + 3;
    }
    ASSERT_EQ(pages.size(), 3u);
    // Both counters move only on an LF, and crlf only when a CR stands before it, so a single bare
    // LF makes them differ.
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ++lf, crlf += i > 0 && text[i - 1] == '\r';
    EXPECT_EQ(lf, crlf) << "every row ends with CR LF";
    // Detail rows start at x 10 mm: column 5 of the 2 mm grid.
    EXPECT_NE(pages[0].find("\r\n     Row 1\r\n"), std::string::npos);
    // Row 29 is the first row of page 2. The leading CR LF pins the five spaces to the start of a
    // line, and the trailing one keeps a name from matching a longer one, such as Row 1 in Row 10.
    EXPECT_NE(pages[1].find("\r\n     Row 29\r\n"), std::string::npos);
    EXPECT_NE(pages[2].find("\r\n     Row 60\r\n"), std::string::npos);
    EXPECT_EQ(pages[2].find("Row 28\r\n"), std::string::npos);
    EXPECT_NE(pages[0].find("a<b & \"q\" \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC"), std::string::npos);
}

// Every page target fails the same way: result 0, a 9999 error naming the
// path and the reason, and no file of this call left behind.
TEST_F(RptPageExportsTest, WriteFailuresAreReportedAndLeaveNoFile) {
    // Directories placed where a file should go make the export fail. The second one blocks only
    // the third SVG page, after two pages have been written.
    std::filesystem::create_directory(dir_.Path("folder"));
    std::filesystem::create_directory(dir_.Path("later_p3.svg"));
    const struct {
        int32_t target;
        // An empty failing means that the error names path itself.
        std::string path, failing, why;
        // Files the call had written before it failed, which it must remove again.
        std::vector<std::string> gone;
    } cases[] = {
        {ZORVA_RPT_EXPORT_HTML, dir_.Path("no/such/r.html"), "", std::strerror(ENOENT), {}},
        {ZORVA_RPT_EXPORT_TEXT, dir_.Path("no/such/r.txt"), "", std::strerror(ENOENT), {}},
        {ZORVA_RPT_EXPORT_SVG, dir_.Path("no/such/r.svg"), "", std::strerror(ENOENT), {}},
        {ZORVA_RPT_EXPORT_HTML, dir_.Path("folder"), "", "not a regular file", {}},
        {ZORVA_RPT_EXPORT_TEXT, dir_.Path("folder"), "", "not a regular file", {}},
        {ZORVA_RPT_EXPORT_SVG, dir_.Path("folder"), "", "not a regular file", {}},
        {ZORVA_RPT_EXPORT_SVG,
         dir_.Path("later.svg"),
         dir_.Path("later_p3.svg"),
         "not a regular file",
         {dir_.Path("later.svg"), dir_.Path("later_p2.svg")}},
    };
    // The same report serves all the cases, so a failed export must leave it usable for the next
    // one.
    for (const auto& c : cases) {
        const std::string failing = c.failing.empty() ? c.path : c.failing;
        EXPECT_EQ(rptExportA(report_, c.target, c.path.c_str()), 0) << c.target << " " << c.path;
        const ZorvaRptErrorInfo e = LastError(engine_);
        EXPECT_EQ(Said(e), "9999 [rptExport] Could not write " + failing + ": " + c.why) << c.target;
        for (const std::string& file : c.gone) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    // Cleaning up after a failure must not remove what was there before the call.
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("folder")));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("later_p3.svg")));

    // A write cut off part-way, by the file size limit of a child process.
    for (const int32_t target : {ZORVA_RPT_EXPORT_HTML, ZORVA_RPT_EXPORT_TEXT, ZORVA_RPT_EXPORT_SVG}) {
        const std::string path = dir_.Path("cut" + std::to_string(target));
        // The name has no extension and SVG already fails on page 1, so all three targets name the
        // same path in the error.
        const std::string expected = "9999 [rptExport] Could not write " + path + ": " + std::strerror(EFBIG);
        // Expectations that fail in a child process would not reach this test's result, so the
        // child answers with a number: 1 for an export that did not fail, 2 for a wrong error, 3
        // for a file left behind.
        const int result = testsupport::RunInChild(
            [&] {
                if (rptExportA(report_, target, path.c_str()) != 0) return 1;
                if (Said(LastError(engine_)) != expected) return 2;
                struct stat info {};
                // Only ENOENT proves that the file is gone; stat can fail for other reasons.
                return ::stat(path.c_str(), &info) != 0 && errno == ENOENT ? 0 : 3;
            },
            [] {
                // Writing past the limit raises SIGXFSZ, which ends the process by default. Once
                // it is ignored, the write fails with EFBIG and the export can report it.
                signal(SIGXFSZ, SIG_IGN);
                // The cap of 1000 bytes must stay below the size of each output, or the export
                // would succeed. It also lowers the hard limit, which an ordinary process cannot
                // raise again, so it is confined to the child.
                const rlimit cap{1000, 1000};
                setrlimit(RLIMIT_FSIZE, &cap);
            });
        EXPECT_EQ(result, 0) << target;
        EXPECT_FALSE(std::filesystem::exists(path)) << target;
    }
}

}  // namespace
