#pragma once

// A laid-out report as one HTML file: every page a fixed-size box, every
// node absolutely positioned inside it, lengths in millimetres.

#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Streams the file to path; a failed write raises ERptDataError 9999 naming
// the path and leaves no file.
void RptExportHtmlFile(const TRptLirDoc& doc, const std::string& path);

// The markup of one line node: horizontal or vertical bordered pieces (two
// for a double line), or a page-sized SVG overlay for a slanted line.
std::string HtmlLine(const TRptLirDoc& doc, const TRptLirNode& node);

}  // namespace zorva
