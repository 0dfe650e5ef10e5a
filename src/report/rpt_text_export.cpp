#include "report/rpt_text_export.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/unicode_lenient.h"
#include "report/rpt_error.h"
#include "report/rpt_export_text.h"

namespace zorva {

namespace {

constexpr int64_t kMaxGridSide = int64_t{1} << 20;
constexpr int64_t kMaxGridCells = int64_t{1} << 26;

// One page's cells, rebuilt for every page.
class TTextGrid {
public:
    TTextGrid(int64_t cols, int64_t rows)
        : cols_(cols),
          rows_(rows),
          cells_(static_cast<size_t>(rows), std::u16string(static_cast<size_t>(cols), u' ')),
          hasText_(static_cast<size_t>(rows), false) {}

    void Draw(const TRptLirPage& page) {
        for (const TRptLirNode& n : Nodes(page))
            if (n.kind == kRptLirText && InRow(Row(n.y))) hasText_[static_cast<size_t>(Row(n.y))] = true;
        for (const TRptLirNode& n : Nodes(page))
            if (n.kind == kRptLirLine) DrawLine(n);
        for (const TRptLirNode& n : Nodes(page))
            if (n.kind == kRptLirText && InRow(Row(n.y))) Type(n);
    }

    // The page's rows, each trimmed and ended by CR LF, as UTF-16 units.
    std::u16string Rows() const {
        std::u16string out;
        for (int64_t r = 0; r < rows_; ++r) {
            if (Dropped(r)) continue;
            const std::u16string& row = cells_[static_cast<size_t>(r)];
            size_t end = row.size();
            while (end > 0 && row[end - 1] <= u' ') --end;
            out.append(row, 0, end);
            out += u"\r\n";
        }
        return out;
    }

private:
    static std::span<const TRptLirNode> Nodes(const TRptLirPage& page) {
        return std::span<const TRptLirNode>(page.nodes).first(static_cast<size_t>(page.Count()));
    }
    // Cell arithmetic stays far from the int64 limits whatever the node says.
    static int64_t Cells(double v) { return std::clamp<int64_t>(TruncToInt64(v), -kFar, kFar); }
    static constexpr int64_t kFar = int64_t{1} << 40;
    static int64_t Col(double x) { return Cells(x * 0.5); }
    static int64_t Row(double y) { return Cells(y * 0.25); }
    bool InCol(int64_t c) const { return c >= 0 && c < cols_; }
    bool InRow(int64_t r) const { return r >= 0 && r < rows_; }
    char16_t& Cell(int64_t r, int64_t c) { return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)]; }

    void DrawLine(const TRptLirNode& n) {
        const double dx = std::fabs(n.x2 - n.x), dy = std::fabs(n.y2 - n.y);
        if (dx >= dy) {
            const int64_t r = Row(n.y);
            if (!InRow(r) || hasText_[static_cast<size_t>(r)]) return;
            const char16_t stroke = n.dash == kRptDashDot ? u'.' : n.doubleLine ? u'=' : u'-';
            for (int64_t c = std::max<int64_t>(Col(std::fmin(n.x, n.x2)), 0);
                 c <= Col(std::fmax(n.x, n.x2)) && c < cols_; ++c) {
                char16_t& cell = Cell(r, c);
                cell = cell == u'|' ? u'+' : stroke;
            }
            return;
        }
        const int64_t c = Col(n.x);
        if (!InCol(c)) return;
        for (int64_t r = std::max<int64_t>(Row(std::fmin(n.y, n.y2)), 0);
             r <= Row(std::fmax(n.y, n.y2)) && r < rows_; ++r) {
            char16_t& cell = Cell(r, c);
            cell = cell == u'+' || cell == u'-' || cell == u'.' || cell == u'=' ? u'+' : u'|';
        }
    }

    void Type(const TRptLirNode& n) {
        std::u16string text = Utf8ToU16(n.text);
        if (n.style && n.style->bold)
            for (char16_t& u : text)
                if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - u'a' + u'A');
        const size_t lineEnd = text.find(u'\n');
        const std::u16string_view line = std::u16string_view(text).substr(0, lineEnd);
        int64_t shown = 0;
        for (char16_t u : line) shown += u >= u' ';
        int64_t c = Col(n.x);
        if (n.style && n.style->hAlign == kRptHAlignCenter) c = Cells((n.x + n.w * 0.5) * 0.5) - shown / 2;
        if (n.style && n.style->hAlign == kRptHAlignRight) c = Cells((n.x + n.w) * 0.5) - shown;
        if (c < 0) c = 0;
        const int64_t r = Row(n.y);
        for (char16_t u : line) {
            if (u < u' ') continue;
            if (c >= cols_) break;
            Cell(r, c++) = u;
        }
    }

    // A row between two text rows that holds nothing but blanks and
    // vertical strokes adds only height; it is left out.
    bool Dropped(int64_t r) const {
        if (r == 0 || r == rows_ - 1) return false;
        const size_t i = static_cast<size_t>(r);
        if (hasText_[i] || !hasText_[i - 1] || !hasText_[i + 1]) return false;
        for (char16_t u : cells_[i])
            if (u != u' ' && u != u'|') return false;
        return true;
    }

    int64_t cols_;
    int64_t rows_;
    std::vector<std::u16string> cells_;
    std::vector<bool> hasText_;
};

}  // namespace

void RptExportTxtFile(const TRptLirDoc& doc, const std::string& path) {
    const int64_t cols = std::max<int64_t>(TruncToInt64(doc.pageWidth * 0.5), 0);
    const int64_t rows = std::max<int64_t>(TruncToInt64(doc.pageHeight * 0.25), 0);
    // The grid of one page is held whole: a page size from the definition
    // must not ask for more memory than any text page needs.
    if (cols > kMaxGridSide || rows > kMaxGridSide || cols * rows > kMaxGridCells)
        throw ERptDataError(9999, "Text export: a page of " + FloatToStrInv(doc.pageWidth) + " x " +
                                      FloatToStrInv(doc.pageHeight) +
                                      " mm is too large for a character grid");
    TRptExportFile file(path);
    for (int32_t k = 0; k < doc.PageCount(); ++k) {
        TTextGrid grid(cols, rows);
        grid.Draw(*doc.Page(k));
        std::u16string text = grid.Rows();
        if (k + 1 < doc.PageCount()) text += u"\f\r\n";
        file.Write(Utf8FromU16Units(text));
    }
    file.Finish();
}

}  // namespace zorva
