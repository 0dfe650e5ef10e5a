// The tbl* exports: tables as handles, their model setters, drawing and the
// row cursor that spreads a table over pages.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "drawing/table_draw.h"
#include "drawing/table_model.h"
#include "foundation/unicode_text.h"
#include "foundation/wide_text.h"
#include "zorva/tbl.h"

using namespace zorva;

namespace {

// Lets a host build tables through opaque handles, fill and style their cells, draw them and step
// through their rows. Exports that work on a table mostly go through WithTable, which passes the
// handle, the answer for failure and the body on to WithObject. Most setters hand the model's yes
// or no to Written, which answers -1 or 0 and tells the reason on the table's document. That
// document is looked up from pdfHandle at each use, so a table may have none. The paging exports
// share one cursor, nextRow, kept in the table itself.
template <class R, class Body>
R WithTable(void* table, R failure, Body&& body, const char* exportName = __builtin_FUNCTION()) noexcept {
    return WithObject<TZorvaTable>(table, failure, body, exportName);
}

// Gives a body without an answer the dummy result 0 that WithTable needs, then drops it.
// exportName is passed on by hand: its default is the name of the calling function, which inside
// this helper would be WithTableVoid instead of the export.
template <class Body>
void WithTableVoid(void* table, Body&& body, const char* exportName = __builtin_FUNCTION()) noexcept {
    WithTable(
        table, 0,
        [&](TZorvaTable& t) {
            body(t);
            return 0;
        },
        exportName);
}

// The document a table draws into, looked up now: null once it is deleted.
TRuzuvAduDoc* TableDoc(const TZorvaTable& table) { return ResolveHandleAs<TRuzuvAduDoc>(table.pdfHandle); }

// Refuses on the table's document, when it has one (a table without a
// document has no channel to tell): "<op>: <reason>", answering 0.
int32_t Refused(const TZorvaTable& t, std::string_view op, const std::string& reason) {
    if (TRuzuvAduDoc* doc = TableDoc(t)) Refuse(*doc, kErrInvalidValue, kErrClassArgument, op, reason);
    return 0;
}

// What is wrong with a place, "" when the cell, or with ranges allowed the
// range, exists.
std::string MissingCell(const TZorvaTable& t, int32_t row, int32_t col, bool ranges) {
    // The column is tested before the row, so a place wrong in both is told as a missing column.
    // With ranges, -1 passes for either index or for both at once.
    if (!(t.ValidCol(col) || (ranges && col == -1)))
        return "There is no column " + std::to_string(col) + " in a table of " + std::to_string(t.numCols) +
               " columns!";
    if (!(t.ValidRow(row) || (ranges && row == -1)))
        return "There is no row " + std::to_string(row) + " in a table of " + std::to_string(t.RowCount()) +
               " rows!";
    return {};
}

// A setter's answer: -1 when it wrote, else 0 with the reason told.
int32_t Written(const TZorvaTable& t, bool ok, std::string_view op, int32_t row, int32_t col, bool ranges) {
    // Success leaves before MissingCell builds any string, so the reason is worked out only for a
    // refused call.
    if (ok) return -1;
    std::string reason = MissingCell(t, row, col, ranges);
    // An empty reason means the place exists, so the model refused one of the other arguments and
    // only the general text fits.
    return Refused(t, op, reason.empty() ? std::string("Invalid value!") : reason);
}

// Refuses count more rows past the limits; true when they fit.
bool RowsFitOrRefuse(const TZorvaTable& t, int64_t count, std::string_view op) {
    // The check alone changes nothing in the table, so callers run it before they add the first
    // row.
    if (t.RowsFit(count)) return true;
    Refused(t, op,
            std::to_string(count) + " more rows for a table of " + std::to_string(t.RowCount()) +
                " rows and " + std::to_string(t.numCols) + " columns pass the limit of " +
                std::to_string(kMaxTableRows) + " rows and " + std::to_string(kMaxTableCells) + " cells!");
    return false;
}

// The font style of a host style value: a weight of 600 and up (bits 20
// and up) or, for values without a weight, the value 2 gives bold; the
// value 1 gives italic.
int32_t TableFontStyle(uint32_t style) {
    int32_t bits = 0;
    // 0x25800000 is 600 shifted left by 20. A style of 0x2BC00000 (weight 700) is bold, while
    // 0x19000002 (weight 400) is not, because the value 2 counts only below 0x00400000.
    if (style >= 0x25800000u || (style < 0x00400000u && (style & 2))) bits |= 1;
    // The two low bits trade places between host and model: italic is 1 in the host style but 2 in
    // the result, and bold is 2 there but 1 here. A host style of 3 still gives 3.
    if (style & 1) bits |= 2;
    return bits;
}

// A colour component 0..1 as a byte, halves rounded away from zero.
uint32_t ComponentByte(float component) {
    double v = static_cast<double>(component) * 255;
    // Must come before the clamp: a NaN would pass through it unchanged, and an infinity would
    // become a large number instead of 0.
    if (!std::isfinite(v)) v = 0;
    // Keeps the value inside what llround can return; beyond the range of long long its result is
    // unspecified.
    v = std::clamp(v, -1e12, 1e12);
    // 0.5 gives 127.5 and so 128. Only the low eight bits are kept, so values outside 0..1 wrap
    // instead of stopping at the ends: 1.5 gives 383, which leaves 127.
    return static_cast<uint32_t>(std::llround(v)) & 0xFF;
}

// Decodes the host's bytes as WinAnsi. Null gives empty text, but a length of 0 does not: both 0
// and 0xFFFFFFFF mean that no length is given.
std::u16string CellTextA(const char* text, uint32_t length) {
    if (!text) return {};
    if (length == 0 || length == 0xFFFFFFFFu) return WinAnsiDecode(BytesFromHost(text));
    // With a real length exactly that many bytes are read, zero bytes included, so the text needs
    // no terminator.
    return WinAnsiDecode(std::string_view(text, length));
}

// The wide twin of CellTextA. The length is signed here, so 0 and every negative value mean that
// none is given; a positive one counts 16-bit units, not bytes.
std::u16string CellTextW(const uint16_t* text, int32_t length) {
    if (!text) return {};
    if (length <= 0) return U16FromHost(text);
    // uint16_t and char16_t are distinct types of the same size, hence the cast before the units
    // are copied.
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

// Shared by the narrow and wide font exports, with C as their character type. They pass their own
// names in, since the default of WithTable would report this helper. A null name goes to the model
// as an empty string, and the host style is translated by TableFontStyle first.
template <class C>
int32_t SetFont(void* table, int32_t row, int32_t col, const C* name, uint32_t style,
                const char* exportName) {
    return WithTable(
        table, 0,
        [&](TZorvaTable& t) {
            return Written(
                t, t.SetCellFont(row, col, name ? NarrowText(name) : std::string(), TableFontStyle(style)),
                "SetFont", row, col, true);
        },
        exportName);
}

// Shared by the two exports that take an image from a file. The model's SetCellImage accepts both
// a path and bytes; here the bytes stay empty, while tblSetCellImageEx leaves the path empty. A
// null file becomes an empty path, so the decision is left to the model.
template <class C>
int32_t SetCellImageFile(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign, int32_t vAlign,
                         const C* file, int32_t number, float width, float height, const char* exportName) {
    return WithTable(
        table, 0,
        [&](TZorvaTable& t) {
            return Written(
                t,
                t.SetCellImage(row, col, flag != 0, hAlign, vAlign, width, height,
                               file ? Utf8Text(file) : std::string(), {}, static_cast<uint32_t>(number)),
                "SetCellImage", row, col, false);
        },
        exportName);
}

}  // namespace

// The unnamed second parameter is ignored. The new table is owned by the unique_ptr until it is
// registered; after that it lives until tblDeleteTable is called with its handle.
ZORVA_API void* tblCreateTable(void* pdf, int32_t, int32_t numCols, float width, float defRowHeight) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        auto table = std::make_unique<TZorvaTable>(numCols, width, defRowHeight);
        // A pdf that does not resolve to a document is not stored. The table is still created, but
        // it has no document to draw into or to report refusals on.
        if (ResolveHandleAs<TRuzuvAduDoc>(pdf)) table->pdfHandle = pdf;
        void* handle = const_cast<void*>(GHandleTable()->Register(table.get()));
        // Released only after Register has returned: if that throws, the unique_ptr still frees
        // the table.
        table.release();
        return handle;
    });
}

// Takes the address of the host's variable so that it can be set to null. That happens even when
// the handle no longer names a table; in that case nothing is deleted.
ZORVA_API void tblDeleteTable(void** table) {
    if (!table) return;
    Guarded(0, [&] {
        if (TZorvaTable* t = ResolveHandleAs<TZorvaTable>(*table)) {
            // The handle leaves the registry before the object is freed, so it cannot resolve to
            // freed memory in between.
            GHandleTable()->Unregister(*table);
            delete t;
        }
        *table = nullptr;
        return 0;
    });
}

// Answers what DrawTable returns, narrowed to float. 0 also stands for a bad handle, a table
// without a document, a document with no current page and an exception, so the host must look at
// the document's errors to tell them apart.
ZORVA_API float tblDrawTable(void* table, float x, float y, float maxHeight) {
    return WithTable(table, 0.0f, [&](TZorvaTable& t) {
        TRuzuvAduDoc* doc = TableDoc(t);
        if (!doc) return 0.0f;
        // Caught here, where doc is at hand, so that the exception is reported on the table's
        // document under the name DrawTable.
        try {
            if (!doc->content.open || doc->content.currentPage < 0) return NoPage(*doc, "DrawTable", 0.0f);
            return static_cast<float>(DrawTable(*doc, t, x, y, maxHeight));
        } catch (...) {
            ReportCurrentException(doc, "DrawTable");
            return 0.0f;
        }
    });
}

ZORVA_API int32_t tblAddColumn(void* table, int32_t insertFirst, float width) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // A new column adds a cell to every row, so the limit depends on the rows already there;
        // that is why the message gives the row count and the cell limit.
        if (!t.ColumnFits())
            return Refused(t, "AddColumn",
                           "A column more for " + std::to_string(t.RowCount()) +
                               " rows passes the limit of " + std::to_string(kMaxTableCells) + " cells!");
        return t.AddColumn(insertFirst != 0, width);
    });
}

ZORVA_API int32_t tblAddRow(void* table, float height) {
    // The limit is checked first and AddRow runs only when the row fits; a refusal answers 0.
    return WithTable(table, 0,
                     [&](TZorvaTable& t) { return RowsFitOrRefuse(t, 1, "AddRow") ? t.AddRow(height) : 0; });
}

// Adds count rows of one height and answers the index of the first of them: a table that had 5
// rows answers 5. The batch is all or nothing, both for the limits and for memory.
ZORVA_API int32_t tblAddRows(void* table, int32_t count, float height) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // A negative count is refused on its own, before it can reach the limit check or the loop.
        if (count < 0) {
            if (TRuzuvAduDoc* doc = TableDoc(t)) RefuseInvalid(*doc, "AddRows");
            return 0;
        }
        // Tests the whole batch at once, so the loop cannot run into the limit halfway.
        if (!RowsFitOrRefuse(t, count, "AddRows")) return 0;
        const int32_t first = t.RowCount();
        try {
            for (int32_t i = 0; i < count; ++i) t.AddRow(height);
        } catch (const std::bad_alloc&) {
            // All or none: the rows that were made go again, so the memory
            // is back for the document.
            t.rows.resize(static_cast<size_t>(first));
            // rows and rowHeights run in parallel and are indexed by the same row number, so both
            // must be cut back to the same length, even if AddRow had grown only one of them when
            // it threw.
            t.rowHeights.resize(static_cast<size_t>(first));
            return Refused(t, "AddRows", "Out of memory!");
        }
        return first;
    });
}

// The host gets no answer, and the index goes to the model as given; no refusal is raised here for
// a row that does not exist.
ZORVA_API void tblDeleteRow(void* table, int32_t row) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.DeleteRow(row); });
}

ZORVA_API void tblDeleteRows(void* table) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.DeleteAllRows(); });
}

ZORVA_API void tblDeleteCol(void* table, int32_t col) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.DeleteCol(col); });
}

// The last parameter is ignored, as it is in tblClearColumn and tblClearContent.
ZORVA_API void tblClearRow(void* table, int32_t row, uint32_t) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.ClearRowContent(row); });
}

ZORVA_API void tblClearColumn(void* table, int32_t col, uint32_t) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.ClearColContent(col); });
}

ZORVA_API void tblClearContent(void* table, uint32_t) {
    WithTableVoid(table, [&](TZorvaTable& t) { t.ClearAllContent(); });
}

ZORVA_API int32_t tblSetColWidth(void* table, int32_t col, float width) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // The index is checked here because SetColWidth's outcome is not looked at. Row 0 is only
        // a filler: without ranges, MissingCell finds the bad column before it comes to the row.
        if (!t.ValidCol(col)) return Written(t, false, "SetColWidth", 0, col, false);
        t.SetColWidth(col, width);
        return -1;
    });
}

ZORVA_API int32_t tblSetRowHeight(void* table, int32_t row, float height) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // Here column 0 is the filler. MissingCell looks at columns first, so it must be one that
        // exists for the message to name the row.
        if (!t.ValidRow(row)) return Written(t, false, "SetRowHeight", row, 0, false);
        t.SetRowHeight(row, height);
        return -1;
    });
}

ZORVA_API void tblSetTableWidth(void* table, float width, float minColWidth) {
    WithTableVoid(table, [&](TZorvaTable& t) {
        // Stored before SetTableWidth is called, so the new minimum is already in the table while
        // the widths are being set.
        t.minColWidth = minColWidth;
        t.SetTableWidth(width);
    });
}

ZORVA_API int32_t tblSetGridWidth(void* table, float horizontal, float vertical) {
    // Both widths are stored as given, with no range check, so the only failure is a handle that
    // cannot be used.
    return WithTable(table, 0, [&](TZorvaTable& t) {
        t.gridHorzWidth = horizontal;
        t.gridVertWidth = vertical;
        return -1;
    });
}

ZORVA_API int32_t tblSetFontSize(void* table, float size) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        t.fontSize = size;
        // A size of 0 or less turns the flag off but is still stored in fontSize, so code that
        // reads the size must look at fontSizeSet first.
        t.fontSizeSet = size > 0;
        return -1;
    });
}

ZORVA_API int32_t tblSetFontA(void* table, int32_t row, int32_t col, const char* fontName, uint32_t style) {
    return SetFont(table, row, col, fontName, style, "tblSetFontA");
}

ZORVA_API int32_t tblSetFontW(void* table, int32_t row, int32_t col, const uint16_t* fontName, uint32_t style) {
    return SetFont(table, row, col, fontName, style, "tblSetFontW");
}

ZORVA_API int32_t tblSetFontSelMode(void* table, int32_t row, int32_t col, int32_t mode) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetCellFontSelMode(row, col, mode), "SetFontSelMode", row, col, true);
    });
}

ZORVA_API int32_t tblSetCellTextA(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  const char* text, uint32_t length) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // Null text becomes an empty string and the call goes on, so the alignments still reach
        // the model. The place must be a single cell: -1 is told as a missing row or column.
        return Written(t, t.SetCellText(row, col, hAlign, vAlign, CellTextA(text, length)), "SetCellText",
                       row, col, false);
    });
}

ZORVA_API int32_t tblSetCellTextW(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  const uint16_t* text, int32_t length) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetCellText(row, col, hAlign, vAlign, CellTextW(text, length)), "SetCellText",
                       row, col, false);
    });
}

// Sets the background only, and hands the packed colour on unchanged. The two integers after col
// are ignored; for the text colour, the host uses tblSetColorEx.
ZORVA_API int32_t tblSetColor(void* table, int32_t row, int32_t col, int32_t, int32_t, uint32_t color) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // One cell only: -1 is no range here.
        return Written(t, t.Cell(row, col) && t.SetCellBg(row, col, color), "SetColor", row, col, false);
    });
}

// Builds the packed colour from components, red in the low byte. One or two components give a grey
// from the first, so {0.5} gives 0x808080; from three on they are red, green and blue, so {1, 0.5,
// 0} gives 0x0080FF, and further ones are ignored.
ZORVA_API int32_t tblSetColorEx(void* table, int32_t row, int32_t col, int32_t kind, const float* components,
                                uint32_t count) {
    // Guards the read of components[0] below. It answers 0 without telling a reason, as the table
    // has not been looked up yet.
    if (count == 0 || !components) return 0;
    return WithTable(table, 0, [&](TZorvaTable& t) {
        const uint32_t red = ComponentByte(components[0]);
        const uint32_t green = count >= 3 ? ComponentByte(components[1]) : red;
        const uint32_t blue = count >= 3 ? ComponentByte(components[2]) : red;
        const uint32_t color = red | (green << 8) | (blue << 16);
        // The place is checked up front because the results of the two setters are not used.
        // Unlike tblSetColor, this export accepts -1 as a range.
        if (!MissingCell(t, row, col, true).empty()) return Written(t, false, "SetColorEx", row, col, true);
        // Kind 0 is the background and kind 5 the text colour. Any other kind changes nothing and
        // still answers -1.
        if (kind == 0)
            t.SetCellBg(row, col, color);
        else if (kind == 5)
            t.SetCellTextColor(row, col, color);
        return -1;
    });
}

ZORVA_API int32_t tblSetFlags(void* table, int32_t row, int32_t col, int32_t flags) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetCellFlags(row, col, flags), "SetFlags", row, col, true);
    });
}

ZORVA_API int32_t tblGetFlags(void* table, int32_t row, int32_t col) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        const TTableCell* cell = t.Cell(row, col);
        // A missing cell answers 0 without a refusal, just like a cell with no flags set. -1 is
        // not expanded to a range here.
        return cell ? cell->flags : 0;
    });
}

ZORVA_API int32_t tblSetCellOrientation(void* table, int32_t row, int32_t col, int32_t orientation) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetCellOrientation(row, col, orientation), "SetCellOrientation", row, col, true);
    });
}

ZORVA_API int32_t tblSetColOrRowSpan(void* table, int32_t row, int32_t col, int32_t span, int32_t isColumn) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetCellSpan(row, col, span, isColumn != 0), "SetColOrRowSpan", row, col, false);
    });
}

ZORVA_API int32_t tblSetBoxProperty(void* table, int32_t row, int32_t col, int32_t code, float left, float right,
                                    float top, float bottom) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t, t.SetBoxProperty(row, col, code, left, right, top, bottom), "SetBoxProperty", row,
                       col, true);
    });
}

ZORVA_API int32_t tblSetCellDashPattern(void* table, int32_t row, int32_t col, int32_t side, int32_t kind,
                                        const float* pattern, uint32_t count, float phase) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // No pattern to read draws the side solid: zeros are no dash array.
        std::vector<double> values;
        // Copies count floats into doubles, so the host's array must hold at least that many. With
        // a null pattern, count is not looked at.
        if (pattern) values.assign(pattern, pattern + count);
        return Written(t, t.SetCellDashPattern(row, col, side, kind, values, phase), "SetCellDashPattern",
                       row, col, true);
    });
}

ZORVA_API int32_t tblSetCellImageA(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                   int32_t vAlign, const char* file, int32_t number, float width, float height) {
    return SetCellImageFile(table, row, col, flag, hAlign, vAlign, file, number, width, height, "tblSetCellImageA");
}

ZORVA_API int32_t tblSetCellImageW(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                   int32_t vAlign, const uint16_t* file, int32_t number, float width,
                                   float height) {
    return SetCellImageFile(table, row, col, flag, hAlign, vAlign, file, number, width, height, "tblSetCellImageW");
}

ZORVA_API int32_t tblSetCellImageEx(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                    int32_t vAlign, const void* buffer, uint32_t size, int32_t number, float width,
                                    float height) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        std::vector<uint8_t> bytes;
        // The image bytes are copied, so the host may free its buffer after the call. A null
        // buffer or a size of 0 leaves the vector empty, and the model is asked all the same.
        if (buffer && size > 0) {
            const auto* p = static_cast<const uint8_t*>(buffer);
            bytes.assign(p, p + size);
        }
        return Written(t,
                       t.SetCellImage(row, col, flag != 0, hAlign, vAlign, width, height, std::string(),
                                      std::move(bytes), static_cast<uint32_t>(number)),
                       "SetCellImageEx", row, col, false);
    });
}

ZORVA_API int32_t tblSetCellTable(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  void* subTable) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // The inner table must be alive at this moment. If not, the refusal is reported on the
        // outer table's document as a bad handle, not as a bad place.
        if (!ResolveHandleAs<TZorvaTable>(subTable)) {
            if (TRuzuvAduDoc* doc = TableDoc(t)) RefuseHandle(*doc, "SetCellTable");
            return 0;
        }
        // The cell is given the handle, not the object it resolved to just above.
        return Written(t, t.SetCellTable(row, col, hAlign, vAlign, subTable), "SetCellTable", row, col,
                       false);
    });
}

ZORVA_API int32_t tblSetCellTemplate(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                     int32_t vAlign, int32_t tmpl, float width, float height) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        return Written(t,
                       t.SetCellTemplate(row, col, flag != 0, hAlign, vAlign, static_cast<uint32_t>(tmpl),
                                         width, height),
                       "SetCellTemplate", row, col, false);
    });
}

ZORVA_API int32_t tblSetCellAction(void* table, int32_t row, int32_t col, int32_t action, int32_t highlight) {
    return WithTable(table, 0, [&](TZorvaTable& t) {
        // The action number is passed on without a lookup here; a refusal for an existing cell is
        // told as an invalid value.
        return Written(t, t.SetCellAction(row, col, static_cast<uint32_t>(action), highlight),
                       "SetCellAction", row, col, false);
    });
}

ZORVA_API int32_t tblGetNumCols(void* table) {
    return WithTable(table, 0, [&](TZorvaTable& t) { return t.numCols; });
}

ZORVA_API int32_t tblGetNumRows(void* table) {
    return WithTable(table, 0, [&](TZorvaTable& t) { return t.RowCount(); });
}

ZORVA_API float tblGetTableWidth(void* table) {
    return WithTable(table, 0.0f, [&](TZorvaTable& t) { return static_cast<float>(t.TableWidth()); });
}

ZORVA_API float tblGetTableHeight(void* table) {
    return WithTable(table, 0.0f, [&](TZorvaTable& t) { return static_cast<float>(t.TableHeight()); });
}

ZORVA_API int32_t tblGetFirstRow(void* table) {
    // Calls WithObject directly because a bad handle must answer -1 here: 0 is a real row index
    // and would look like a first row.
    return WithObject<TZorvaTable>(table, 0, OnBadHandle<int32_t>{-1}, [&](TZorvaTable& t) {
        // The cursor goes back to the start even when the table is empty and the answer is -1.
        t.nextRow = 0;
        return t.RowCount() > 0 ? 0 : -1;
    });
}

// Moves the cursor first and then answers it. With 3 rows, after tblGetFirstRow, the calls answer
// 1, 2 and -1. The cursor keeps growing past the end, so later calls go on answering -1 until it
// is reset or rows are added beyond it.
ZORVA_API int32_t tblGetNextRow(void* table) {
    return WithObject<TZorvaTable>(table, 0, OnBadHandle<int32_t>{-1}, [&](TZorvaTable& t) {
        const int32_t old = t.nextRow;
        // Stops before old + 1 would overflow, which is undefined for a signed integer.
        if (old == INT32_MAX) return -1;
        t.nextRow = old + 1;
        // The test on old keeps a cursor that is still negative after the step from being answered
        // as a row.
        return old >= -1 && t.nextRow < t.RowCount() ? t.nextRow : -1;
    });
}

// Adds up the rows from the cursor on that fit into maxHeight, without moving the cursor. Heights
// of 20, 20 and 30 with a maxHeight of 50 give 40 and set lastRow to 2.
ZORVA_API float tblGetNextHeight(void* table, int32_t* lastRow, float maxHeight) {
    return WithTable(table, 0.0f, [&](TZorvaTable& t) {
        // A negative cursor counts as row 0, since the index is cast to size_t below.
        const int32_t start = std::max(t.nextRow, 0);
        double sum = 0;
        int32_t r = start;
        for (; r < t.RowCount(); ++r) {
            const double next = sum + t.rowHeights[static_cast<size_t>(r)];
            // A row that ends exactly at maxHeight still fits. If the very first row is too tall,
            // the answer is 0 and lastRow is the start row.
            if (next > maxHeight) break;
            sum = next;
        }
        // Despite its name this is the row after the last one that fits, so it equals the row
        // count when the rest of the table fits. The host may pass null.
        if (lastRow) *lastRow = r;
        return static_cast<float>(sum);
    });
}

ZORVA_API int32_t tblHaveMore(void* table) {
    return WithTable(table, 0, [&](TZorvaTable& t) { return t.haveMore ? -1 : 0; });
}

ZORVA_API void* tblGetPDFInstance(void* table) {
    // Answers the stored handle without looking it up, so it may name a document that has been
    // deleted.
    return WithTable(table, static_cast<void*>(nullptr),
                     [&](TZorvaTable& t) { return const_cast<void*>(t.pdfHandle); });
}

ZORVA_API void tblSetPDFInstance(void* table, void* pdf) {
    // Stored without the check tblCreateTable makes. If it does not resolve to a document,
    // TableDoc gives null: refusals are then not told and drawing answers 0.
    WithTableVoid(table, [&](TZorvaTable& t) { t.pdfHandle = pdf; });
}
