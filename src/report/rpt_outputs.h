#pragma once

// Outputs of a laid-out report that go through its PDF: an image of one
// page, and a print job on a CUPS destination.

#include <cstdint>
#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Renders page pageIndex (0-based) of the document to an image file of the
// given format (2 PNG, 4 BMP) at dpi, 96 when dpi is 0 or less. The PDF
// stays in memory. false with message set on failure.
bool RptExportImageFile(const TRptLirDoc& document, int32_t pageIndex, const std::string& path, int32_t dpi,
                        int32_t format, std::string& message);

// Prints the whole document on the CUPS destination printer (the default
// destination when empty) under title ("ZorvaReport" when empty), through
// a temporary PDF that is removed afterwards. true when CUPS took the job:
// code 0 and message empty. Otherwise code 9999 (no temporary file, or no
// PDF) or 6002 (CUPS did not take the job) with message set.
bool RptPrintLir(const TRptLirDoc& document, const std::string& printer, const std::string& title,
                 int32_t& code, std::string& message);

}  // namespace zorva
