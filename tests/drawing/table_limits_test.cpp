// Tables given what they cannot hold or draw: a row count beyond the limit,
// cells that do not exist, a place or size no page can take. Each is
// refused with a reason and leaves the table and its document working.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "drawing/table_support.h"
#include "support/child_process.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/peak_memory.h"
#include "zorva.h"

using namespace testsupport;
using tabletest::TableDoc;

namespace {

bool HasTool(const std::string& tool) { return RunTool({tool, "-v"}).status != -1; }

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Two billion rows are refused before one is made: in a child held to 2 GB
// of address space, the call fails at once with a reason, the resident
// memory does not grow, and the table and the document go on to a clean
// file that shows the rows it really has.
TEST(TableLimits, HugeRowCountIsRefusedAndTheDocumentSaves) {
    if (!HasTool("qpdf") || !HasTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
    TempDir dir;
    const std::string path = dir.Path("rows.pdf");
    const int code = RunInChild(
        [&]() -> int {
            TableDoc doc(path);
            void* t = tblCreateTable(doc.pdf, 0, 3, 300, 20);
            if (tblAddRows(t, 2, 0) != 0) return 1;
            ResetPeak();
            const long long before = StatusBytes("VmHWM");
            for (const int32_t count : {2000000000, std::numeric_limits<int32_t>::max(), 1048575}) {
                pdfClearErrorLog(doc.pdf);
                if (tblAddRows(t, count, 10) != 0) return 2;
                if (!Contains(LastLoggedMessage(doc.pdf), "AddRows: ")) return 3;
                if (!Contains(LastLoggedMessage(doc.pdf), "1048576")) return 4;
            }
            const long long after = StatusBytes("VmHWM");
            if (before < 0 || after < 0 || after - before > (64ll << 20)) return 5;
            if (tblGetNumRows(t) != 2) return 6;
            if (tblAddRows(t, 1, 0) != 2) return 7;
            for (int r = 0; r < 3; ++r)
                tblSetCellTextA(t, r, 1, 0, 0, ("kept" + std::to_string(r)).c_str(), 0);
            if (tblDrawTable(t, 50, 50, 0) != 60.0f) return 8;
            tblDeleteTable(&t);
            pdfEndPage(doc.pdf);
            if (pdfCloseFile(doc.pdf) != -1) return 9;
            return 0;
        },
        [] {
#if !defined(__SANITIZE_ADDRESS__)
            const rlimit cap{2ull << 30, 2ull << 30};
            setrlimit(RLIMIT_AS, &cap);
#endif
        });
    ASSERT_EQ(code, 0) << "the child's failed check (-1: it died)";
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    const std::string text = RunTool({"pdftotext", path, "-"}).output;
    for (const char* word : {"kept0", "kept1", "kept2"})
        EXPECT_TRUE(Contains(text, word)) << word << " in " << text;
}

// A wide table reaches the cell limit (rows times columns) before the row
// limit: a row that would pass it is refused too, and nothing is added.
TEST(TableLimits, WideTablesStopAtTheCellLimit) {
    DocWithPage doc;
    struct Case {
        int32_t columns, count;
    };
    const Case cases[] = {{4194305, 1}, {2097153, 2}, {2, 2097153}};
    for (const Case& c : cases) {
        void* t = tblCreateTable(doc.h, 0, c.columns, 100, 1);
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(c.count == 1 ? tblAddRow(t, 0) : tblAddRows(t, c.count, 0), 0) << c.columns;
        const std::string message = LastLoggedMessage(doc.h);
        EXPECT_EQ(message.rfind(c.count == 1 ? "AddRow: " : "AddRows: ", 0), 0u) << message;
        EXPECT_TRUE(Contains(message, "4194304")) << message;
        EXPECT_EQ(tblGetNumRows(t), 0);
        tblDeleteTable(&t);
    }
}

// Every setter that takes a row or column answers 0 for one that does not
// exist, tells why, and writes nothing; -1 selects a range only where the
// setter takes ranges.
TEST(TableLimits, SettersOnMissingCellsFail) {
    struct Setter {
        const char* op;  // the name the message starts with
        bool range;      // takes -1 for every row or column
        std::function<int32_t(void*, int32_t, int32_t)> set;
    };
    static const uint16_t wide[] = {'x', 0};
    static const float comps[] = {1, 0, 0};
    static const float dash[] = {2, 2};
    static const uint8_t bytes[] = {1, 2, 3};
    void* inner = tblCreateTable(nullptr, 0, 1, 10, 10);
    const std::vector<Setter> setters = {
        {"SetFont", true, [](void* t, int r, int c) { return tblSetFontA(t, r, c, "Courier", 0); }},
        {"SetFont", true, [](void* t, int r, int c) { return tblSetFontW(t, r, c, wide, 0); }},
        {"SetFontSelMode", true, [](void* t, int r, int c) { return tblSetFontSelMode(t, r, c, 1); }},
        {"SetCellText", false, [](void* t, int r, int c) { return tblSetCellTextA(t, r, c, 0, 0, "x", 0); }},
        {"SetCellText", false, [](void* t, int r, int c) { return tblSetCellTextW(t, r, c, 0, 0, wide, 0); }},
        {"SetColor", false, [](void* t, int r, int c) { return tblSetColor(t, r, c, 0, 0, 0xFF); }},
        {"SetColorEx", true, [](void* t, int r, int c) { return tblSetColorEx(t, r, c, 0, comps, 3); }},
        {"SetColorEx", true, [](void* t, int r, int c) { return tblSetColorEx(t, r, c, 5, comps, 1); }},
        {"SetFlags", true, [](void* t, int r, int c) { return tblSetFlags(t, r, c, 8); }},
        {"SetCellOrientation", true,
         [](void* t, int r, int c) { return tblSetCellOrientation(t, r, c, 90); }},
        {"SetColOrRowSpan", false, [](void* t, int r, int c) { return tblSetColOrRowSpan(t, r, c, 2, 1); }},
        {"SetBoxProperty", true,
         [](void* t, int r, int c) { return tblSetBoxProperty(t, r, c, 0, 1, 1, 1, 1); }},
        {"SetCellDashPattern", true,
         [](void* t, int r, int c) { return tblSetCellDashPattern(t, r, c, 0, 0, dash, 2, 0); }},
        {"SetCellImage", false,
         [](void* t, int r, int c) { return tblSetCellImageA(t, r, c, 0, 0, 0, "a.png", 0, 0, 0); }},
        {"SetCellImage", false,
         [](void* t, int r, int c) { return tblSetCellImageW(t, r, c, 0, 0, 0, wide, 0, 0, 0); }},
        {"SetCellImageEx", false,
         [](void* t, int r, int c) { return tblSetCellImageEx(t, r, c, 0, 0, 0, bytes, 3, 0, 0, 0); }},
        {"SetCellTable", false,
         [inner](void* t, int r, int c) { return tblSetCellTable(t, r, c, 0, 0, inner); }},
        {"SetCellTemplate", false,
         [](void* t, int r, int c) { return tblSetCellTemplate(t, r, c, 0, 0, 0, 1, 0, 0); }},
        {"SetCellAction", false, [](void* t, int r, int c) { return tblSetCellAction(t, r, c, 1, 0); }},
        {"SetColWidth", false, [](void* t, int, int c) { return tblSetColWidth(t, c, 5); }},
        {"SetRowHeight", false, [](void* t, int r, int) { return tblSetRowHeight(t, r, 5); }},
    };
    // A table of 2 rows and 3 columns: the bad places and the -1 ranges.
    const std::pair<int, int> missing[] = {{2, 0}, {0, 3}, {-2, 0}, {0, -2}, {9, 9}, {INT32_MIN, 0}};
    const std::pair<int, int> ranges[] = {{-1, 0}, {0, -1}, {-1, -1}};
    DocWithPage doc;
    for (const Setter& s : setters) {
        void* t = tblCreateTable(doc.h, 0, 3, 300, 20);
        tblAddRows(t, 2, 0);
        const bool rowOnly = std::string(s.op) == "SetRowHeight";
        const bool colOnly = std::string(s.op) == "SetColWidth";
        for (const auto& [row, col] : missing) {
            if ((rowOnly && (row == 0 || row == 9)) || (colOnly && (col == 0 || col == 9))) continue;
            pdfClearErrorLog(doc.h);
            EXPECT_EQ(s.set(t, row, col), 0) << s.op << " at " << row << ", " << col;
            EXPECT_EQ(LastLoggedMessage(doc.h).rfind(std::string(s.op) + ": ", 0), 0u)
                << s.op << " at " << row << ", " << col << ": " << LastLoggedMessage(doc.h);
        }
        for (const auto& [row, col] : ranges) {
            if (rowOnly || colOnly) continue;
            EXPECT_EQ(s.set(t, row, col), s.range ? -1 : 0) << s.op << " at " << row << ", " << col;
        }
        EXPECT_EQ(s.set(t, 1, 2), -1) << s.op;
        EXPECT_EQ(tblGetNumRows(t), 2) << s.op;
        EXPECT_EQ(tblGetNumCols(t), 3) << s.op;
        tblDeleteTable(&t);
    }
    // A table without a document has nowhere to tell, and still fails.
    void* lone = tblCreateTable(nullptr, 0, 1, 10, 10);
    EXPECT_EQ(tblSetCellTextA(lone, 0, 0, 0, 0, "x", 0), 0);
    EXPECT_EQ(tblSetColWidth(lone, 1, 5), 0);
    EXPECT_FLOAT_EQ(tblGetTableWidth(lone), 10);
    tblDeleteTable(&lone);
    tblDeleteTable(&inner);
}

// A table placed or sized where no page reaches draws nothing: each case
// on a page of its own, which mutool finds empty; the row cursor stays and
// the same table draws where it belongs afterwards.
TEST(TableLimits, AbsurdPlaceOrSizeDrawsNothing) {
    if (!HasTool("qpdf") || !HasTool("pdftotext") || !HasTool("mutool")) GTEST_SKIP() << "tools missing";
    static const float nan = std::numeric_limits<float>::quiet_NaN();
    static const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float x, y, maxHeight;
        std::function<void(void*)> shape;  // makes the table itself absurd
    };
    const Case cases[] = {
        {"x NaN", nan, 50, 0, {}},
        {"y infinite", 50, inf, 0, {}},
        {"x -infinite", -inf, 50, 0, {}},
        {"x 1e30", 1e30f, 50, 0, {}},
        {"y -1e20", 50, -1e20f, 0, {}},
        {"maxHeight NaN", 50, 50, nan, {}},
        {"maxHeight infinite", 50, 50, inf, {}},
        {"maxHeight -1e30", 50, 50, -1e30f, {}},
        {"column 1e30 wide", 50, 50, 0, [](void* t) { tblSetColWidth(t, 1, 1e30f); }},
        {"column NaN wide", 50, 50, 0, [](void* t) { tblSetColWidth(t, 0, nan); }},
        {"columns 3e8 together", 50, 50, 0, [](void* t) { tblSetTableWidth(t, 3e8f, 0); }},
        {"row NaN high", 50, 50, 0, [](void* t) { tblSetRowHeight(t, 1, nan); }},
        {"row -1e30 high", 50, 50, 0, [](void* t) { tblSetRowHeight(t, 0, -1e30f); }},
        {"font size 1e30", 50, 50, 0, [](void* t) { tblSetFontSize(t, 1e30f); }},
        {"grid width infinite", 50, 50, 0, [](void* t) { tblSetGridWidth(t, inf, 1); }},
    };
    TempDir dir;
    const std::string path = dir.Path("absurd.pdf");
    {
        TableDoc doc(path);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            if (i > 0) {
                pdfEndPage(doc.pdf);
                pdfAppend(doc.pdf);
            }
            void* t = tblCreateTable(doc.pdf, 0, 2, 200, 20);
            tblAddRows(t, 2, 0);
            tblSetCellTextA(t, 0, 0, 0, 0, "absurd", 0);
            if (c.shape) c.shape(t);
            pdfClearErrorLog(doc.pdf);
            EXPECT_EQ(tblDrawTable(t, c.x, c.y, c.maxHeight), 0.0f) << c.what;
            EXPECT_EQ(LastLoggedMessage(doc.pdf).rfind("DrawTable: ", 0), 0u)
                << c.what << ": " << LastLoggedMessage(doc.pdf);
            EXPECT_EQ(tblHaveMore(t), 0) << c.what;
            EXPECT_EQ(tblGetNextRow(t), 0) << c.what;  // the cursor is still before the first row
            tblDeleteTable(&t);
        }
        pdfEndPage(doc.pdf);
        pdfAppend(doc.pdf);
        void* t = tblCreateTable(doc.pdf, 0, 2, 200, 20);
        tblAddRows(t, 2, 0);
        tblSetCellTextA(t, 1, 1, 0, 0, "sound", 0);
        EXPECT_FLOAT_EQ(tblDrawTable(t, 50, 50, 0), 40);
        tblDeleteTable(&t);
        doc.Close();
    }
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    for (size_t i = 0; i < std::size(cases); ++i) {
        bool ok = false;
        const std::vector<TraceOp> ops = MutoolTrace(path, static_cast<int>(i) + 1, &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ops.empty()) << cases[i].what << ": " << ops.size() << " operations, first "
                                 << (ops.empty() ? "" : ops[0].kind);
    }
    const std::string last =
        RunTool({"pdftotext", "-f", std::to_string(std::size(cases) + 1), path, "-"}).output;
    EXPECT_TRUE(Contains(last, "sound")) << last;
    bool ok = false;
    EXPECT_FALSE(MutoolTrace(path, static_cast<int>(std::size(cases)) + 1, &ok).empty());
    EXPECT_FALSE(Contains(RunTool({"pdftotext", path, "-"}).output, "absurd"));
}
