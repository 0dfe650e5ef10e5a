#include "report/rpt_data_grid.h"

#include <string_view>
#include <unordered_map>

#include "foundation/number_text.h"

namespace zorva {

namespace {

bool IsGridCell(const TRptLirNode& node) {
    return node.kind == kRptLirText && node.bandKind == kRptBandDetail && node.rowNo > 0;
}

// Every qualifying node in document order; nodes are read in place rather
// than copied, since a large report holds millions of them.
template <class F>
void EachGridCell(const TRptLirDoc* doc, F&& f) {
    for (int32_t p = 0; p < doc->PageCount(); ++p) {
        const TRptLirPage* page = doc->Page(p);
        for (int32_t i = 0; i < page->Count(); ++i) {
            const TRptLirNode& node = page->nodes[static_cast<size_t>(i)];
            if (IsGridCell(node)) f(node);
        }
    }
}

class TGridCollector final : public IRptGridSink {
public:
    explicit TGridCollector(TRptDataGrid& grid) : grid_(grid) {}
    void Columns(const std::vector<std::string>& names) override { grid_.columns = names; }
    void Row(const std::vector<std::string>& cells) override { grid_.rows.push_back(cells); }

private:
    TRptDataGrid& grid_;
};

}  // namespace

void RptLirDataGridEach(const TRptLirDoc* doc, IRptGridSink& sink) {
    // The first record's nodes, wherever they stand, make the columns.
    bool any = false;
    int32_t first = 0;
    std::vector<const TRptLirNode*> heads;
    EachGridCell(doc, [&](const TRptLirNode& node) {
        if (!any) {
            any = true;
            first = node.rowNo;
        }
        if (node.rowNo == first) heads.push_back(&node);
    });
    // Stable insertion sort by x: equal x keeps emission order.
    for (size_t i = 1; i < heads.size(); ++i) {
        const TRptLirNode* item = heads[i];
        size_t j = i;
        while (j > 0 && item->x < heads[j - 1]->x) {
            heads[j] = heads[j - 1];
            --j;
        }
        heads[j] = item;
    }
    std::vector<std::string> columns;
    columns.reserve(heads.size());
    std::unordered_map<std::string_view, size_t> byName;
    for (size_t c = 0; c < heads.size(); ++c) {
        const std::string& name = heads[c]->elemName;
        columns.push_back(name.empty() ? "Col" + IntToStr(static_cast<int64_t>(c + 1)) : name);
    }
    // The lowest column of each name; generated names match no element,
    // since an unnamed node never looks its column up by name.
    for (size_t c = 0; c < heads.size(); ++c)
        if (!heads[c]->elemName.empty()) byName.emplace(heads[c]->elemName, c);
    sink.Columns(columns);
    if (!any) return;

    const size_t n = columns.size();
    std::vector<std::string> row;
    bool open = false;
    int32_t current = -1;
    size_t position = 0;
    EachGridCell(doc, [&](const TRptLirNode& node) {
        if (!open || node.rowNo != current) {
            if (open) sink.Row(row);
            row.assign(n, std::string());
            open = true;
            current = node.rowNo;
            position = 0;
        }
        size_t target = n;
        if (!node.elemName.empty()) {
            const auto hit = byName.find(node.elemName);
            if (hit != byName.end()) target = hit->second;
        }
        if (target == n && position < n) target = position;
        if (target < n) row[target] = node.text;
        ++position;
    });
    if (open) sink.Row(row);
}

void RptDataGridEach(const TRptDataGrid& grid, IRptGridSink& sink) {
    sink.Columns(grid.columns);
    for (const std::vector<std::string>& row : grid.rows) sink.Row(row);
}

TRptDataGrid RptLirDataGrid(const TRptLirDoc* doc) {
    TRptDataGrid grid;
    TGridCollector collector(grid);
    RptLirDataGridEach(doc, collector);
    return grid;
}

}  // namespace zorva
