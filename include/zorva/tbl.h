/* Zorva PDF engine: tables (tbl*).
 *
 * Results: tblCreateTable returns a table handle or null; setters return -1
 * for success and 0 for failure, tblAddRow, tblAddRows and tblAddColumn an
 * index or count (0 on failure), tblDrawTable the height drawn (0 on
 * failure), and the row cursor (tblGetFirstRow, tblGetNextRow) a row index
 * or -1 past the end or on failure.
 *
 * A table is a grid of columns and rows whose cells carry text, colours,
 * fonts, borders, images, templates, nested tables and links. tblDrawTable
 * draws it onto the open page of its document, from a top-left corner
 * downward; with a height limit it stops before the row that would pass
 * it and goes on from there at the next call, so a long table is spread
 * over pages by calling it once per page while tblHaveMore answers -1.
 *
 * Handles: a table handle is a token from tblCreateTable, valid until
 * tblDeleteTable; a token never names a later object. A table keeps its
 * document's handle and looks the document up at each draw (a deleted
 * document makes tblDrawTable answer 0), and a nested table is looked up
 * at each draw too (a deleted one is skipped). A bad table handle gives
 * the failure value without a message; any other failure (no open page,
 * a font that cannot be loaded, a row or column that does not exist, a
 * count past the limits below, a place or size no page takes) is told on
 * the error channel of the table's document, when it has one, as
 * "<Export>: <reason>" ("AddRows: ..." for tblAddRows).
 *
 * Limits: a table holds at most 1,048,576 rows and 4,194,304 cells (rows
 * times columns). tblAddRow, tblAddRows and tblAddColumn refuse to pass
 * them at once, adding nothing; the table and its document stay usable.
 *
 * Rows and columns count from 0. The setters marked "range" take -1
 * (ZORVA_TBL_ALL) as column for every column, and as row for every row and
 * the column defaults that rows added later copy. Lengths are in points;
 * colours are packed RGB, red in the low byte. Text: A forms read Windows-1252, W forms
 * UTF-16 (kept whole: cell text is drawn as UTF-16); font names narrow as
 * pdfSetFontW does; file paths of W forms are opened by their UTF-8 name.
 *
 * Decisions: a negative tblAddRows count fails with a message; a dash
 * pattern given as a null pointer with a count above 0 draws its side
 * solid, as an empty pattern does; a wrapped line is never cut inside a
 * surrogate pair; a cell's text colour (tblSetColorEx kind 5) is drawn,
 * the fill colour the host set holding again after the cell.
 */
#ifndef ZORVA_TBL_H
#define ZORVA_TBL_H

#include "common.h"
#include "text.h" /* ZORVA_FS_... font styles of tblSetFont */

#ifdef __cplusplus
extern "C" {
#endif

/* Alignment of a cell's text (tblSetCellText*). */
#define ZORVA_TBL_HALIGN_LEFT   0
#define ZORVA_TBL_HALIGN_CENTER 1
#define ZORVA_TBL_HALIGN_RIGHT  2
#define ZORVA_TBL_VALIGN_TOP    0
#define ZORVA_TBL_VALIGN_BOTTOM 1
#define ZORVA_TBL_VALIGN_CENTER 2

/* Placement of a cell's image, template or nested table
   (tblSetCellImage*, tblSetCellTemplate, tblSetCellTable); note that 1 is
   the far side here, and any value but 0 and 1 centres. */
#define ZORVA_TBL_PLACE_LEFT    0
#define ZORVA_TBL_PLACE_RIGHT   1
#define ZORVA_TBL_PLACE_HCENTER 2
#define ZORVA_TBL_PLACE_TOP     0
#define ZORVA_TBL_PLACE_BOTTOM  1
#define ZORVA_TBL_PLACE_VCENTER 2

/* Colour kinds of tblSetColorEx; any other kind changes nothing. */
#define ZORVA_TBL_COLOR_BACKGROUND 0
#define ZORVA_TBL_COLOR_TEXT       5

/* Cell flags of tblSetFlags and tblGetFlags. */
#define ZORVA_TBL_FLAG_NO_WRAP    4 /* the column widens to the text, which does not wrap */
#define ZORVA_TBL_FLAG_KEEP_ASPECT 8 /* image and template fit the cell, keeping their aspect */

/* Orientation of a cell's text (tblSetCellOrientation); any other value
   draws it upright. */
#define ZORVA_TBL_TEXT_UPRIGHT 0
#define ZORVA_TBL_TEXT_ROTATED 90 /* turned 90 degrees counter-clockwise */

/* Border sides of tblSetCellDashPattern. */
#define ZORVA_TBL_SIDE_LEFT   0
#define ZORVA_TBL_SIDE_BOTTOM 1
#define ZORVA_TBL_SIDE_RIGHT  2
#define ZORVA_TBL_SIDE_TOP    3

/* The code of tblSetBoxProperty that sets the four border widths. */
#define ZORVA_TBL_BOX_BORDER_WIDTHS 0

/* Highlight modes of a cell link (tblSetCellAction); any other value
   inverts. */
#define ZORVA_TBL_HIGHLIGHT_NONE    0
#define ZORVA_TBL_HIGHLIGHT_INVERT  1
#define ZORVA_TBL_HIGHLIGHT_OUTLINE 2
#define ZORVA_TBL_HIGHLIGHT_PUSH    3

/* Range argument of the setters marked "range": every row or column. */
#define ZORVA_TBL_ALL -1

/* A new table of numCols columns (below 1: one) sharing width equally,
   rows of defRowHeight unless given; allocRows is unused. pdf may be a
   document handle or anything else (then the table draws nothing until
   tblSetPDFInstance). Null on failure. */
ZORVA_API void* tblCreateTable(void* pdf, int32_t allocRows, int32_t numCols, float width, float defRowHeight);
/* Deletes the table *table names and sets *table to null (also for a
   handle that names no table); nested tables are not deleted. */
ZORVA_API void tblDeleteTable(void** table);
/* Draws from the table's next row with its top-left at (x, y); maxHeight
   <= 0 draws every row. The height drawn; 0 on failure (message when no
   page is open). A position, height limit, column width, row height of
   the rows it would draw, font size or grid width that is not finite or
   beyond 1e8 in magnitude, or columns or those rows together beyond 1e8,
   draw nothing: 0 with a message, the row cursor unmoved. */
ZORVA_API float tblDrawTable(void* table, float x, float y, float maxHeight);
/* Adds a column at the front (insertFirst non-zero) or end: the new
   column count; 0 on failure (past the cell limit: with a message). */
ZORVA_API int32_t tblAddColumn(void* table, int32_t insertFirst, float width);
/* Adds a row (height <= 0: the default height): its index; 0 on failure
   (past the limits: with a message). */
ZORVA_API int32_t tblAddRow(void* table, float height);
/* Adds count rows: the index of the first new one; 0 on failure (a
   negative count, or one that passes the limits, is refused at once with
   a message and adds no row). */
ZORVA_API int32_t tblAddRows(void* table, int32_t count, float height);
/* Deletes one row; the row cursor is not moved. */
ZORVA_API void tblDeleteRow(void* table, int32_t row);
/* Deletes every row; columns and defaults stay. */
ZORVA_API void tblDeleteRows(void* table);
/* Deletes one column. */
ZORVA_API void tblDeleteCol(void* table, int32_t col);
/* Clear text, font name, colours and flags of a row, a column or every
   cell; flags is unused. */
ZORVA_API void tblClearRow(void* table, int32_t row, uint32_t flags);
ZORVA_API void tblClearColumn(void* table, int32_t col, uint32_t flags);
ZORVA_API void tblClearContent(void* table, uint32_t flags);
/* -1 when the width or height was set; 0 for a bad handle or a column or
   row that does not exist. */
ZORVA_API int32_t tblSetColWidth(void* table, int32_t col, float width);
ZORVA_API int32_t tblSetRowHeight(void* table, int32_t row, float height);
/* Scales the columns to width (<= 0: no change), none below minColWidth
   when that is above 0. */
ZORVA_API void tblSetTableWidth(void* table, float width, float minColWidth);
/* Border widths of cells without a box property: horizontal for top and
   bottom, vertical for left and right. -1, 0 for a bad handle. */
ZORVA_API int32_t tblSetGridWidth(void* table, float horizontal, float vertical);
/* Text size of every cell; <= 0 uses the document's current size. -1, 0
   for a bad handle. */
ZORVA_API int32_t tblSetFontSize(void* table, float size);
/* Range: the cells' font (null: Helvetica). style ZORVA_FS_BOLD or a
   weight of 600 and up (ZORVA_FS_WEIGHT(600)) gives bold, ZORVA_FS_ITALIC
   italic. -1; 0 for a bad handle or
   cells that do not exist. */
ZORVA_API int32_t tblSetFontA(void* table, int32_t row, int32_t col, const char* fontName, uint32_t style);
ZORVA_API int32_t tblSetFontW(void* table, int32_t row, int32_t col, const uint16_t* fontName, uint32_t style);
/* Range: stores a font selection mode. -1 for valid indexes, else 0. */
ZORVA_API int32_t tblSetFontSelMode(void* table, int32_t row, int32_t col, int32_t mode);
/* Text and alignment of one cell (hAlign ZORVA_TBL_HALIGN_LEFT, _CENTER,
   _RIGHT; vAlign ZORVA_TBL_VALIGN_TOP, _BOTTOM, _CENTER); CR, LF and CR LF break lines. A: a
   length of 0 or 0xFFFFFFFF reads to the zero byte; W: a length <= 0
   reads to the zero unit. -1; 0 for a bad handle or a cell that does not
   exist (-1 included). */
ZORVA_API int32_t tblSetCellTextA(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  const char* text, uint32_t length);
ZORVA_API int32_t tblSetCellTextW(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  const uint16_t* text, int32_t length);
/* Background of one cell (-1 is no range here). -1; 0 for a bad handle or
   a cell that does not exist. */
ZORVA_API int32_t tblSetColor(void* table, int32_t row, int32_t col, int32_t unused1, int32_t unused2,
                              uint32_t color);
/* Range: kind ZORVA_TBL_COLOR_BACKGROUND or ZORVA_TBL_COLOR_TEXT, from count components 0..1
   (1 or 2: grey). -1; 0 for a bad handle, cells that do not exist, no
   components or count 0. */
ZORVA_API int32_t tblSetColorEx(void* table, int32_t row, int32_t col, int32_t kind, const float* components,
                                uint32_t count);
/* Range: cell flags (ZORVA_TBL_FLAG_NO_WRAP widens the column to the
   text, which then does not wrap; ZORVA_TBL_FLAG_KEEP_ASPECT fits image
   and template to the cell keeping their aspect).
   -1; 0 for a bad handle or cells that do not exist. */
ZORVA_API int32_t tblSetFlags(void* table, int32_t row, int32_t col, int32_t flags);
/* The flags of one cell; 0 for a bad handle or index. */
ZORVA_API int32_t tblGetFlags(void* table, int32_t row, int32_t col);
/* Range: ZORVA_TBL_TEXT_ROTATED (90) draws the text rotated. -1; 0 for a bad handle or cells that
   do not exist. */
ZORVA_API int32_t tblSetCellOrientation(void* table, int32_t row, int32_t col, int32_t orientation);
/* Column span (isColumn non-zero) or row span of one cell. -1; 0 for a
   bad handle or a cell that does not exist. */
ZORVA_API int32_t tblSetColOrRowSpan(void* table, int32_t row, int32_t col, int32_t span, int32_t isColumn);
/* Range: code ZORVA_TBL_BOX_BORDER_WIDTHS sets the left, right, top and
   bottom border widths; any
   other code is stored and borders fall back to the grid widths. -1 for
   valid indexes, else 0. */
ZORVA_API int32_t tblSetBoxProperty(void* table, int32_t row, int32_t col, int32_t code, float left, float right,
                                    float top, float bottom);
/* Range: dashes one border side (ZORVA_TBL_SIDE_LEFT, _BOTTOM, _RIGHT,
   _TOP) with
   count lengths; none draws it solid. -1 for valid indexes, else 0. */
ZORVA_API int32_t tblSetCellDashPattern(void* table, int32_t row, int32_t col, int32_t side, int32_t kind,
                                        const float* pattern, uint32_t count, float phase);
/* An image of one cell from a file (hAlign ZORVA_TBL_PLACE_LEFT, _RIGHT,
   else centre; vAlign ZORVA_TBL_PLACE_TOP, _BOTTOM, else centre; width, height <= 0: derived). -1
   for a valid cell, else 0. */
ZORVA_API int32_t tblSetCellImageA(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                   int32_t vAlign, const char* file, int32_t number, float width, float height);
ZORVA_API int32_t tblSetCellImageW(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                   int32_t vAlign, const uint16_t* file, int32_t number, float width, float height);
/* As tblSetCellImageA from size bytes of an image file in memory (copied). */
ZORVA_API int32_t tblSetCellImageEx(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                    int32_t vAlign, const void* buffer, uint32_t size, int32_t number, float width,
                                    float height);
/* Nests subTable in one cell (aligned as images are). -1 for a valid cell;
   0 when either handle is no table. */
ZORVA_API int32_t tblSetCellTable(void* table, int32_t row, int32_t col, int32_t hAlign, int32_t vAlign,
                                  void* subTable);
/* A template of the document in one cell, fitted as images are. -1 for a
   valid cell, else 0. */
ZORVA_API int32_t tblSetCellTemplate(void* table, int32_t row, int32_t col, int32_t flag, int32_t hAlign,
                                     int32_t vAlign, int32_t tmpl, float width, float height);
/* Makes one cell a link that runs an action of the document (highlight
   ZORVA_TBL_HIGHLIGHT_NONE, _INVERT, _OUTLINE, _PUSH). -1 for a valid cell, else 0. */
ZORVA_API int32_t tblSetCellAction(void* table, int32_t row, int32_t col, int32_t action, int32_t highlight);
/* Counts and sums; 0 on failure. */
ZORVA_API int32_t tblGetNumCols(void* table);
ZORVA_API int32_t tblGetNumRows(void* table);
ZORVA_API float tblGetTableWidth(void* table);
ZORVA_API float tblGetTableHeight(void* table);
/* Row cursor: rewinds to row 0 (0; -1 for an empty table or bad handle). */
ZORVA_API int32_t tblGetFirstRow(void* table);
/* Steps to the next row: its index, -1 past the last or for a bad handle. */
ZORVA_API int32_t tblGetNextRow(void* table);
/* Sum of the stored heights from the next row on that fit maxHeight;
   *lastRow (when not null) receives the first row that does not fit. */
ZORVA_API float tblGetNextHeight(void* table, int32_t* lastRow, float maxHeight);
/* -1 while the last draw stopped before the last row, else 0. */
ZORVA_API int32_t tblHaveMore(void* table);
/* The document handle the table draws into; null on failure. */
ZORVA_API void* tblGetPDFInstance(void* table);
/* Gives the table a document handle (one that names no document: none). */
ZORVA_API void tblSetPDFInstance(void* table, void* pdf);

#ifdef __cplusplus
}
#endif

#endif
