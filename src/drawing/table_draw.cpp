/*
 * Paints a table into the current page's content and leaves in the table the row at which the next
 * call goes on. DrawTable builds a TableDrawer, whose Draw refuses unusable numbers, switches to
 * bottom-up coordinates, settles font size and column widths, and walks the rows until the height
 * limit. DrawCell paints one cell from the background up, and a nested table runs through a fresh
 * TableDrawer one level deeper. The selected font is shared state, so text is measured after its
 * cell's font is selected. Image headers are read so that rows can grow to fit pictures.
 */
#include "drawing/table_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "annotations/actions.h"
#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "drawing/table_model.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_limits.h"
#include "foundation/pdf_object.h"
#include "foundation/utf8_files.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// Nesting below the outermost table is bounded, so reference cycles end.
constexpr int kMaxNesting = 8;
// Upper bound on what is read of an image file to find its size. A JPEG whose frame header lies
// further in counts as having no known size.
constexpr size_t kHeaderBytes = 65536;

// Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more would not
// fit a signed int shifted by 24.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}
int32_t Be16(const uint8_t* p) { return (int32_t{p[0]} << 8) | p[1]; }

// Tells the format by the leading bytes. The first byte is read without a length check, so n must
// be at least 1. On false, width and height may already have been overwritten and must not be
// used.
bool SizeFromHeader(const uint8_t* b, size_t n, int32_t& width, int32_t& height) {
    if (n >= 25 && b[0] == 0x89) {
        if (b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return false;
        // The IHDR chunk comes first in a PNG, which puts width and height at fixed offsets. A
        // value above INT32_MAX turns negative in the cast and fails the test below.
        width = static_cast<int32_t>(Be32(b + 16));
        height = static_cast<int32_t>(Be32(b + 20));
        return width > 0 && height > 0;
    }
    if (n >= 27 && b[0] == 'B') {
        if (b[1] != 'M') return false;
        width = Le32(b + 18);
        // A negative BMP height means the rows are stored top-down, so its magnitude is the size.
        // It is held in 64 bits because the magnitude of INT32_MIN does not fit in 32; that value
        // is refused.
        const int64_t h = Le32(b + 22);
        if (width <= 0 || h == 0 || std::llabs(h) > INT32_MAX) return false;
        height = static_cast<int32_t>(std::llabs(h));
        return true;
    }
    if (b[0] == 0xFF) {
        if (n < 12 || b[1] != 0xD8) return false;
        size_t at = 2;
        // Walks the JPEG segments from just after the two-byte start marker. The bound keeps the
        // furthest byte read, at + 8, inside the buffer.
        while (at + 9 < n) {
            if (b[at] != 0xFF) {
                ++at;
                continue;
            }
            const uint8_t m = b[at + 1];
            // The markers 0xC0 to 0xCF start a frame and carry the picture size, except 0xC4, 0xC8
            // and 0xCC, which share the range with other meanings.
            if ((m & 0xF0) == 0xC0 && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                // After the marker (2 bytes), the length (2) and the sample precision (1) come the
                // height and then the width, hence offsets 5 and 7.
                height = Be16(b + at + 5);
                width = Be16(b + at + 7);
                return width != 0 && height != 0;
            }
            const int32_t length = Be16(b + at + 2);
            // A segment length counts its own two bytes, so less than 2 is malformed. For the same
            // reason the step below adds 2 for the marker alone.
            if (length <= 1) return false;
            at += static_cast<size_t>(length) + 2;
        }
    }
    return false;
}

// Lower-left corner and size of a placed picture, in page points with y growing upwards.
struct Fit {
    double x, y, w, h;
};

// Places a natural size (pw, ph) into the cell box less a 4-point margin.
Fit FitIntoCell(double x, double bottom, double cellW, double cellH, double pw, double ph, bool keepAspect,
                double reqW, double reqH, int32_t hAlign, int32_t vAlign) {
    // Four points of margin on either side. The natural size pw by ph must be positive, since it
    // is divided by; Image and Template put 1 in place of anything else.
    const double aw = cellW - 8;
    const double ah = cellH - 8;
    double sw, sh;
    if (keepAspect) {
        // The smaller ratio lets both sides fit, and it may enlarge as well as shrink. A 20 by 10
        // picture in a 108 by 58 cell has a 100 by 50 box, so k is 5 and the picture fills it. The
        // requested size plays no part here.
        const double k = std::min(aw / pw, ah / ph);
        sw = pw * k;
        sh = ph * k;
    } else {
        double rw = reqW, rh = reqH;
        // Both sizes given are taken as they are, even if that distorts the picture. With one
        // given, the other follows from the natural proportions; with none, the natural size is
        // used.
        if (rw > 0 && rh > 0) {
        } else if (rw > 0) {
            rh = ph * rw / pw;
        } else if (rh > 0) {
            rw = pw * rh / ph;
        } else {
            rw = pw;
            rh = ph;
        }
        // This branch shrinks but does not enlarge. A 200 by 200 picture in a 100 by 50 box first
        // gets k = 0.5 from the width; its height would still be 100, so k becomes 0.25 and the
        // result is 50 by 50.
        double k = 1;
        if (aw < rw) k = aw / rw;
        if (rh * k > ah) k = ah / rh;
        sw = rw * k;
        sh = rh * k;
    }
    // Horizontal codes are 0 left, 1 right, anything else centred. Cell text uses other codes,
    // with 1 for centre and 2 for right.
    double px = x + 4;
    if (hAlign == 1)
        px += aw - sw;
    else if (hAlign != 0)
        px += (aw - sw) / 2;
    // Vertical codes are 0 top, 1 bottom, anything else middle. Since y grows upwards, the top
    // position is the one that adds the free height.
    double py = bottom + 4;
    if (vAlign == 0)
        py += ah - sh;
    else if (vAlign != 1)
        py += (ah - sh) / 2;
    return {px, py, sw, sh};
}

// Why the table cannot be drawn from row start at (x, y) within maxHeight,
// "" when it can: every place and size must be a number a page takes, and
// so must the extent of what one call draws, so that no number is written
// as 0 or cut to the largest one a reader accepts. The rows are those the
// height limit lets through by their stored heights, at least as many as
// the drawing takes, so a long table is judged page by page.
std::string Undrawable(const TZorvaTable& table, double x, double y, double maxHeight, int32_t start) {
    const std::string beyond = " is not a finite number within 1e8!";
    if (!IsPdfCoordinate(x) || !IsPdfCoordinate(y)) return "The position" + beyond;
    if (!IsPdfCoordinate(maxHeight)) return "The height limit" + beyond;
    // An unset table size is not judged, because Draw then prefers the document's current font
    // size.
    if (table.fontSizeSet && !IsPdfCoordinate(table.fontSize)) return "The font size" + beyond;
    if (!IsPdfCoordinate(table.gridHorzWidth) || !IsPdfCoordinate(table.gridVertWidth))
        return "The grid width" + beyond;
    // Absolute values are summed, so a negative width cannot cancel a large positive one and hide
    // an extent that is out of range.
    double extent = 0;
    for (size_t c = 0; c < table.colWidths.size(); ++c) {
        const double w = table.colWidths[c];
        if (!IsPdfCoordinate(w)) return "The width of column " + std::to_string(c) + beyond;
        extent += std::fabs(w);
    }
    if (extent > kMaxCoordinate) return "The width of the columns together" + beyond;
    extent = 0;
    double used = 0;
    for (int32_t r = start; r < table.RowCount(); ++r) {
        const double h = table.rowHeights[static_cast<size_t>(r)];
        if (!IsPdfCoordinate(h)) return "The height of row " + std::to_string(r) + beyond;
        // Same stopping rule as in Draw, including the exemption of the first row. Draw may make
        // rows taller than stored but not shorter, so it stops at this row or earlier.
        if (maxHeight > 0 && r > start && used + h > maxHeight) break;
        used += h;
        extent += std::fabs(h);
        if (extent > kMaxCoordinate) return "The height of the rows drawn together" + beyond;
    }
    return {};
}

// Restores the page coordinate mode on every way out; a top-down mode
// needs the writer to take its mapping up again.
class CoordGuard {
public:
    explicit CoordGuard(TRuzuvAduDoc& doc) : doc_(doc), mode_(doc.Part<Drawing>().state.pageCoordMode) {}
    ~CoordGuard() {
        doc_.Part<Drawing>().state.pageCoordMode = mode_;
        if (mode_ == 1) doc_.EnsureCurrentContent();
    }
    // A copy would restore the mode a second time when it is destroyed, possibly in the middle of
    // a drawing.
    CoordGuard(const CoordGuard&) = delete;
    CoordGuard& operator=(const CoordGuard&) = delete;
    int Mode() const { return mode_; }

private:
    TRuzuvAduDoc& doc_;
    int mode_;
};

// Draws one table at one nesting level. The document and the table are held by reference and must
// outlive the drawer; what is kept here besides is the font state of this one drawing.
class TableDrawer {
public:
    TableDrawer(TRuzuvAduDoc& doc, TZorvaTable& table, int depth)
        : doc_(doc), table_(table), depth_(depth), fonts_(doc.Part<DocFonts>()), text_(doc.Part<TextOutput>()) {}

    double Draw(double x, double y, double maxHeight);

private:
    void SelectFont(const TTableCell& cell);
    void DrawCell(const TTableCell& cell, int32_t r, int32_t c, double x, double top, double h);
    void Borders(const TTableCell& cell, double x, double bottom, double w, double h, double top);
    void Text(const TTableCell& cell, double x, double bottom, double w, double h, double top);
    void Image(const TTableCell& cell, double x, double bottom, double w, double h);
    void Template(const TTableCell& cell, double x, double bottom, double w, double h);
    void Nested(const TTableCell& cell, double x, double bottom, double w, double h, double top);
    void Link(const TTableCell& cell, double x, double bottom, double w, double h);
    // Fetched anew by each drawing step instead of being stored. Draw stops early when it gives
    // null, before any cell is reached.
    RuzuvAduContent* Writer() { return doc_.EnsureCurrentContent(); }
    // Measures in the font that is active now, so SelectFont for the cell has to come first.
    double Width(std::u16string_view s) const { return text_.GetTextWidthStrW(s); }

    TRuzuvAduDoc& doc_;
    TZorvaTable& table_;
    // 0 for the table the host asked for, one more for each table inside another.
    int depth_;
    DocFonts& fonts_;
    TextOutput& text_;
    // Font size and line distance in points. Draw replaces both starting values before the first
    // cell is measured or drawn.
    double fs_ = 10;
    double step_ = 12;
    // The font last selected by this drawing, so that a run of cells in one
    // font selects it once.
    bool fontKnown_ = false;
    std::string fontName_;
    int32_t fontStyle_ = 0;
};

// Makes the cell's font the active one at size fs_. Text and the column widening in Draw call it
// before they measure anything.
void TableDrawer::SelectFont(const TTableCell& cell) {
    // The conditional yields a temporary string, which the reference keeps alive until the end of
    // the function.
    const std::string& name = cell.fontName.empty() ? std::string("Helvetica") : cell.fontName;
    if (fontKnown_ && name == fontName_ && cell.fontStyle == fontStyle_) return;
    if (fonts_.LoadFont(name, cell.fontStyle, fs_, false) < 0) {
        // The text still shows, in the font every table falls back to.
        Refuse(doc_, kErrGeneral, kErrClassFont, "DrawTable", "Font \"" + name + "\" cannot be loaded!");
        fonts_.LoadFont("Helvetica", 0, fs_, false);
    }
    // The requested name is remembered even if the fallback was loaded. A run of cells naming the
    // same missing font is thus reported once and not cell by cell.
    fontKnown_ = true;
    fontName_ = name;
    fontStyle_ = cell.fontStyle;
}

// Returns the height used. Rows, spans and widths are worked out here, while everything inside a
// cell is left to DrawCell. An empty table draws nothing, returns 0 and leaves haveMore false.
double TableDrawer::Draw(double x, double y, double maxHeight) {
    {
        // Checks from the row the drawing will really start at, with the same wrap to row 0 as
        // below. It runs before anything is changed, so a refusal leaves the row cursor, the
        // coordinate mode and the fonts as they were.
        const int32_t next = table_.nextRow;
        const std::string why =
            Undrawable(table_, x, y, maxHeight, next < 0 || next >= table_.RowCount() ? 0 : next);
        if (!why.empty()) {
            Refuse(doc_, kErrInvalidValue, kErrClassArgument, "DrawTable", why);
            return 0;
        }
    }
    CoordGuard guard(doc_);
    // Top-down input is turned round once: on a page 842 high, y = 100 becomes 742. Mode 0 then
    // holds for all that is drawn inside, and a nested Draw, finding mode 0, does not flip its
    // position again.
    if (guard.Mode() == 1) {
        y = CurrentPageHeight(doc_) - y;
        doc_.Part<Drawing>().state.pageCoordMode = 0;
    }
    if (!fonts_.ActiveFontEntry()) fonts_.LoadFont("Helvetica", 0, table_.fontSize, false);
    if (!Writer()) return 0;
    // A size set on the table wins. Otherwise the document's current size is used if it is
    // positive, with the table's stored size as the last resort.
    fs_ = table_.fontSize;
    if (!table_.fontSizeSet && fonts_.fontSize > 0) fs_ = fonts_.fontSize;
    step_ = 1.2 * fs_;

    const int32_t rowCount = table_.RowCount();
    const int32_t cols = table_.numCols;
    // A cursor past the end starts over at row 0, so drawing a table again after its last page
    // begins from the top.
    int32_t start = table_.nextRow;
    if (start < 0 || start >= rowCount) start = 0;

    // Cells under another cell's span. A span that began on an earlier page
    // still covers the rows it reaches, so with row spans the marking starts
    // at the first row; without, a page needs only its own rows. Rows are
    // marked as the drawing reaches them.
    const int32_t first = table_.longestRowSpan > 1 ? 0 : start;
    // One byte per cell, row after row from row `first`; 1 means that another cell's span lies
    // over it.
    std::vector<uint8_t> covered;
    // Grows the map up to row r on demand. With 3 columns and first = 2, at(3, 1) needs 6 bytes
    // and uses index 4. A later call may move the storage, so the returned reference is for
    // immediate use.
    auto at = [&](int32_t r, int32_t c) -> uint8_t& {
        const size_t need = (static_cast<size_t>(r - first) + 1) * static_cast<size_t>(cols);
        if (covered.size() < need) covered.resize(need, 0);
        return covered[static_cast<size_t>(r - first) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
    };
    // The next row whose spans are still to be marked. It moves forward only, so each row is
    // handled once.
    int32_t marked = first;
    auto markThrough = [&](int32_t last) {
        for (; marked <= last && marked < rowCount; ++marked) {
            const int32_t r = marked;
            for (int32_t c = 0; c < cols; ++c) {
                const TTableCell* cell = table_.Cell(r, c);
                // A covered cell does not spread its own span. This depends on going top to bottom
                // and left to right, which settles what covers a cell before the cell is looked
                // at.
                if (!cell || at(r, c)) continue;
                // Spans are stored as the host gave them. Clamping makes 0 or less count as 1 and
                // cuts a span at the table's edge: a span of 5 starting in row 8 of 10 covers 2
                // rows.
                const int32_t rs = std::clamp(cell->rowSpan, 1, rowCount - r);
                const int32_t cs = std::clamp(cell->colSpan, 1, cols - c);
                if (rs == 1 && cs == 1) continue;
                // Marks the whole rectangle except its top-left cell, the one that gets drawn.
                for (int32_t i = r; i < r + rs; ++i)
                    for (int32_t j = c; j < c + cs; ++j)
                        if (i != r || j != c) at(i, j) = 1;
            }
        }
    };

    // Columns widen to text that must not wrap; the table keeps the width.
    for (int32_t c = 0; c < cols && table_.anyNoWrap; ++c) {
        double widest = 0;
        // Looks at all rows, not just those of this page, so that the columns have the same width
        // on every page.
        for (int32_t r = 0; r < rowCount; ++r) {
            const TTableCell* cell = table_.Cell(r, c);
            if (!cell || !(cell->flags & 4) || cell->text.empty() || cell->orientation == 90 || cell->colSpan > 1)
                continue;
            // Widths depend on the font, so each cell's own font is selected before measuring. The
            // 6 points added are the text margins, 3 on either side.
            SelectFont(*cell);
            widest = std::max(widest, Width(cell->text) + 6);
        }
        double& width = table_.colWidths[static_cast<size_t>(c)];
        // A column is not narrowed here, so a repeated call with the same text and fonts leaves
        // the width alone.
        width = std::max(width, widest);
    }

    double used = 0;
    double top = y;
    int32_t r = start;
    for (; r < rowCount; ++r) {
        // A copy: growth for pictures applies to this drawing and is not written back to the
        // table.
        double h = table_.rowHeights[static_cast<size_t>(r)];
        for (int32_t c = 0; c < cols; ++c) {
            const TTableCell* cell = table_.Cell(r, c);
            // A row grows only for file pictures with no requested size and without flag 8. Flag 8
            // fits the picture to the cell, so the cell need not follow the picture.
            if (!cell || !cell->hasImage || (cell->flags & 8) || cell->imageWidth > 0 || cell->imageHeight > 0 ||
                cell->imageFile.empty())
                continue;
            int32_t pw = 0, ph = 0;
            const double avail = table_.colWidths[static_cast<size_t>(c)] - 8;
            // Height of the picture at the full column width, plus margins. A 400 by 200 picture
            // in a 108-point column gives 100 * 200 / 400 + 8 = 58. The division is sound because
            // a size reported as found has a width above 0.
            if (avail > 0 && ImageFilePixelSize(cell->imageFile, pw, ph)) h = std::max(h, avail * ph / pw + 8);
        }
        // Tested after the growth, so the real height counts. With a limit of 100 and rows of 40,
        // two rows are drawn; the third would reach 120 and waits for the next call. Exempting the
        // first row guarantees progress.
        if (maxHeight > 0 && r > start && used + h > maxHeight) break;
        double cx = x;
        // Must come before the cells of this row are drawn, as they ask the map whether they are
        // covered.
        markThrough(r);
        for (int32_t c = 0; c < cols; ++c) {
            const TTableCell* cell = table_.Cell(r, c);
            if (cell && !at(r, c)) DrawCell(*cell, r, c, cx, top, h);
            // Advances past covered and absent cells too, or the cells to their right would slide
            // left.
            cx += table_.colWidths[static_cast<size_t>(c)];
        }
        top -= h;
        used += h;
    }
    // Written after the loop, which runs on local counters. A nested table that leads back to this
    // one may reset the cursor meanwhile without disturbing this drawing.
    table_.nextRow = r;
    table_.haveMore = r < rowCount;
    return used;
}

// Works out the cell's rectangle with its spans and paints the parts in stacking order, later ones
// over earlier ones. x and top are its upper-left corner, h the height of its first row.
void TableDrawer::DrawCell(const TTableCell& cell, int32_t r, int32_t c, double x, double top, double h) {
    const int32_t cs = std::clamp(cell.colSpan, 1, table_.numCols - c);
    double w = 0;
    for (int32_t j = c; j < c + cs; ++j) w += table_.colWidths[static_cast<size_t>(j)];
    const int32_t rs = std::clamp(cell.rowSpan, 1, table_.RowCount() - r);
    double cellH = h;
    // The first row counts with its height as drawn, which may have grown; the further rows of the
    // span count with their stored heights.
    for (int32_t i = r + 1; i < r + rs; ++i) cellH += table_.rowHeights[static_cast<size_t>(i)];
    const double bottom = top - cellH;

    if (cell.hasBgColor) {
        RuzuvAduContent* writer = Writer();
        double red, green, blue;
        CRefToRGB(cell.bgColor, red, green, blue);
        // The saved graphics state keeps the background colour from leaking into the text and
        // whatever the host draws next.
        writer->WriteSaveGS();
        writer->WriteFillColorRGB(red, green, blue);
        writer->WriteRectangle(x, bottom, w, cellH);
        writer->WriteFillMode(3);
        writer->WriteRestoreGS();
    }
    Borders(cell, x, bottom, w, cellH, top);
    if (!cell.text.empty()) Text(cell, x, bottom, w, cellH, top);
    if (cell.hasImage) Image(cell, x, bottom, w, cellH);
    if (cell.hasTemplate) Template(cell, x, bottom, w, cellH);
    if (cell.hasSubTable) Nested(cell, x, bottom, w, cellH, top);
    if (cell.hasAction) Link(cell, x, bottom, w, cellH);
}

// Strokes the cell's outline, from the grid widths or from the cell's own four values.
void TableDrawer::Borders(const TTableCell& cell, double x, double bottom, double w, double h, double top) {
    // The order is left, right, upper, lower. The vertical grid lines supply the first two, the
    // horizontal ones the last two.
    std::array<double, 4> widths{table_.gridVertWidth, table_.gridVertWidth, table_.gridHorzWidth,
                                 table_.gridHorzWidth};
    if (cell.hasBoxProperty && cell.boxPropertyCode == 0) widths = cell.boxValues;
    const double left = widths[0], right = widths[1], upper = widths[2], lower = widths[3];
    if (!(left > 0 || right > 0 || upper > 0 || lower > 0) && !cell.hasDash) return;
    RuzuvAduContent* writer = Writer();
    // A reference into the document's drawing state. The width goes to the page without a save and
    // restore, so the recorded value has to change with it.
    double& lineWidth = doc_.Part<Drawing>().state.lineWidth;
    // Four equal solid sides become a single rectangle, which also joins the corners; anything
    // else is drawn side by side.
    if (left == right && left == upper && left == lower && !cell.hasDash) {
        writer->WriteLineWidth(left);
        lineWidth = left;
        writer->WriteRectangle(x, bottom, w, h);
        writer->WriteStrokePath();
        return;
    }
    // Sides in the order left, bottom, right, top; the dashed one is told
    // by that index.
    struct Side {
        double width, x1, y1, x2, y2;
    };
    const Side sides[4] = {{left, x, bottom, x, top},
                           {lower, x, bottom, x + w, bottom},
                           {right, x + w, bottom, x + w, top},
                           {upper, x, top, x + w, top}};
    for (int32_t i = 0; i < 4; ++i) {
        const Side& side = sides[i];
        const bool dashed = cell.hasDash && cell.dashSide == i && !cell.dashPattern.empty();
        writer->WriteLineWidth(side.width);
        lineWidth = side.width;
        if (dashed) writer->WriteLineDash(cell.dashPattern, cell.dashPhase);
        writer->WriteMoveTo(side.x1, side.y1);
        writer->WriteLineTo(side.x2, side.y2);
        writer->WriteStrokePath();
        // Back to a solid line, since a dash pattern stays in force and would carry over to the
        // next side and cell.
        if (dashed) writer->WriteLineDash({}, 0);
    }
}

// Wraps the text to the cell, places the block of lines by vAlign and each line by hAlign. fs_ is
// the offset from the block's edge to the first baseline, step_ the distance between baselines.
void TableDrawer::Text(const TTableCell& cell, double x, double bottom, double w, double h, double top) {
    SelectFont(cell);
    RuzuvAduContent* writer = Writer();
    if (cell.hasTextColor) {
        // Inside its own graphics state, so the fill colour the host set
        // holds again after the cell.
        double red, green, blue;
        CRefToRGB(cell.textColor, red, green, blue);
        writer->WriteSaveGS();
        writer->WriteFillColorRGB(red, green, blue);
    }
    int32_t count = 0;
    if (cell.orientation == 90) {
        // Turned text runs along the cell's height, so that is what limits a line, and successive
        // lines stack from left to right.
        const auto lines = SplitU16(text_.WrapTextToWidth(cell.text, h - 6, u"\n", true, count));
        const double total = static_cast<double>(lines.size()) * step_;
        double x0 = x + 3;
        if (cell.vAlign == 1)
            x0 = x + w - total - 3;
        else if (cell.vAlign == 2)
            x0 = x + (w - total) / 2;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (lines[j].empty()) continue;
            const double lw = Width(lines[j]);
            double ly = top - lw - 3;
            if (cell.hAlign == 2)
                ly = bottom + 3;
            else if (cell.hAlign == 1)
                ly = bottom + (h - lw) / 2;
            // Text turned by 90 degrees rises to the left of its baseline, so the first baseline
            // lies one font size right of the block's edge.
            text_.WriteAngleTextW(x0 + fs_ + static_cast<double>(j) * step_, ly, 90, lines[j]);
        }
    } else {
        // Flag 4 turns wrapping off through a limit no line reaches; line feeds in the text still
        // break it.
        const double limit = (cell.flags & 4) ? 1e9 : w - 6;
        const auto lines = SplitU16(text_.WrapTextToWidth(cell.text, limit, u"\n", true, count));
        const double total = static_cast<double>(lines.size()) * step_;
        // First baseline for top alignment. At size 10 two lines make total = 24: bottom alignment
        // puts the baselines 17 and 5 above the cell's bottom, and middle alignment in a 60-point
        // cell puts them at 32 and 20.
        double y0 = top - fs_ - 3;
        if (cell.vAlign == 1)
            y0 = bottom + total - fs_ + 3;
        else if (cell.vAlign == 2)
            y0 = bottom + (total + h) / 2 - fs_;
        for (size_t j = 0; j < lines.size(); ++j) {
            // Nothing is written for a blank line, but j still advances, so its space remains.
            if (lines[j].empty()) continue;
            double lx = x + 3;
            if (cell.hAlign == 2)
                lx = x + w - Width(lines[j]) - 3;
            else if (cell.hAlign == 1)
                lx = x + (w - Width(lines[j])) / 2;
            text_.WriteTextW(lx, y0 - static_cast<double>(j) * step_, lines[j]);
        }
    }
    if (cell.hasTextColor) Writer()->WriteRestoreGS();
}

// A file name takes precedence over picture data in memory. If neither yields an image handle, the
// cell stays without a picture.
void TableDrawer::Image(const TTableCell& cell, double x, double bottom, double w, double h) {
    ImageTable& images = doc_.Part<ImageTable>();
    int32_t handle = 0;
    if (!cell.imageFile.empty())
        handle = images.CreateImageFromFile(cell.imageFile);
    else if (!cell.imageData.empty())
        handle = images.CreateImageFromBuffer(cell.imageData.data(), cell.imageData.size());
    if (handle <= 0) return;
    // 1 by 1 stands in for an unknown or zero size, so that FitIntoCell does not divide by zero.
    double pw = 1, ph = 1;
    if (const ImageEntry* entry = images.FindImageH(handle)) {
        pw = entry->width > 0 ? entry->width : 1;
        ph = entry->height > 0 ? entry->height : 1;
    }
    const Fit fit = FitIntoCell(x, bottom, w, h, pw, ph, (cell.flags & 8) != 0, cell.imageWidth, cell.imageHeight,
                                cell.imageHAlign, cell.imageVAlign);
    images.PlaceImage(handle, fit.x, fit.y, fit.w, fit.h);
}

void TableDrawer::Template(const TTableCell& cell, double x, double bottom, double w, double h) {
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    const int32_t handle = static_cast<int32_t>(cell.templateHandle);
    const int32_t index = resources.FindTemplateH(handle);
    // A handle that no longer leads to a template leaves this part of the cell empty.
    if (index < 0) return;
    const auto& box = resources.graphics.templates[static_cast<size_t>(index)].bbox;
    // The natural size is the extent of the bounding box; an empty or reversed box counts as 1 in
    // that direction.
    double pw = box[2] - box[0], ph = box[3] - box[1];
    if (pw <= 0) pw = 1;
    if (ph <= 0) ph = 1;
    const Fit fit = FitIntoCell(x, bottom, w, h, pw, ph, (cell.flags & 8) != 0, cell.templateWidth,
                                cell.templateHeight, cell.templateHAlign, cell.templateVAlign);
    resources.PlaceTemplateH(handle, fit.x, fit.y, fit.w, fit.h);
}

void TableDrawer::Nested(const TTableCell& cell, double x, double bottom, double w, double h, double top) {
    // Looked up at each draw: a nested table deleted since is skipped.
    TZorvaTable* nested = ResolveHandleAs<TZorvaTable>(cell.subTable);
    // Direct self-nesting is caught at once, a longer cycle by the depth. Drawers exist at depths
    // 0 to 8, and the one at 8 opens no further table.
    if (!nested || nested == &table_ || depth_ >= kMaxNesting) return;
    const double tw = nested->TableWidth();
    const double th = nested->TableHeight();
    double left = x + (w - tw) / 2;
    if (cell.subTableHAlign == 0)
        left = x + 2;
    else if (cell.subTableHAlign == 1)
        left = x + w - tw - 2;
    // Centred by default: a table 20 high in a 60-point cell has its top 40 above the cell's
    // bottom, leaving 20 on either side.
    double upper = bottom + (th + h) / 2;
    if (cell.subTableVAlign == 0)
        upper = top - 2;
    else if (cell.subTableVAlign == 1)
        upper = bottom + th + 2;
    // A nested table starts at its first row each time, whatever its cursor said, and the cell
    // height is its limit.
    nested->nextRow = 0;
    TableDrawer inner(doc_, *nested, depth_ + 1);
    inner.Draw(left, upper, h);
    // The nested table chose its own fonts.
    fontKnown_ = false;
}

// Lays a link annotation over the whole cell, spans included, and ties the cell's action to it.
void TableDrawer::Link(const TTableCell& cell, double x, double bottom, double w, double h) {
    static const char* const kModes[] = {"N", "I", "O", "P"};
    Annot a = NewAnnotRecord(doc_, kAnnotLink, "");
    a.rect = ComputeAnnotRect(doc_, x, bottom, w, h);
    a.linkKind = 0;
    a.destPage = 0;
    // Highlight names of the PDF link annotation: none, invert, outline, push. A code outside 0 to
    // 3 gives invert.
    const char* mode = cell.highlightMode >= 0 && cell.highlightMode <= 3 ? kModes[cell.highlightMode] : "I";
    a.extras.emplace_back("H", PdfNameObj(mode));
    // The annotation is added first because the action is attached through its handle; a handle of
    // 0 means there is nothing to attach to.
    const uint32_t handle = doc_.Part<Annotations>().AddCreated(std::move(a));
    if (handle > 0) doc_.Part<Actions>().AddActionToObj(1, 3, cell.actionHandle, handle);
}

}  // namespace

// Without an open document and a current page it returns before the table is looked at, so bad
// numbers are not reported then either.
double DrawTable(TRuzuvAduDoc& doc, TZorvaTable& table, double x, double y, double maxHeight) {
    if (!doc.content.open || doc.content.currentPage < 0) return 0;
    TableDrawer drawer(doc, table, 0);
    return drawer.Draw(x, y, maxHeight);
}

std::u16string WidenBytes(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // The step through uint8_t matters where char is signed: byte 0xE9 must become 0x00E9, not
    // 0xFFE9.
    for (char b : bytes) out += static_cast<char16_t>(static_cast<uint8_t>(b));
    return out;
}

std::vector<std::u16string> SplitU16(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string> pieces;
    size_t start = 0;
    for (;;) {
        // Empty pieces are kept: "a", two separators and "b" give "a", "" and "b". Empty text
        // gives one empty piece, and so does the end after a trailing separator.
        const size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool ImageFilePixelSize(const std::string& path, int32_t& width, int32_t& height) {
    FileReadStatus status = FileReadStatus::kOk;
    // The owner closes the file on each return path; a null pointer is not passed to fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFileForRead(path, status), &std::fclose);
    if (!file) return false;
    std::vector<uint8_t> head(kHeaderBytes);
    const size_t n = std::fread(head.data(), 1, head.size(), file.get());
    // Covers the first bytes that SizeFromHeader reads unchecked; each format there asks for more
    // where it needs it.
    if (n < 9) return false;
    return SizeFromHeader(head.data(), n, width, height);
}

}  // namespace zorva
