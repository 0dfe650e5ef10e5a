// The XLSX peer of bench_report_export: the peer library writing the same
// cells the engine's XLSX export writes (texts as strings, texts that read as
// numbers as numbers) into a one-sheet workbook with its default options.

#include <xlsxwriter.h>

#include <cstdlib>
#include <string>
#include <vector>

bool PeerWriteXlsx(const std::vector<std::vector<std::string>>& table, const std::string& path) {
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
    for (size_t r = 0; r < table.size(); ++r) {
        for (size_t c = 0; c < table[r].size(); ++c) {
            const std::string& cell = table[r][c];
            char* end = nullptr;
            const double v = r > 0 && !cell.empty() ? std::strtod(cell.c_str(), &end) : 0;
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (end && *end == '\0')
                worksheet_write_number(sheet, row, col, v, nullptr);
            else
                worksheet_write_string(sheet, row, col, cell.c_str(), nullptr);
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}
