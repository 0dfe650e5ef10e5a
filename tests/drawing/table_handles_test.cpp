// Every tbl* export given something that is no live table answers its
// failure value and touches nothing; a table outliving its document or a
// nested table draws nothing of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// One tbl* export bound to fixed arguments, so that a single loop can run it on each bad handle.
// The handle is the only parameter left open.
struct Call {
    const char* name;
    // Integer, float and pointer answers are brought to one double for a single comparison. An
    // export without a result goes through the comma operator and yields 0, so for it the check is
    // only that the call returns and logs nothing.
    std::function<double(void*)> run;  // the export's result as a number
    // 0 except for tblGetFirstRow and tblGetNextRow, which answer -1 because 0 is a valid row
    // index there.
    double failure;
};

// The arrays are static because the lambdas use them after this function has returned; a static
// also needs no capture.
std::vector<Call> AllCalls() {
    static const uint16_t wide[] = {'x', 0};
    static const float comps[] = {1, 0, 0};
    static const uint8_t bytes[] = {1, 2, 3};
    // Typed null for the row output of tblGetNextHeight. It is a plain local, so its lambda
    // captures it by value.
    int32_t* noRow = nullptr;
    return {
        {"tblDrawTable", [](void* t) { return tblDrawTable(t, 0, 0, 0); }, 0},
        {"tblAddColumn", [](void* t) { return tblAddColumn(t, 0, 10); }, 0},
        {"tblAddRow", [](void* t) { return tblAddRow(t, 10); }, 0},
        {"tblAddRows", [](void* t) { return tblAddRows(t, 2, 10); }, 0},
        {"tblDeleteRow", [](void* t) { return tblDeleteRow(t, 0), 0; }, 0},
        {"tblDeleteRows", [](void* t) { return tblDeleteRows(t), 0; }, 0},
        {"tblDeleteCol", [](void* t) { return tblDeleteCol(t, 0), 0; }, 0},
        {"tblClearRow", [](void* t) { return tblClearRow(t, 0, 0), 0; }, 0},
        {"tblClearColumn", [](void* t) { return tblClearColumn(t, 0, 0), 0; }, 0},
        {"tblClearContent", [](void* t) { return tblClearContent(t, 0), 0; }, 0},
        {"tblSetColWidth", [](void* t) { return tblSetColWidth(t, 0, 5); }, 0},
        {"tblSetRowHeight", [](void* t) { return tblSetRowHeight(t, 0, 5); }, 0},
        {"tblSetTableWidth", [](void* t) { return tblSetTableWidth(t, 100, 0), 0; }, 0},
        {"tblSetGridWidth", [](void* t) { return tblSetGridWidth(t, 1, 1); }, 0},
        {"tblSetFontSize", [](void* t) { return tblSetFontSize(t, 9); }, 0},
        {"tblSetFontA", [](void* t) { return tblSetFontA(t, -1, -1, "Courier", 0); }, 0},
        {"tblSetFontW", [](void* t) { return tblSetFontW(t, -1, -1, wide, 0); }, 0},
        {"tblSetFontSelMode", [](void* t) { return tblSetFontSelMode(t, -1, -1, 1); }, 0},
        {"tblSetCellTextA", [](void* t) { return tblSetCellTextA(t, 0, 0, 0, 0, "x", 0); }, 0},
        {"tblSetCellTextW", [](void* t) { return tblSetCellTextW(t, 0, 0, 0, 0, wide, 0); }, 0},
        {"tblSetColor", [](void* t) { return tblSetColor(t, 0, 0, 0, 0, 1); }, 0},
        {"tblSetColorEx", [](void* t) { return tblSetColorEx(t, -1, -1, 0, comps, 3); }, 0},
        {"tblSetFlags", [](void* t) { return tblSetFlags(t, -1, -1, 4); }, 0},
        {"tblGetFlags", [](void* t) { return tblGetFlags(t, 0, 0); }, 0},
        {"tblSetCellOrientation", [](void* t) { return tblSetCellOrientation(t, -1, -1, 90); }, 0},
        {"tblSetColOrRowSpan", [](void* t) { return tblSetColOrRowSpan(t, 0, 0, 2, 1); }, 0},
        {"tblSetBoxProperty", [](void* t) { return tblSetBoxProperty(t, -1, -1, 0, 1, 1, 1, 1); }, 0},
        {"tblSetCellDashPattern", [](void* t) { return tblSetCellDashPattern(t, -1, -1, 0, 0, comps, 2, 0); }, 0},
        {"tblSetCellImageA", [](void* t) { return tblSetCellImageA(t, 0, 0, 0, 0, 0, "a.png", 0, 0, 0); }, 0},
        {"tblSetCellImageW", [](void* t) { return tblSetCellImageW(t, 0, 0, 0, 0, 0, wide, 0, 0, 0); }, 0},
        {"tblSetCellImageEx", [](void* t) { return tblSetCellImageEx(t, 0, 0, 0, 0, 0, bytes, 3, 0, 0, 0); }, 0},
        {"tblSetCellTable", [](void* t) { return tblSetCellTable(t, 0, 0, 0, 0, t); }, 0},
        {"tblSetCellTemplate", [](void* t) { return tblSetCellTemplate(t, 0, 0, 0, 0, 0, 1, 0, 0); }, 0},
        {"tblSetCellAction", [](void* t) { return tblSetCellAction(t, 0, 0, 1, 0); }, 0},
        {"tblGetNumCols", [](void* t) { return tblGetNumCols(t); }, 0},
        {"tblGetNumRows", [](void* t) { return tblGetNumRows(t); }, 0},
        {"tblGetTableWidth", [](void* t) { return tblGetTableWidth(t); }, 0},
        {"tblGetTableHeight", [](void* t) { return tblGetTableHeight(t); }, 0},
        {"tblGetFirstRow", [](void* t) { return tblGetFirstRow(t); }, -1},
        {"tblGetNextRow", [](void* t) { return tblGetNextRow(t); }, -1},
        {"tblGetNextHeight", [noRow](void* t) { return tblGetNextHeight(t, noRow, 100); }, 0},
        {"tblHaveMore", [](void* t) { return tblHaveMore(t); }, 0},
        {"tblGetPDFInstance", [](void* t) { return tblGetPDFInstance(t) ? 1.0 : 0.0; }, 0},
        {"tblSetPDFInstance", [](void* t) { return tblSetPDFInstance(t, nullptr), 0; }, 0},
    };
}

}  // namespace

// Runs the whole call list on four handles that are not live tables, then checks that a live table
// of the same document kept its shape.
TEST(TableHandles, NoLiveTableGivesTheFailureValue) {
    DocWithPage doc;
    void* deleted = tblCreateTable(doc.h, 0, 2, 100, 10);
    tblAddRow(deleted, 10);
    // tblDeleteTable sets the variable it is given to null, so the old address has to be copied
    // first.
    void* stale = deleted;
    tblDeleteTable(&deleted);
    EXPECT_EQ(deleted, nullptr);
    // Its address is a valid, non-null pointer that tblCreateTable never returned.
    int unregistered = 0;
    const std::pair<const char*, void*> handles[] = {
        {"unregistered", &unregistered}, {"document", doc.h}, {"deleted table", stale}, {"null", nullptr}};
    // A live table keeps its state while the others are called.
    void* live = tblCreateTable(doc.h, 0, 3, 90, 10);
    for (const auto& [what, handle] : handles) {
        // Cleared once per handle, so the count after the loop covers all calls made with it. Even
        // the document's own handle, passed as a table, must leave no message on that document.
        pdfClearErrorLog(doc.h);
        for (const Call& call : AllCalls())
            EXPECT_EQ(call.run(handle), call.failure) << call.name << " with a " << what << " handle";
        EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0) << what;
    }
    EXPECT_EQ(tblGetNumCols(live), 3);
    EXPECT_EQ(tblGetNumRows(live), 0);
    // Deleting a stale handle again deletes nothing, and never the live table.
    void* again = stale;
    // Works on a copy because the variable is set to null for a stale handle as well.
    tblDeleteTable(&again);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(tblGetNumCols(live), 3);
    // A null address, as opposed to the address of a null handle, is accepted too.
    tblDeleteTable(nullptr);
    tblDeleteTable(&live);
}

// A table whose document is gone draws nothing; a nested table deleted
// since it was set is skipped.
TEST(TableHandles, DeletedDocumentAndNestedTableAreNotUsed) {
    // The test owns this document itself, since it deletes it further down while the table t is
    // still alive.
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfAppend(pdf);
    void* t = tblCreateTable(pdf, 0, 2, 200, 20);
    void* inner = tblCreateTable(pdf, 0, 1, 50, 10);
    tblAddRow(t, 20);
    tblAddRow(inner, 10);
    EXPECT_EQ(tblSetCellTable(t, 0, 0, 0, 0, inner), -1);
    // Cell (0, 0) of t was set to this table and is not reset before the next draw.
    tblDeleteTable(&inner);
    // The result is the height drawn: the one row of 20 points, even though the nested table is
    // gone.
    EXPECT_FLOAT_EQ(tblDrawTable(t, 10, 700, 0), 20);
    EXPECT_EQ(tblGetPDFInstance(t), pdf);
    pdfDeletePDF(pdf);
    // The same call that gave 20 above; only the deletion of the document lies between them.
    EXPECT_FLOAT_EQ(tblDrawTable(t, 10, 700, 0), 0);
    // The rows belong to the table, not the document, so they can still be read, and t still has
    // to be deleted by its owner.
    EXPECT_EQ(tblGetNumRows(t), 1);
    tblDeleteTable(&t);
}

// Failures about the document are told on its error channel.
TEST(TableHandles, DocumentFailuresAreReported) {
    PdfHandle doc(Start::kDocument);
    void* t = tblCreateTable(doc.h, 0, 2, 200, 20);
    tblAddRow(t, 20);
    // No page is open until the pdfAppend below, so nothing is drawn and the height is 0.
    EXPECT_FLOAT_EQ(tblDrawTable(t, 10, 700, 0), 0);
    EXPECT_EQ(LastMessage(doc.h), "DrawTable: No open page!");
    // 0 means failure here: the table already holds row 0, so a successful call would answer index
    // 1.
    EXPECT_EQ(tblAddRows(t, -2, 10), 0);
    EXPECT_EQ(LastMessage(doc.h), "AddRows: Invalid value!");
    EXPECT_EQ(tblGetNumRows(t), 1);
    pdfAppend(doc.h);
    // The font is looked for when the table is drawn, which is why the message checked below
    // starts with DrawTable.
    tblSetFontA(t, 0, 0, "No Such Font Family", 0);
    tblSetCellTextA(t, 0, 0, 0, 0, "x", 0);
    // A font that cannot be loaded is reported but does not stop the draw; the row still counts
    // its 20 points.
    EXPECT_FLOAT_EQ(tblDrawTable(t, 10, 700, 0), 20);
    EXPECT_EQ(LastMessage(doc.h), "DrawTable: Font \"No Such Font Family\" cannot be loaded!");
    tblDeleteTable(&t);
}

// The model's answers through the exports: shape, range setters and the
// column defaults rows added later copy.
TEST(TableModel, ShapeAndRangeSetters) {
    // A column count of -5 becomes 1. Without a document the model still works, but drawing gives
    // 0.
    void* t = tblCreateTable(nullptr, 0, -5, 120, 15);
    EXPECT_EQ(tblGetNumCols(t), 1);
    EXPECT_FLOAT_EQ(tblGetTableWidth(t), 120);
    EXPECT_EQ(tblGetPDFInstance(t), nullptr);
    EXPECT_FLOAT_EQ(tblDrawTable(t, 0, 0, 0), 0);
    // The answer is the index of the new row, so this 0 is a success.
    EXPECT_EQ(tblAddRow(t, 0), 0);
    EXPECT_EQ(tblAddRow(t, -3), 1);
    // Heights of 0 and -3 both fall back to the table's default of 15, hence 2 x 15 = 30.
    EXPECT_FLOAT_EQ(tblGetTableHeight(t), 30);
    // Adding several rows answers the index of the first new one: rows 2 to 4 follow rows 0 and 1.
    EXPECT_EQ(tblAddRows(t, 3, 10), 2);
    EXPECT_EQ(tblGetNumRows(t), 5);
    // Unlike tblAddRow, this answers the new number of columns, not an index: 1 becomes 2, then 3.
    EXPECT_EQ(tblAddColumn(t, 0, 100), 2);
    EXPECT_EQ(tblAddColumn(t, 1, 200), 3);
    tblSetTableWidth(t, 300, 0);  // 200, 120, 100 scaled to 300
    EXPECT_FLOAT_EQ(tblGetTableWidth(t), 300);
    // Row -1 writes every row and the defaults; column -1 every column.
    EXPECT_EQ(tblSetFlags(t, -1, 2, 8), -1);
    // Row 5 is made after the flags were set, so its 8 in column 2 can only come from the
    // defaults; column 1 was not written and stays 0.
    EXPECT_EQ(tblAddRow(t, 10), 5);
    EXPECT_EQ(tblGetFlags(t, 5, 2), 8);
    EXPECT_EQ(tblGetFlags(t, 5, 1), 0);
    // A real row with column -1 writes that row alone, so row 1 keeps 0 in column 0.
    EXPECT_EQ(tblSetFlags(t, 0, -1, 2), -1);
    EXPECT_EQ(tblGetFlags(t, 0, 0), 2);
    EXPECT_EQ(tblGetFlags(t, 1, 0), 0);
    // Row 9 lies beyond rows 0 to 5, and column 7 below beyond columns 0 to 2. The image setter
    // takes no ranges, so its row -1 fails as well.
    EXPECT_EQ(tblSetFontSelMode(t, 9, 0, 1), 0);
    EXPECT_EQ(tblSetBoxProperty(t, 0, 7, 0, 1, 1, 1, 1), 0);
    EXPECT_EQ(tblSetCellImageA(t, -1, 0, 0, 0, 0, "a.png", 0, 0, 0), 0);
    // Clearing the row also resets its flags: cell (0, 0) goes from 2 back to 0.
    tblClearRow(t, 0, 0);
    EXPECT_EQ(tblGetFlags(t, 0, 0), 0);
    tblDeleteTable(&t);
}
