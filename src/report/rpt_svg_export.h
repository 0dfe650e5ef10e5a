#pragma once

// A laid-out report as SVG, one file per page, one user unit per millimetre;
// and the small pieces of vector markup the HTML export shares.

#include <cstdint>
#include <string>

#include "report/rpt_lir.h"

namespace zorva {

// Writes page 1 to path and page k (from 2) to SvgPagePath(path, k). A
// failed write raises ERptDataError 9999 naming the file and removes every
// page this call wrote, so an export is whole or absent. No pages, no file.
void RptExportSvgFile(const TRptLirDoc& doc, const std::string& path);

// The file of page k >= 2: "_p" and k inserted before the extension (the
// part from the last "." after the last "/", "\" or ":"), else appended.
std::string SvgPagePath(const std::string& path, int32_t page);

// The stroke-dasharray value of a dash style for a line width in mm; empty
// for a solid line (and any unknown style).
std::string SvgDashArray(TRptLineDash dash, double width);

// Six lower-case hex digits of the colour's red, green and blue (red in the
// lowest byte); the highest byte is ignored.
std::string LineColorHex(PackedColor colour);

// The QR Code (level M) of the text's bytes as path data of 1 x 1 squares,
// offset by a 4-module quiet zone; size receives the side with that zone.
// Empty with size 0 when the text fits no symbol.
std::string RptQrSvgPath(const std::string& text, int32_t& size);

}  // namespace zorva
