/*
 * Holds a table's cells, sizes and settings and changes them; it does no drawing. Rows, row
 * heights, column widths and numCols have to stay in step, so the methods that add or delete
 * change them together. Attribute setters go through ForRange, which can cover a whole row, column
 * or table and also feeds the defaults that AddRow copies. Content setters go through Cell and
 * touch one existing cell. Spans and codes are stored unchecked and interpreted when the table is
 * drawn.
 */
#include "drawing/table_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zorva {

// A table has at least one column and starts without rows. The width is shared equally using the
// corrected numCols, so a cols of 0 does not divide by zero.
TZorvaTable::TZorvaTable(int32_t cols, double width, double rowHeight)
    : numCols(std::max(cols, 1)), tableWidth(width), defaultRowHeight(rowHeight) {
    colWidths.assign(static_cast<size_t>(numCols), width / numCols);
}

// Asks whether count more rows stay within the row and cell limits, and changes nothing. AddRow
// does not ask, so its caller must. The sums are done in 64 bits, where they cannot wrap.
bool TZorvaTable::RowsFit(int64_t count) const {
    const int64_t rowsAfter = int64_t{RowCount()} + count;
    return count >= 0 && rowsAfter <= kMaxTableRows && rowsAfter * std::max(numCols, 0) <= kMaxTableCells;
}

// The same question for one more column. The first test keeps the increment in AddColumn from
// overflowing.
bool TZorvaTable::ColumnFits() const {
    return numCols < INT32_MAX && int64_t{RowCount()} * (int64_t{numCols} + 1) <= kMaxTableCells;
}

// Appends a row and returns its index. A height of 0 or less means the default height.
int32_t TZorvaTable::AddRow(double height) {
    if (height <= 0) height = defaultRowHeight;
    const size_t cols = static_cast<size_t>(std::max(numCols, 0));
    // The defaults apply only while they hold one cell per column; otherwise the new row gets
    // blank cells.
    if (colDefaults.size() == cols)
        rows.push_back(colDefaults);
    else
        rows.emplace_back(cols);
    rowHeights.push_back(height);
    return RowCount() - 1;
}

// Adds the column to the widths and to each row, and returns the new number of columns, not an
// index. Inserting first moves the existing cells one column to the right.
int32_t TZorvaTable::AddColumn(bool insertFirst, double width) {
    if (insertFirst)
        colWidths.insert(colWidths.begin(), width);
    else
        colWidths.push_back(width);
    for (auto& row : rows) {
        if (insertFirst)
            row.insert(row.begin(), TTableCell{});
        else
            row.emplace_back();
    }
    return ++numCols;
}

void TZorvaTable::DeleteCol(int32_t col) {
    if (!ValidCol(col)) return;
    // Erasing by position relies on each row holding a cell for this column.
    for (auto& row : rows) row.erase(row.begin() + col);
    colWidths.erase(colWidths.begin() + col);
    --numCols;
}

// An index out of range is ignored. Cells and height go together, since both lists share the row
// index.
void TZorvaTable::DeleteRow(int32_t row) {
    if (!ValidRow(row)) return;
    rows.erase(rows.begin() + row);
    rowHeights.erase(rowHeights.begin() + row);
}

void TZorvaTable::DeleteAllRows() {
    rows.clear();
    rowHeights.clear();
}

void TZorvaTable::SetColWidth(int32_t col, double width) {
    if (ValidCol(col)) colWidths[static_cast<size_t>(col)] = width;
}

void TZorvaTable::SetRowHeight(int32_t row, double height) {
    if (ValidRow(row)) rowHeights[static_cast<size_t>(row)] = height;
}

void TZorvaTable::SetTableWidth(double width) {
    // Written as a negation so that NaN is refused as well as 0 and negative widths.
    if (!(width > 0)) return;
    const double sum = TableWidth();
    if (sum > 0) {
        for (double& w : colWidths) {
            // Scales in proportion: 100 and 300 set to 200 become 50 and 150. With a minimum of 60
            // the first stays at 60, so the columns then add up to 210. The sum is taken before
            // the loop, which changes the widths.
            w = w * width / sum;
            if (minColWidth > 0 && w < minColWidth) w = minColWidth;
        }
    } else if (numCols > 0) {
        for (double& w : colWidths) w = width / numCols;
    }
    tableWidth = width;
}

// The actual sum of the columns, which can differ from the tableWidth field after columns are
// added, deleted or widened.
double TZorvaTable::TableWidth() const {
    double sum = 0;
    for (double w : colWidths) sum += w;
    return sum;
}

double TZorvaTable::TableHeight() const {
    double sum = 0;
    for (double h : rowHeights) sum += h;
    return sum;
}

// Null for a position outside the table. The pointer is good until rows or columns are added or
// removed, as that may move the cells.
TTableCell* TZorvaTable::Cell(int32_t row, int32_t col) {
    if (!ValidRow(row) || !ValidCol(col)) return nullptr;
    auto& cells = rows[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < cells.size() ? &cells[static_cast<size_t>(col)] : nullptr;
}

const TTableCell* TZorvaTable::Cell(int32_t row, int32_t col) const {
    // The cast lets both forms share one lookup, which modifies nothing.
    return const_cast<TZorvaTable*>(this)->Cell(row, col);
}

// Applies write to the chosen cells, with -1 standing for all rows or all columns. False, with
// nothing written, if another index is out of range. Row -1 with column 2 changes column 2 in the
// present rows and in the defaults, and succeeds even on a table without rows.
template <class Write>
bool TZorvaTable::ForRange(int32_t row, int32_t col, Write write) {
    if (col != -1 && !ValidCol(col)) return false;
    const int32_t first = col == -1 ? 0 : col;
    const int32_t last = col == -1 ? numCols : col + 1;
    auto writeRow = [&](std::vector<TTableCell>& cells) {
        for (int32_t c = first; c < last && static_cast<size_t>(c) < cells.size(); ++c)
            write(cells[static_cast<size_t>(c)]);
    };
    if (row == -1) {
        // Rows added later copy the defaults, so they inherit the values.
        colDefaults.resize(static_cast<size_t>(std::max(numCols, 0)));
        for (auto& cells : rows) writeRow(cells);
        writeRow(colDefaults);
        return true;
    }
    if (!ValidRow(row)) return false;
    writeRow(rows[static_cast<size_t>(row)]);
    return true;
}

bool TZorvaTable::SetCellBg(int32_t row, int32_t col, uint32_t color) {
    return ForRange(row, col, [&](TTableCell& cell) {
        // The separate marker lets any colour value, 0 included, count as set.
        cell.hasBgColor = true;
        cell.bgColor = color;
    });
}

bool TZorvaTable::SetCellTextColor(int32_t row, int32_t col, uint32_t color) {
    return ForRange(row, col, [&](TTableCell& cell) {
        cell.hasTextColor = true;
        cell.textColor = color;
    });
}

bool TZorvaTable::SetCellFlags(int32_t row, int32_t col, int32_t flags) {
    // Bit 4 is the no-wrap flag. anyNoWrap is not taken back when the flag goes; a stale true
    // merely makes the drawing scan the cells for nothing.
    if (flags & 4) anyNoWrap = true;
    return ForRange(row, col, [&](TTableCell& cell) { cell.flags = flags; });
}

bool TZorvaTable::SetCellOrientation(int32_t row, int32_t col, int32_t orientation) {
    return ForRange(row, col, [&](TTableCell& cell) { cell.orientation = orientation; });
}

bool TZorvaTable::SetCellFontSelMode(int32_t row, int32_t col, int32_t mode) {
    return ForRange(row, col, [&](TTableCell& cell) { cell.fontSelMode = mode; });
}

bool TZorvaTable::SetCellFont(int32_t row, int32_t col, const std::string& name, int32_t style) {
    return ForRange(row, col, [&](TTableCell& cell) {
        cell.fontName = name;
        cell.fontStyle = style;
    });
}

// Gives one side a dash pattern. The drawing numbers the sides 0 left, 1 bottom, 2 right, 3 top,
// and an empty pattern leaves the line solid.
bool TZorvaTable::SetCellDashPattern(int32_t row, int32_t col, int32_t side, int32_t kind,
                                     const std::vector<double>& pattern, double phase) {
    return ForRange(row, col, [&](TTableCell& cell) {
        cell.hasDash = true;
        cell.dashSide = side;
        cell.dashKind = kind;
        cell.dashPattern = pattern;
        cell.dashPhase = phase;
    });
}

// With code 0 the drawing takes a to d as the widths of the left, right, upper and lower sides, in
// place of the grid widths. This order differs from that of the dashed side.
bool TZorvaTable::SetBoxProperty(int32_t row, int32_t col, int32_t code, double a, double b, double c, double d) {
    return ForRange(row, col, [&](TTableCell& cell) {
        cell.hasBoxProperty = true;
        cell.boxPropertyCode = code;
        cell.boxValues = {a, b, c, d};
    });
}

// In drawing unrotated text, hAlign 1 centres and 2 aligns right, while vAlign 1 means bottom and
// 2 middle.
bool TZorvaTable::SetCellText(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign, std::u16string text) {
    TTableCell* cell = Cell(row, col);
    if (!cell) return false;
    cell->text = std::move(text);
    cell->hAlign = hAlign;
    cell->vAlign = vAlign;
    return true;
}

bool TZorvaTable::SetCellSpan(int32_t row, int32_t col, int32_t span, bool columns) {
    TTableCell* cell = Cell(row, col);
    if (!cell) return false;
    (columns ? cell->colSpan : cell->rowSpan) = span;
    // Grows but does not shrink. The drawing uses it to decide whether rows above the page can
    // reach into it, so too large a value costs time, while too small a one would lose covered
    // cells.
    if (!columns) longestRowSpan = std::max(longestRowSpan, span);
    return true;
}

// Replaces both picture sources at once; when both are given, the drawing uses the file. A width
// or height of 0 leaves that side to be derived.
bool TZorvaTable::SetCellImage(int32_t row, int32_t col, bool flag, int32_t hAlign, int32_t vAlign, double width,
                               double height, std::string file, std::vector<uint8_t> data, uint32_t number) {
    TTableCell* cell = Cell(row, col);
    if (!cell) return false;
    cell->hasImage = true;
    cell->imageFlag = flag;
    cell->imageHAlign = hAlign;
    cell->imageVAlign = vAlign;
    cell->imageWidth = width;
    cell->imageHeight = height;
    cell->imageFile = std::move(file);
    cell->imageData = std::move(data);
    cell->imageNumber = number;
    return true;
}

bool TZorvaTable::SetCellTable(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign, const void* table) {
    TTableCell* cell = Cell(row, col);
    if (!cell || !table) return false;
    cell->hasSubTable = true;
    // The address is kept without ownership. The drawing resolves it again each time and skips a
    // table that is gone.
    cell->subTable = table;
    cell->subTableHAlign = hAlign;
    cell->subTableVAlign = vAlign;
    return true;
}

// The handle is not checked here; one that leads to no template is skipped in drawing.
bool TZorvaTable::SetCellTemplate(int32_t row, int32_t col, bool flag, int32_t hAlign, int32_t vAlign,
                                  uint32_t handle, double width, double height) {
    TTableCell* cell = Cell(row, col);
    if (!cell) return false;
    cell->hasTemplate = true;
    cell->templateFlag = flag;
    cell->templateHAlign = hAlign;
    cell->templateVAlign = vAlign;
    cell->templateHandle = handle;
    cell->templateWidth = width;
    cell->templateHeight = height;
    return true;
}

bool TZorvaTable::SetCellAction(int32_t row, int32_t col, uint32_t action, int32_t highlightMode) {
    TTableCell* cell = Cell(row, col);
    if (!cell) return false;
    cell->hasAction = true;
    cell->actionHandle = action;
    cell->highlightMode = highlightMode;
    return true;
}

namespace {

// Resets text, font name, colour markers and flags. Alignment, spans, borders, pictures, nested
// tables and actions stay.
void Clear(TTableCell& cell) {
    cell.text.clear();
    cell.fontName.clear();
    cell.hasBgColor = false;
    cell.hasTextColor = false;
    cell.flags = 0;
}

}  // namespace

void TZorvaTable::ClearCell(int32_t row, int32_t col) {
    if (TTableCell* cell = Cell(row, col)) Clear(*cell);
}

void TZorvaTable::ClearRowContent(int32_t row) {
    if (!ValidRow(row)) return;
    for (TTableCell& cell : rows[static_cast<size_t>(row)]) Clear(cell);
}

void TZorvaTable::ClearColContent(int32_t col) {
    if (!ValidCol(col)) return;
    for (int32_t r = 0; r < RowCount(); ++r)
        if (TTableCell* cell = Cell(r, col)) Clear(*cell);
}

// Rows and their heights remain, and so do the defaults, so rows added later still inherit them.
void TZorvaTable::ClearAllContent() {
    for (auto& cells : rows)
        for (TTableCell& cell : cells) Clear(cell);
}

}  // namespace zorva
