#pragma once

// The data grid of a laid-out report as a one-sheet SpreadsheetML workbook:
// five fixed package parts in a ZIP archive of stored members. Texts go
// inline into the sheet; cells that read as numbers become numeric values.
// The sheet is produced twice, once for its size and CRC and once into the
// file, so memory stays near one row whatever the table's size.
//
// The archive has 32-bit sizes and offsets and no 64-bit extension: a
// member or an archive beyond them raises ERptDataError 9999 "XLSX export:
// too large for the format" before anything is written.

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_data_grid.h"
#include "report/rpt_lir.h"

namespace zorva {

// Writes the workbook file; write failures raise as RptSaveRawFile does.
void RptExportXlsxFile(const TRptLirDoc* doc, const std::string& path);

// Column letters of a 0-based index: A..Z, AA, AB, ...; empty when negative.
std::string ColRef(int index);

// The sheet part of a grid.
std::string RptXlsxSheet(const TRptDataGrid& grid);

// One archive member; crc and offset are filled while the archive is written.
struct TZipEntry {
    std::string name;
    std::string data;
    uint32_t crc = 0;
    uint32_t offset = 0;
};
void AddEntry(std::vector<TZipEntry>& list, const std::string& name, std::string data);
// Raises the refusal unless members of these name and data lengths fit the
// archive's 32-bit sizes and offsets and its 16-bit counts.
void RptZipCheckLimits(const std::vector<std::pair<uint64_t, uint64_t>>& nameAndDataLengths);

}  // namespace zorva
