#pragma once

// A laid-out report shown in the preview window: written to a temporary PDF
// that exists only while the window is open.

#include <cstdint>
#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Prefix and suffix of the preview file in the temporary directory.
inline constexpr const char* kRptPreviewPrefix = "zorvarpt_prev_";
inline constexpr const char* kRptPreviewSuffix = ".pdf";
inline constexpr const char* kRptPreviewFailed = "Preview window could not be shown";

// Shows the whole document modally and returns after the window closed:
// true when it was shown (code 0, message empty). Otherwise code 6003 (no
// window, no temporary directory) or 9999 (the file could not be made) with
// the message. No file remains either way.
bool RptPreviewLir(const TRptLirDoc& document, const std::string& title, int32_t& code, std::string& message);

}  // namespace zorva
