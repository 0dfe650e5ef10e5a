#pragma once

// A laid-out report replayed through the library's exported drawing
// interface into a PDF document.

#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Builds the PDF of the laid-out document; path empty keeps it in memory.
// On success *pdf is an open document with every page ended, not yet
// written. On failure *pdf is the handle when it exists and its output was
// set up, else null. The caller closes a successful document with
// pdfCloseFile and always frees a returned handle with pdfFreePDF and
// pdfDeletePDF. message is set on failure.
bool RptExportPdfCore(const TRptLirDoc& document, const std::string& path, void** pdf, std::string& message);

// RptExportPdfCore, pdfCloseFile, then the handle freed; true when both succeeded.
bool RptExportPdfFile(const TRptLirDoc& document, const std::string& path, std::string& message);

}  // namespace zorva
