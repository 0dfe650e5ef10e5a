/*
 * Draws a laid-out tree of form boxes into a document: borders, fills, fields, texts, lines,
 * rectangles, images, buttons and tables. XfaRenderBoxTree runs a painter that walks the tree with
 * a stack of work items instead of recursion, so what is pushed later is drawn earlier. Boxes
 * measure y downward from the top of the page while the drawing calls count upward from the
 * bottom, so positions are converted with the page height. The render mode decides whether fields
 * show their values; in widget mode buttons and most values are left out. The free functions at
 * the end turn template nodes into colors, widths and styles, and draw a single line of text.
 */
#include "xfa/xfa_draw.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "drawing/table_draw.h"
#include "drawing/table_model.h"
#include "foundation/strings.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_page_coords.h"
#include "xfa/xfa_widgets.h"

namespace zorva {

namespace {

constexpr double kTableRowHeight = 18;
constexpr double kTableFontSize = 10;
// Gap between the edge of a field and its text. It is also taken off the width the text may fill;
// static text boxes use 0 instead.
constexpr double kFieldPad = 2;
// Lower limit for the font size of a field line and for the square a check mark is fitted to, so a
// very flat or empty box still gives a positive size.
constexpr double kSmallestSize = 4;
// These grays read the same in either byte order. Other colors must have red in the low byte, as
// ColorFromRgbAttr builds them.
constexpr uint32_t kButtonFace = 0xC0C0C0;
constexpr uint32_t kButtonLight = 0xFFFFFF;
constexpr uint32_t kButtonDark = 0x8E8E8E;
constexpr uint32_t kBlack = 0x000000;
// Cells a table subform may hold: the table model keeps every cell of every
// row, so one wide row above many short ones would multiply. Real tables are
// far smaller; a larger one is drawn as plain boxes instead.
constexpr size_t kMaxTableCells = 200000;

// Like a C integer prefix: blanks, a sign, digits; saturating, 0 without
// digits.
int64_t LeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Capping at every digit keeps the product small however long the number is. The cap lies far
    // above 255, so Channel gives the same result as for the full number.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1000000);
    return negative ? -value : value;
}

// Out-of-range numbers are pulled to the nearest end: "300" gives 255 and "-5" gives 0. Text
// without digits gives 0.
uint32_t Channel(std::string_view text) {
    return static_cast<uint32_t>(std::clamp<int64_t>(LeadingInt(text), 0, 255));
}

// A work item of the explicit walk: a box to draw, the border of a table
// row, or a finished table.
struct Work {
    enum Kind { Visit, RowBorder, Table } kind = Visit;
    // Borrowed from the caller's layout tree, which must stay in place and unchanged until Run
    // returns.
    const TXfaLayoutBox* box = nullptr;
    // Set for Table items only. It keeps the filled table model alive between TableBox, which
    // builds it, and Run, which draws it.
    std::shared_ptr<TZorvaTable> table;
};

// Paints one box tree. Handlers draw their own box at once and push whatever must come after it,
// so nesting depth costs heap memory and not call stack.
class BoxPainter {
public:
    BoxPainter(TRuzuvAduDoc& doc, double pageHeight, int32_t mode, const XfaRunSettings& run)
        : doc_(doc), draw_(doc.Part<Drawing>()), pageHeight_(pageHeight), mode_(mode), run_(run) {}

    void Run(const TXfaLayoutBox& root) {
        pending_.push_back({Work::Visit, &root, nullptr});
        while (!pending_.empty()) {
            // The item is moved out before the handler runs: Visit pushes onto the same vector,
            // which may reallocate and would leave a reference to its last element dangling.
            Work work = std::move(pending_.back());
            pending_.pop_back();
            switch (work.kind) {
                case Work::Visit:
                    Visit(*work.box);
                    break;
                case Work::RowBorder: {
                    // TableBox queues this item only for rows that have a node, so the node is
                    // used without a test. Rows of a table never pass through Container, which
                    // would otherwise draw their border.
                    const TXfaLayoutBox& row = *work.box;
                    DrawBorderFill(doc_, row.node->border, row.x, Bottom(row), row.w, row.h);
                    break;
                }
                case Work::Table:
                    // A table is placed by its top edge, unlike the other boxes, which are placed
                    // by their bottom edge.
                    DrawTable(doc_, *work.table, work.box->x, pageHeight_ - work.box->y, 0);
                    break;
            }
        }
    }

private:
    // With a page height of 842, a box at y 100 and 50 high has its bottom edge at 842 - 150 =
    // 692.
    double Bottom(const TXfaLayoutBox& box) const { return pageHeight_ - (box.y + box.h); }
    // Zero stands for no limit, since DrawFieldLine cuts text only when the width less the padding
    // is positive. With expandMode set, long texts are drawn whole.
    double Limit(double width) const { return run_.expandMode != 0 ? 0 : width; }

    // Later work goes below earlier work on the stack, so pushing a sequence
    // reversed keeps the drawing order.
    void PushInOrder(std::vector<Work>&& items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) pending_.push_back(std::move(*it));
    }

    void Visit(const TXfaLayoutBox& box) {
        switch (box.kind) {
            case kXfaBoxContainer:
                Container(box);
                break;
            case kXfaBoxField:
                // Field uses the node without testing it, so a field box without one is dropped
                // here. Line and Rect make their own test through Shape.
                if (box.node) Field(box);
                break;
            case kXfaBoxText:
                DrawText(box);
                break;
            case kXfaBoxLine:
                Line(box);
                break;
            case kXfaBoxRect:
                Rect(box);
                break;
            case kXfaBoxImage:
                if (!box.text.empty())
                    doc_.Part<ImageTable>().InsertFileImage(box.text, box.x, Bottom(box), box.w, box.h);
                break;
            default:
                break;
        }
    }

    void Container(const TXfaLayoutBox& box) {
        // A table with too many cells falls through to the plain path below, where its rows are
        // visited as ordinary boxes.
        if (box.node && box.node->layout == TXfaLayoutKind::Table && TableFits(box)) {
            TableBox(box);
            return;
        }
        // Drawn right away while the children are only queued, so the children end up on top of
        // the fill.
        if (box.node) DrawBorderFill(doc_, box.node->border, box.x, Bottom(box), box.w, box.h);
        std::vector<Work> items;
        items.reserve(box.children.size());
        for (const TXfaLayoutBox& child : box.children) items.push_back({Work::Visit, &child, nullptr});
        PushInOrder(std::move(items));
    }

    // The widest row decides, as rows may have different numbers of cells.
    static size_t ColumnCount(const TXfaLayoutBox& box) {
        size_t n = 0;
        for (const TXfaLayoutBox& row : box.children) n = std::max(n, row.children.size());
        return n;
    }

    static bool TableFits(const TXfaLayoutBox& box) {
        const size_t n = ColumnCount(box);
        // Dividing the limit avoids a product that could overflow: with 400 columns, 500 rows
        // still fit and 501 do not. The test for zero columns has to come first to protect the
        // division.
        return n == 0 || box.children.size() <= kMaxTableCells / n;
    }

    // Text and field cells are copied into a table model, while other cells stay boxes of their
    // own. A table without rows draws nothing; one whose rows are all empty draws just its own
    // border and fill.
    void TableBox(const TXfaLayoutBox& box) {
        if (box.children.empty()) return;
        DrawBorderFill(doc_, box.node->border, box.x, Bottom(box), box.w, box.h);
        const size_t n = ColumnCount(box);
        if (n == 0) return;
        // The first row sets the column widths. Cells 100 and 50 wide give a table 150 wide; if
        // they add up to nothing, the width of the box is used.
        const std::vector<TXfaLayoutBox>& first = box.children.front().children;
        std::vector<double> widths(n, 0.0);
        double sum = 0;
        for (size_t j = 0; j < n && j < first.size(); ++j) {
            widths[j] = first[j].w;
            sum += widths[j];
        }
        auto table =
            std::make_shared<TZorvaTable>(static_cast<int32_t>(n), sum > 0 ? sum : box.w, kTableRowHeight);
        for (size_t j = 0; j < n; ++j) table->SetColWidth(static_cast<int32_t>(j), widths[j]);
        // The table's own grid is turned off, because lines come from the row borders and from the
        // edges of the cells.
        table->gridHorzWidth = 0;
        table->gridVertWidth = 0;
        table->fontSize = kTableFontSize;
        // Marks the size above as provisional: the first cell that gets into the table replaces
        // it, and later cells leave it alone.
        table->fontSizeSet = false;

        std::vector<Work> items;
        for (const TXfaLayoutBox& row : box.children) {
            // Rows without text cells are added as well, so the model's rows keep step with the
            // row boxes.
            const int32_t r = table->AddRow(row.h);
            if (row.node) items.push_back({Work::RowBorder, &row, nullptr});
            for (size_t j = 0; j < row.children.size(); ++j) {
                const TXfaLayoutBox& cell = row.children[j];
                if (cell.kind == kXfaBoxField || cell.kind == kXfaBoxText) {
                    // TableCell relies on a node being there, so cells without one are left out,
                    // as are cells without text.
                    if (cell.node && !cell.text.empty()) TableCell(*table, r, static_cast<int32_t>(j), cell);
                } else {
                    // Containers, images and shapes are drawn at their own coordinates, so a table
                    // nested in a cell gets the full treatment again.
                    items.push_back({Work::Visit, &cell, nullptr});
                }
            }
        }
        // Queued last so that the cell texts land on top of the row borders and nested boxes.
        items.push_back({Work::Table, &box, std::move(table)});
        PushInOrder(std::move(items));
    }

    void TableCell(TZorvaTable& table, int32_t r, int32_t c, const TXfaLayoutBox& cell) {
        const XfaNode* node = cell.node;
        std::string font;
        double size = 0;
        XfaFontOf(node, font, size);
        int32_t align = 0;
        if (node->para) {
            const std::string h = node->para->AttrOr("hAlign", "left");
            // Alignment codes are 0 for left, 1 for center and 2 for right; any other hAlign text
            // counts as left.
            align = dstr::SameText(h, "center") ? 1 : dstr::SameText(h, "right") ? 2 : 0;
        }
        std::string_view text = cell.text;
        if (mode_ == kXfaRenderWidgets) {
            // The same rule as in Field: in widget mode only image and exclude fields keep their
            // text. The cell still gets its font, fill and edge, so it looks the same without its
            // value.
            const TXfaClass ui = XfaFieldUiClass(node);
            if (ui != TXfaClass::ImageEdit && ui != TXfaClass::Exclude) text = {};
        }
        table.SetCellFont(r, c, font, XfaFontStyleOf(node));
        // Cells take UTF-16, so accented XFA text survives into the table.
        table.SetCellText(r, c, align, 2, Utf8ToU16(text));
        // The model has one font size for the whole table, so the first cell to arrive decides it.
        if (!table.fontSizeSet) {
            table.fontSize = size;
            table.fontSizeSet = true;
        }
        if (const XfaNode* border = node->border) {
            if (const XfaNode* fill = border->FindChildCls(TXfaClass::Fill))
                table.SetCellBg(r, c, FillColorOf(fill));
            if (const XfaNode* edge = border->FindChildCls(TXfaClass::Edge)) {
                uint32_t color = 0;
                double t = 1;
                EdgeColorAndWidth(edge, color, t);
                // One edge element supplies the line width for all four sides of the cell.
                table.SetBoxProperty(r, c, 0, t, t, t, t);
            }
        }
    }

    void Field(const TXfaLayoutBox& box) {
        const XfaNode* node = box.node;
        const TXfaClass ui = mode_ == kXfaRenderWidgets ? XfaFieldUiClass(node) : TXfaClass::Exclude;
        // In widget mode a button leaves no trace on the page, neither border nor caption.
        if (ui == TXfaClass::Button) return;
        // True for every field outside widget mode; within it, only for the two kinds that still
        // show their content.
        const bool drawsValue =
            mode_ != kXfaRenderWidgets || ui == TXfaClass::Exclude || ui == TXfaClass::ImageEdit;
        if (mode_ != kXfaRenderWidgets && XfaFieldUiClass(node) == TXfaClass::Button) {
            Button(box);
            return;
        }
        const double b = Bottom(box);
        // Comes before any text, since the fill would otherwise cover it.
        DrawBorderFill(doc_, node->border, box.x, b, box.w, box.h);
        std::string font;
        double size = 0;
        XfaFontOf(node, font, size);
        const uint32_t color = FontColorOf(node);
        const int32_t style = XfaFontStyleOf(node);
        const auto line = [&](std::string_view text, double x, double y, double h, double width) {
            DrawFieldLine(doc_, font, color, size, x, y, h, text, kFieldPad, width, style);
        };
        // The value keeps to its para's alignment within its part of the box.
        const auto value = [&](double x, double y, double h, double band, double width) {
            DrawFieldLine(doc_, font, color, size, x, y, h, box.text, kFieldPad, width, style, node->hAlign,
                          band);
        };
        const std::string caption = node->caption ? XfaLiteralValueText(node->caption->value) : std::string();

        if (node->ui && node->ui->FindChildCls(TXfaClass::CheckButton)) {
            // Only the exact text "1" counts as checked; any other value leaves the box empty.
            if (drawsValue && box.text == "1") CheckMark(box, color);
            // The caption starts at the right edge of the box, outside it, and the width of 0
            // means it is never cut.
            if (node->caption) line(caption, box.x + box.w, b, box.h, 0);
        } else if (node->caption) {
            if (dstr::SameText(node->caption->AttrOr("placement", "left"), "left")) {
                // The reserve is the part of the width kept for the caption. With a box 200 wide
                // and a reserve of 60, the value starts 60 from the left and is aligned within the
                // remaining 140.
                const double r = XfaEffectiveReserve(node, run_);
                line(caption, box.x, b, box.h, Limit(r));
                if (drawsValue) value(box.x + r, b, box.h, box.w - r, Limit(box.w - r));
            } else {
                // Every placement other than left shares this split: the caption takes the upper
                // half and the value the lower. For a box 30 high the caption's band starts 15
                // above the bottom edge, which also holds the font size to 11 at most.
                line(caption, box.x, b + box.h / 2, box.h / 2, Limit(box.w));
                if (drawsValue) value(box.x, b, box.h / 2, box.w, Limit(box.w));
            }
        } else if (drawsValue) {
            value(box.x, b, box.h, box.w, Limit(box.w));
        }
    }

    void CheckMark(const TXfaLayoutBox& box, uint32_t color) {
        // The mark is sized from the shorter side and centered as if it were 0.5 s wide and 0.6 s
        // high. In a box 20 by 10, s is 10, the font size 7, and the mark sits 7.5 from the left
        // and 2 from the bottom.
        const double s = std::max(kSmallestSize, std::min(box.w, box.h));
        doc_.Part<DocFonts>().LoadFont("ZapfDingbats", 0, 0.7 * s, false);
        draw_.SetFillColor(color);
        // "4" is the check mark's code in the symbol font, a byte, not a
        // character to encode.
        doc_.Part<TextOutput>().WriteTextA(box.x + (box.w - 0.5 * s) * 0.5,
                                           Bottom(box) + (box.h - 0.6 * s) * 0.5, "4");
    }

    void Button(const TXfaLayoutBox& box) {
        const double x = box.x, b = Bottom(box), w = box.w, h = box.h;
        // A box without area gets no face, but its caption is still drawn below.
        if (w > 0 && h > 0) {
            draw_.SetFillColor(kButtonFace);
            draw_.Rectangle(x, b, w, h, 3);
            // The light band runs along the left and top, the dark one along the right and bottom,
            // which makes the face look raised. Both lie 1 inside the box to leave room for the
            // outline, and they meet on the corner diagonals.
            Polygon(kButtonLight, {{x + 1, b + 1},
                                   {x + 1, b + h - 1},
                                   {x + w - 1, b + h - 1},
                                   {x + w - 2, b + h - 2},
                                   {x + 2, b + h - 2},
                                   {x + 2, b + 2}});
            Polygon(kButtonDark, {{x + w - 1, b + h - 1},
                                  {x + w - 1, b + 1},
                                  {x + 1, b + 1},
                                  {x + 2, b + 2},
                                  {x + w - 2, b + 2},
                                  {x + w - 2, b + h - 2}});
            draw_.SetStrokeColor(kBlack);
            draw_.SetLineWidth(1);
            // A stroke is centered on its path, so insetting by half the line width keeps the
            // outline exactly within the outermost unit of the box.
            draw_.Rectangle(x + 0.5, b + 0.5, w - 1, h - 1, 4);
        }
        const XfaNode* node = box.node;
        if (!node->caption) return;
        const std::string caption = XfaLiteralValueText(node->caption->value);
        if (caption.empty()) return;
        std::string font;
        double size = 0;
        XfaFontOf(node, font, size);
        // Has to come before the width is measured, because GetTextWidthStrW takes no font and
        // goes by the current one.
        doc_.Part<DocFonts>().LoadFont(font, 0, size, false);
        draw_.SetFillColor(kBlack);
        TextOutput& text = doc_.Part<TextOutput>();
        const std::u16string wide = Utf8ToU16(caption);
        const double tw = text.GetTextWidthStrW(wide);
        // In a button 100 wide, a caption of 40 starts 30 from the left. One that is too wide
        // starts 2 from the left edge and is not cut. Vertically the text is centered as if it
        // were 0.72 of the font size high.
        text.WriteTextW(std::max(x + 2, x + (w - tw) * 0.5), b + (h - 0.72 * size) * 0.5, wide);
    }

    // The first point starts the path and the others extend it. ClosePath joins the last point to
    // the first, so callers do not repeat the first one.
    void Polygon(uint32_t color, std::initializer_list<std::pair<double, double>> points) {
        draw_.SetFillColor(color);
        bool first = true;
        for (const auto& [px, py] : points) {
            if (first)
                draw_.MoveTo(px, py);
            else
                draw_.LineTo(px, py);
            first = false;
        }
        draw_.ClosePath(3);
    }

    void DrawText(const TXfaLayoutBox& box) {
        if (box.text.empty()) return;
        std::string font;
        double size = 0;
        XfaFontOf(box.node, font, size);
        // The band is passed as the full box width even when Limit returns 0, so centered and
        // right-aligned text keeps its place in expand mode.
        DrawFieldLine(doc_, font, FontColorOf(box.node), size, box.x, Bottom(box), box.h, box.text, 0,
                      Limit(box.w), XfaFontStyleOf(box.node), box.node ? box.node->hAlign : TXfaHAlign::Left,
                      box.w);
    }

    // The first child of the draw's value (the line or rectangle element).
    static const XfaNode* Shape(const TXfaLayoutBox& box) {
        // Any missing link gives null, and Line and Rect then draw nothing.
        if (!box.node || !box.node->value || box.node->value->children.empty()) return nullptr;
        return box.node->value->children.front().get();
    }

    void Line(const TXfaLayoutBox& box) {
        const XfaNode* shape = Shape(box);
        if (!shape) return;
        uint32_t color = 0;
        double width = 1;
        // A line without an edge element is still drawn, in black with width 1, because
        // EdgeColorAndWidth accepts null and fills in those defaults.
        EdgeColorAndWidth(shape->FindChildCls(TXfaClass::Edge), color, width);
        draw_.SetStrokeColor(color);
        draw_.SetLineWidth(width);
        // The line runs level along the top edge of the box; the box height plays no part.
        const double top = pageHeight_ - box.y;
        draw_.MoveTo(box.x, top);
        draw_.LineTo(box.x + box.w, top);
        draw_.StrokePath();
    }

    void Rect(const TXfaLayoutBox& box) {
        const XfaNode* shape = Shape(box);
        if (!shape) return;
        const double b = Bottom(box);
        // The fill goes first, as it would otherwise cover the inner half of the outline.
        if (const XfaNode* fill = shape->FindChildCls(TXfaClass::Fill)) {
            draw_.SetFillColor(FillColorOf(fill));
            draw_.Rectangle(box.x, b, box.w, box.h, 3);
        }
        // Unlike a line, a rectangle without an edge element gets no outline at all.
        if (const XfaNode* edge = shape->FindChildCls(TXfaClass::Edge)) {
            uint32_t color = 0;
            double width = 1;
            EdgeColorAndWidth(edge, color, width);
            draw_.SetStrokeColor(color);
            draw_.SetLineWidth(width);
            draw_.Rectangle(box.x, b, box.w, box.h, 4);
        }
    }

    TRuzuvAduDoc& doc_;
    Drawing& draw_;
    double pageHeight_;
    int32_t mode_;
    // Held by reference like the document, so the settings must outlive the painter.
    const XfaRunSettings& run_;
    // Work still to be done, with the next item at the back; the walk ends when it is empty.
    std::vector<Work> pending_;
};

}  // namespace

void XfaRenderBoxTree(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, double pageHeight, int32_t renderMode,
                      const XfaRunSettings& run) {
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement, before
    // the painter on the next one starts.
    BottomUpCoords coords(doc);
    BoxPainter(doc, pageHeight, renderMode, run).Run(box);
}

// Here y is the lower edge, already converted by the caller. Fill and edge are independent and
// either may be missing; the edge is drawn second so the fill does not cover it.
void DrawBorderFill(TRuzuvAduDoc& doc, const XfaNode* border, double x, double y, double w, double h) {
    if (!border || w <= 0 || h <= 0) return;
    Drawing& draw = doc.Part<Drawing>();
    if (const XfaNode* fill = border->FindChildCls(TXfaClass::Fill)) {
        draw.SetFillColor(FillColorOf(fill));
        draw.Rectangle(x, y, w, h, 3);
    }
    if (const XfaNode* edge = border->FindChildCls(TXfaClass::Edge)) {
        uint32_t color = 0;
        double width = 1;
        EdgeColorAndWidth(edge, color, width);
        draw.SetStrokeColor(color);
        draw.SetLineWidth(width);
        draw.Rectangle(x, y, w, h, 4);
    }
}

uint32_t FillColorOf(const XfaNode* fill) {
    const XfaNode* color = fill ? fill->FindChildCls(TXfaClass::Color) : nullptr;
    // A missing fill or color element gives white, whereas FontColorOf falls back to black.
    return color ? ColorFromRgbAttr(color->AttrOr("value", "255,255,255")) : 0xFFFFFF;
}

void EdgeColorAndWidth(const XfaNode* edge, uint32_t& color, double& width) {
    // Both results are set before anything can return, so the caller never sees stale values. A
    // thickness that cannot be parsed leaves the width at 1.
    color = 0;
    width = 1;
    if (!edge) return;
    TXfaMeasure thickness;
    if (ParseMeasure(edge->AttrOr("thickness", "1pt"), thickness)) width = thickness.ToPt(0);
    if (const XfaNode* c = edge->FindChildCls(TXfaClass::Color))
        color = ColorFromRgbAttr(c->AttrOr("value", "0,0,0"));
}

uint32_t ColorFromRgbAttr(std::string_view text) {
    const std::vector<std::string> parts = dstr::Split(text, ",", false);
    // Fewer than three parts give black; parts after the third are ignored.
    if (parts.size() < 3) return 0;
    // "255,128,0" becomes 255 + 128 * 256 = 0x0080FF, with red in the low byte.
    return Channel(parts[0]) | (Channel(parts[1]) << 8) | (Channel(parts[2]) << 16);
}

uint32_t FontColorOf(const XfaNode* node) {
    if (!node || !node->font) return 0;
    const XfaNode* fill = node->font->FindChildCls(TXfaClass::Fill);
    const XfaNode* color = fill ? fill->FindChildCls(TXfaClass::Color) : nullptr;
    return color ? ColorFromRgbAttr(color->AttrOr("value", "0,0,0")) : 0;
}

int32_t XfaFontStyleOf(const XfaNode* node) {
    if (!node || !node->font) return 0;
    // Only the weight is looked at: 1 for bold in any letter case, 0 for everything else.
    return dstr::SameText(node->font->AttrOr("weight", "normal"), "bold") ? 1 : 0;
}

void DrawFieldLine(TRuzuvAduDoc& doc, const std::string& fontName, uint32_t color, double fontSize, double x,
                   double y, double h, std::string_view text, double pad, double width, int32_t style,
                   TXfaHAlign align, double band) {
    if (text.empty()) return;
    // Leaves 4 of the height free around the text: a height of 12 turns size 10 into 8. At a
    // height of 6 only 2 would be left, so the lower limit of 4 applies.
    const double size = std::max(kSmallestSize, std::min(h - 4, fontSize));
    // The measurements below go by the current font, so it must be loaded at its final size first.
    doc.Part<DocFonts>().LoadFont(fontName, style, size, false);
    TextOutput& out = doc.Part<TextOutput>();
    std::u16string wide = Utf8ToU16(text);
    const double avail = width - pad;
    // A width of 0, or one no larger than the padding, switches cutting off and the text may run
    // past its box.
    if (avail > 0 && out.GetTextWidthStrW(wide) > avail) {
        // Binary search over the prefix length: a logarithmic number of
        // measurements, however long the value.
        size_t lo = 0, hi = wide.size();
        while (lo < hi) {
            // Rounds up so that lo always advances. With lo 3 and hi 4, rounding down would give 3
            // again and the loop would not end. The search relies on longer prefixes never being
            // narrower.
            const size_t mid = lo + (hi - lo + 1) / 2;
            if (out.GetTextWidthStrW(std::u16string_view(wide).substr(0, mid)) <= avail)
                lo = mid;
            else
                hi = mid - 1;
        }
        // Never keep half of a surrogate pair.
        if (lo > 0 && wide[lo - 1] >= 0xD800 && wide[lo - 1] <= 0xDBFF) --lo;
        wide.resize(lo);
    }
    // Not even the first character fitted, so nothing is drawn.
    if (wide.empty()) return;
    double left = x + pad;
    if (band > 0 && (align == TXfaHAlign::Center || align == TXfaHAlign::Right)) {
        // Measured again because the text may have been cut since.
        const double tw = out.GetTextWidthStrW(wide);
        // With x 0, band 100, padding 2 and a text 40 wide, centered text starts at 30 and
        // right-aligned text at 58. The maximum keeps text wider than the band from starting left
        // of the padding.
        left = std::max(left, align == TXfaHAlign::Center ? x + (band - tw) * 0.5 : x + band - pad - tw);
    }
    doc.Part<Drawing>().SetFillColor(color);
    out.WriteTextW(left, y + (h - size) * 0.5, wide);
}

}  // namespace zorva
