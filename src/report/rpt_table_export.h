#pragma once

// The data grid of a laid-out report written as CSV, JSON or XML text. Each
// streams its rows to the file as the grid is rebuilt, so memory stays near
// one row. A file that cannot be written raises ERptDataError 9999 "Could
// not write " + path and leaves nothing at the path.

#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Header line and one line per row, cells through RptCsvCell joined by ",",
// every line ended by CR LF.
void RptExportCsvFile(const TRptLirDoc* doc, const std::string& path);
// {"pageCount":N,"rows":[{"col":"cell",...},...]} on one line, every value a string.
void RptExportJsonFile(const TRptLirDoc* doc, const std::string& path);
// A report element with a pageCount attribute and one row element per row
// whose attributes are the column names as stored, lines ended by CR LF.
void RptExportXmlFile(const TRptLirDoc* doc, const std::string& path);

}  // namespace zorva
