#pragma once

// The table a laid-out report stands for: one row per detail record the
// report printed, one column per text element of the detail band. The table
// exporters read it instead of the page picture; it is rebuilt from the
// nodes' band kind, row number, element name, x and text alone.

#include <string>
#include <vector>

#include "report/rpt_lir.h"

namespace zorva {

struct TRptDataGrid {
    std::vector<std::string> columns;            // names, in column order
    std::vector<std::vector<std::string>> rows;  // each exactly columns.size() cells
};

// Receives a grid as it is rebuilt: the column names once, then every row in
// order, so that an exporter can write rows without holding them all.
class IRptGridSink {
public:
    virtual ~IRptGridSink() = default;
    virtual void Columns(const std::vector<std::string>& names) = 0;
    virtual void Row(const std::vector<std::string>& cells) = 0;
};

// Walks the document's detail text nodes into the sink (no columns and no
// rows when there are none). Columns come from the first record's nodes,
// ordered by x (equal x keeps emission order), named by their element or
// "Col" + position; a node lands in the first column of its name, else in
// the column of its position within its record, else nowhere.
void RptLirDataGridEach(const TRptLirDoc* doc, IRptGridSink& sink);
// Replays a built grid into a sink.
void RptDataGridEach(const TRptDataGrid& grid, IRptGridSink& sink);
// The whole grid of the document.
TRptDataGrid RptLirDataGrid(const TRptLirDoc* doc);

}  // namespace zorva
