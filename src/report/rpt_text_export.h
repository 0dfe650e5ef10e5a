#pragma once

// A laid-out report as plain text: each page a grid of 2 x 4 mm character
// cells holding the first line of every text and ASCII strokes for lines,
// pages parted by form feeds, rows ended by CR LF, UTF-8 without a mark.

#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Streams the file to path, page by page; a failed write raises
// ERptDataError 9999 naming the path and leaves no file.
void RptExportTxtFile(const TRptLirDoc& doc, const std::string& path);

}  // namespace zorva
