#pragma once

// The data grid of a laid-out report as a one-sheet BIFF8 workbook: the
// "Workbook" stream inside a version-3 compound file of 512-byte sectors.
// Cells that read as numbers become NUMBER records, all others LABELs; there
// are no fonts, formats or styles.
//
// The format stores rows, columns, record and label lengths in 16 bits, and
// the header addresses at most 109 FAT sectors. A grid that does not fit
// (more than 65,536 rows with the header, more than 256 columns, a LABEL body
// over 65,535 bytes, a stream over 7,087,104 bytes) raises ERptDataError 9999
// "XLS export: too large for the format" before anything is written.

#include <functional>
#include <string>
#include <string_view>

#include "report/rpt_data_grid.h"
#include "report/rpt_lir.h"

namespace zorva {

// Writes the workbook file; write failures raise as RptSaveRawFile does.
void RptExportXlsFile(const TRptLirDoc* doc, const std::string& path);

// The Workbook stream of a grid.
std::string RptXlsWorkbook(const TRptDataGrid& grid);
// The compound file around a Workbook stream, handed to `out` in pieces in
// file order (the stream itself is passed through uncopied when it fills
// ordinary sectors).
void RptXlsCompound(std::string_view workbook, const std::function<void(std::string_view)>& out);
// The same file in one piece.
std::string RptXlsCompoundFile(std::string_view workbook);

}  // namespace zorva
