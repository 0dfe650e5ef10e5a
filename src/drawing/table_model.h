#pragma once

// The table model behind the tbl* exports: columns, rows and cells with
// their text, colours, fonts, borders, images, nested tables, templates and
// links. The model only stores; table_draw.h draws it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/zorva_memory.h"

namespace zorva {

// The most a table holds. A cell takes a few hundred bytes, so these keep
// a table below about 1.5 GB; a count given by mistake is refused at once
// instead of growing until the process is killed.
inline constexpr int32_t kMaxTableRows = 1 << 20;
inline constexpr int64_t kMaxTableCells = int64_t{1} << 22;

// One cell. Text is UTF-16 so that any character a host gives survives to
// the page; the font name is 8-bit as every font selection takes it, and the
// image path is the file's UTF-8 name.
struct TTableCell {
    std::u16string text;
    int32_t hAlign = 0;  // 0 left, 1 centre, 2 right
    int32_t vAlign = 0;  // 0 top, 1 bottom, 2 centre
    bool hasBgColor = false;
    uint32_t bgColor = 0;
    int32_t flags = 0;  // 4: fit the column to the text; 8: fit image and template keeping aspect
    int32_t orientation = 0;
    int32_t colSpan = 0;
    int32_t rowSpan = 0;
    std::string fontName;  // empty: Helvetica
    int32_t fontStyle = 0;  // 1 bold, 2 italic
    bool hasTextColor = false;
    uint32_t textColor = 0;
    int32_t fontSelMode = 0;
    bool hasImage = false;
    std::string imageFile;  // takes precedence over imageData
    std::vector<uint8_t> imageData;
    bool imageFlag = false;
    int32_t imageHAlign = 0;
    int32_t imageVAlign = 0;
    double imageWidth = 0;
    double imageHeight = 0;
    uint32_t imageNumber = 0;
    bool hasSubTable = false;
    // The nested table's handle, resolved at each draw: a table deleted
    // meanwhile is skipped instead of read after it was freed.
    const void* subTable = nullptr;
    int32_t subTableHAlign = 0;
    int32_t subTableVAlign = 0;
    bool hasTemplate = false;
    uint32_t templateHandle = 0;
    bool templateFlag = false;
    int32_t templateHAlign = 0;
    int32_t templateVAlign = 0;
    double templateWidth = 0;
    double templateHeight = 0;
    bool hasAction = false;
    uint32_t actionHandle = 0;
    int32_t highlightMode = 0;
    bool hasDash = false;
    int32_t dashSide = 0;  // 0 left, 1 bottom, 2 right, 3 top
    int32_t dashKind = 0;
    std::vector<double> dashPattern;  // empty: solid
    double dashPhase = 0;
    bool hasBoxProperty = false;
    int32_t boxPropertyCode = 0;
    std::array<double, 4> boxValues{0, 0, 0, 0};  // code 0: left, right, top, bottom border width
};

class TZorvaTable final : public ZObject {
public:
    // A column count below 1 gives one column; each column gets width / count.
    TZorvaTable(int32_t numCols, double width, double defaultRowHeight);

    int32_t RowCount() const { return static_cast<int32_t>(rows.size()); }
    bool ValidRow(int32_t row) const { return row >= 0 && row < RowCount(); }
    bool ValidCol(int32_t col) const { return col >= 0 && col < numCols; }
    // Whether count more rows, or one more column, stay within the limits.
    bool RowsFit(int64_t count) const;
    bool ColumnFits() const;

    // Shape.
    int32_t AddRow(double height);
    int32_t AddColumn(bool insertFirst, double width);
    void DeleteCol(int32_t col);
    void DeleteRow(int32_t row);
    void DeleteAllRows();
    void SetColWidth(int32_t col, double width);
    void SetRowHeight(int32_t row, double height);
    void SetTableWidth(double width);
    double TableWidth() const;
    double TableHeight() const;

    // Setters over a range: -1 as column selects every column, -1 as row
    // every row and the column defaults that later rows copy. False when an
    // index is neither -1 nor valid.
    bool SetCellBg(int32_t row, int32_t col, uint32_t color);
    bool SetCellTextColor(int32_t row, int32_t col, uint32_t color);
    bool SetCellFlags(int32_t row, int32_t col, int32_t flags);
    bool SetCellOrientation(int32_t row, int32_t col, int32_t orientation);
    bool SetCellFontSelMode(int32_t row, int32_t col, int32_t mode);
    bool SetCellFont(int32_t row, int32_t col, const std::string& name, int32_t style);
    bool SetCellDashPattern(int32_t row, int32_t col, int32_t side, int32_t kind, const std::vector<double>& pattern,
                            double phase);
    bool SetBoxProperty(int32_t row, int32_t col, int32_t code, double a, double b, double c, double d);

    // Single-cell setters; false for an index out of range (-1 included).
    bool SetCellText(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign, std::u16string text);
    bool SetCellSpan(int32_t row, int32_t col, int32_t span, bool columns);
    bool SetCellImage(int32_t row, int32_t col, bool flag, int32_t hAlign, int32_t vAlign, double width,
                      double height, std::string file, std::vector<uint8_t> data, uint32_t number);
    bool SetCellTable(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign, const void* table);
    bool SetCellTemplate(int32_t row, int32_t col, bool flag, int32_t hAlign, int32_t vAlign, uint32_t handle,
                         double width, double height);
    bool SetCellAction(int32_t row, int32_t col, uint32_t action, int32_t highlightMode);

    // Clearing empties text and font name and drops colours and flags; the
    // rest of the cell stays.
    void ClearCell(int32_t row, int32_t col);
    void ClearRowContent(int32_t row);
    void ClearColContent(int32_t col);
    void ClearAllContent();

    TTableCell* Cell(int32_t row, int32_t col);
    const TTableCell* Cell(int32_t row, int32_t col) const;

    int32_t numCols = 1;
    double tableWidth = 0;
    double defaultRowHeight = 0;
    double gridHorzWidth = 1.0;
    double gridVertWidth = 1.0;
    double fontSize = 10.0;
    bool fontSizeSet = false;
    double minColWidth = 0;
    std::vector<double> colWidths;
    std::vector<double> rowHeights;
    std::vector<std::vector<TTableCell>> rows;
    std::vector<TTableCell> colDefaults;
    // The host's document handle; the document is looked up through it at
    // each draw, so a deleted document is noticed instead of used.
    const void* pdfHandle = nullptr;
    bool haveMore = false;
    int32_t nextRow = -1;
    // Upper bounds kept as cells change, so that drawing a page of a long
    // table looks at the rows it draws, not the whole table: the longest
    // row span ever set, and whether any cell was ever given flag 4.
    int32_t longestRowSpan = 1;
    bool anyNoWrap = false;

private:
    template <class Write>
    bool ForRange(int32_t row, int32_t col, Write write);
};

}  // namespace zorva
