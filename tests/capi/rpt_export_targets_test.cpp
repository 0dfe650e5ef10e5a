// The table targets of rptExport as a host sees them: the sample report's
// CSV, JSON, XML, XLSX and XLS files read back by independent readers, and
// every way a write can fail told through the engine's last error with
// nothing left at the path.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/report_samples.h"
#include "support/child_process.h"
#include "support/oracle.h"
#include "zorva/rpt.h"

namespace {

using testsupport::RunPython;
using testsupport::RunTool;
using testsupport::TempDir;

// Exports one rendered sample report to five table formats and checks both the good files and the
// failed writes. The fixture creates an engine, opens the sample from memory and renders it, so a
// test starts with a finished document and an own temporary folder. One test writes the five files
// and hands the folder to a Python script together with the expected columns and rows as JSON. The
// other aims the same targets at paths that cannot be written and reads the engine's last error
// after each refusal.
struct TTarget {
    int32_t code;
    const char* file;
};
// The file names are shared with kReadBack, which opens s.csv, s.json, s.xml, s.xlsx and s.xls by
// name, so a renamed entry must be renamed in the script too.
const TTarget kTableTargets[] = {{ZORVA_RPT_EXPORT_CSV, "s.csv"},
                                 {ZORVA_RPT_EXPORT_JSON, "s.json"},
                                 {ZORVA_RPT_EXPORT_XML, "s.xml"},
                                 {ZORVA_RPT_EXPORT_XLSX, "s.xlsx"},
                                 {ZORVA_RPT_EXPORT_XLS, "s.xls"}};

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The comma goes before an item with a non-zero index, so an empty list gives [] and two items
// give ["a","b"].
std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonString(items[i]);
    return out + "]";
}

class RptExportTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = rptCreateEngineA(nullptr, nullptr);
        ASSERT_NE(engine_, nullptr);
        const std::string xml = rptsamples::SampleReportXml();
        report_ = rptOpenReportMem(engine_, xml.data(), static_cast<int32_t>(xml.size()));
        ASSERT_NE(report_, nullptr) << LastError().message;
        ASSERT_EQ(rptRender(report_), -1) << LastError().message;
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so either handle may still be
    // null here. The report is closed before the engine it was opened on.
    void TearDown() override {
        if (report_) rptCloseReport(report_);
        if (engine_) rptDeleteEngine(engine_);
    }
    ZorvaRptErrorInfo LastError() const {
        ZorvaRptErrorInfo info{};
        rptGetLastError(engine_, &info);
        return info;
    }
    void* engine_ = nullptr;
    void* report_ = nullptr;
    TempDir dir_;
};

// Each reader's view of the table: the header row and the data rows as
// values, cells that read as numbers (by Python's own reading of the text)
// expected as numbers in the two workbooks.
const char kReadBack[] = R"PY(
import csv, json, re, sys, zipfile
import xml.etree.ElementTree as ET
import olefile, openpyxl, xlrd
folder, pages = sys.argv[1], int(sys.argv[2])
cols, rows = json.loads(sys.argv[3]), json.loads(sys.argv[4])
number = re.compile(r'[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z')
typed = [[float(c) if number.match(c) else c for c in r] for r in rows]
def say(name, got, want):
    print(name, 'ok' if got == want else 'differs: %r, expected %r' % (got, want))
with open(folder + '/s.csv', newline='', encoding='utf-8') as f:
    say('csv', list(csv.reader(f)), [cols] + rows)
with open(folder + '/s.json', encoding='utf-8') as f:
    j = json.load(f)
say('json', (j['pageCount'], [list(r) for r in j['rows']], [list(r.values()) for r in j['rows']]),
    (pages, [cols] * len(rows), rows))
root = ET.parse(folder + '/s.xml').getroot()
say('xml', (root.tag, root.get('pageCount'), [list(e.attrib) for e in root], [[e.get(c) for c in cols] for e in root]),
    ('report', str(pages), [cols] * len(rows), rows))
def cells(values):
    return [[v if isinstance(v, str) else ('' if v is None else float(v)) for v in r] for r in values]
book = openpyxl.load_workbook(folder + '/s.xlsx')
sheet = book['Report']
say('xlsx', cells(sheet.iter_rows(values_only=True)), [cols] + typed)
z = zipfile.ZipFile(folder + '/s.xlsx')
say('zip', (z.testzip(), [i.compress_type for i in z.infolist()]), (None, [0] * 5))
x = xlrd.open_workbook(folder + '/s.xls').sheet_by_index(0)
say('xls', [[c.value for c in x.row(r)] for r in range(x.nrows)], [cols] + typed)
kinds = [[x.cell_type(r + 1, c) for c in range(len(cols))] for r in range(len(rows))]
say('xls kinds', kinds, [[xlrd.XL_CELL_NUMBER if isinstance(v, float) else xlrd.XL_CELL_TEXT for v in r] for r in typed])
say('ole', olefile.OleFileIO(folder + '/s.xls').listdir(), [['Workbook']])
)PY";

TEST_F(RptExportTargetsTest, IndependentReadersReadBackTheTable) {
    for (const TTarget& t : kTableTargets)
        ASSERT_EQ(rptExportA(report_, t.code, dir_.Path(t.file).c_str()), -1)
            << t.file << ": " << LastError().message;
    // The text starts with one bracket, so a size above 1 means that a row is already there and a
    // comma is due.
    std::string rows = "[";
    for (const auto& row : rptsamples::SampleRows()) rows += (rows.size() > 1 ? "," : "") + JsonList(row);
    rows += "]";
    const std::string out = RunPython(kReadBack, {dir_.Path(""), std::to_string(rptGetPageCount(report_)),
                                                  JsonList(rptsamples::SampleColumns()), rows});
    // The script prints one line per check in this order; a mismatch replaces ok by the value
    // found and the value expected, so the failure text shows the difference.
    EXPECT_EQ(out, "csv ok\njson ok\nxml ok\nxlsx ok\nzip ok\nxls ok\nxls kinds ok\nole ok\n");
    const testsupport::ToolResult unzip = RunTool({"unzip", "-t", dir_.Path("s.xlsx")});
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
}

// A missing directory, a directory in place of the file, and a write cut
// off part-way by the file size limit of a child process.
TEST_F(RptExportTargetsTest, FailedWritesNameThePathAndLeaveNothing) {
    const std::string folder = dir_.Path("folder");
    std::filesystem::create_directory(folder);
    for (const TTarget& t : kTableTargets) {
        const std::string missing = dir_.Path(std::string("no/such/") + t.file);
        struct Case {
            std::string path, why;
        };
        // The first path fails because its parent folder does not exist, the second because it
        // names an existing folder; the reason after the path differs accordingly.
        for (const Case& c : {Case{missing, std::strerror(ENOENT)}, Case{folder, "not a regular file"}}) {
            EXPECT_EQ(rptExportA(report_, t.code, c.path.c_str()), 0) << t.file;
            const ZorvaRptErrorInfo e = LastError();
            EXPECT_EQ(e.code, 9999) << t.file;
            EXPECT_STREQ(e.context, "rptExport") << t.file;
            EXPECT_EQ(std::string(e.message), "Could not write " + c.path + ": " + c.why) << t.file;
        }
        // The refused export must not have replaced or removed the folder that stood at its path.
        EXPECT_TRUE(std::filesystem::is_directory(folder));

        const std::string cut = dir_.Path(t.file);
        const std::string expected = "Could not write " + cut + ": " + std::strerror(EFBIG);
        // The limit and the ignored signal are process-wide, so the export runs in a child and the
        // test process keeps its own settings. The exit code tells which check failed: 1 the
        // export's result, 2 the code or context, 3 the message, 4 a file left behind.
        const int result = testsupport::RunInChild(
            [&] {
                if (rptExportA(report_, t.code, cut.c_str()) != 0) return 1;
                const ZorvaRptErrorInfo e = LastError();
                if (e.code != 9999 || std::string(e.context) != "rptExport") return 2;
                if (std::string(e.message) != expected) return 3;
                struct stat info {};
                // The conditional applies to the whole && expression: 0 is returned just when stat
                // fails and the reason is that nothing exists at the path.
                return ::stat(cut.c_str(), &info) != 0 && errno == ENOENT ? 0 : 4;
            },
            [] {
                // By default SIGXFSZ ends the process; when it is ignored, the write that passes
                // the limit fails with EFBIG, which is the reason the expected message names.
                signal(SIGXFSZ, SIG_IGN);
                // Smaller than any of the sample's files.
                const rlimit cap{64, 64};
                setrlimit(RLIMIT_FSIZE, &cap);
            });
        EXPECT_EQ(result, 0) << t.file;
        EXPECT_FALSE(std::filesystem::exists(cut)) << t.file;
    }
}

}  // namespace
