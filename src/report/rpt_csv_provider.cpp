#include "report/rpt_csv_provider.h"

#include <algorithm>
#include <cstddef>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

constexpr size_t kInferRows = 64;

bool HasBom(const std::string& s) {
    return s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
           static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF;
}

}  // namespace

std::string TRptCsvProvider::ProviderName() { return "csv"; }

char RptCsvDetectDelim(const std::string& text) {
    size_t commas = 0;
    size_t semicolons = 0;
    size_t tabs = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '\r' || c == '\n') break;
            if (c == ',')
                ++commas;
            else if (c == ';')
                ++semicolons;
            else if (c == '\t')
                ++tabs;
        }
    }
    if (semicolons > commas && semicolons > tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

std::vector<std::vector<std::string>> RptCsvParse(const std::string& text, char delimiter) {
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    const auto endRow = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        if (!(row.size() == 1 && row[0].empty())) table.push_back(std::move(row));
        row.clear();
    };
    const size_t n = text.size();
    size_t i = HasBom(text) ? 3 : 0;
    while (i < n) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    cell.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            endRow();
        } else if (c == '\r') {
            endRow();
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            cell.push_back(c);
        }
        ++i;
    }
    if (quoted) throw ERptDataError(4008, "CSV: unterminated quoted field");
    if (!cell.empty() || !row.empty()) endRow();
    return table;
}

IPtr<IRptCursor> TRptCsvProvider::Open(const std::string& source, const std::string& query,
                                       const std::vector<TRptParam>& params) {
    std::string data;
    if (source.size() > 4 && dstr::SameText(std::string_view(source).substr(0, 5), "text:")) {
        data = source.substr(5);
    } else {
        if (!RptReadFileUtf8Path(source, data)) throw ERptDataError(4002, "CSV file not found: " + source);
        if (HasBom(data)) data.erase(0, 3);
    }

    char delimiter = 0;
    bool header = true;
    bool raw = false;
    const std::string options = dstr::Trim(RptSubstParams(query, params));
    for (const std::string& part : dstr::Split(options, " ,", false)) {
        if (part.empty()) continue;
        if (part.size() >= 6 && dstr::SameText(std::string_view(part).substr(0, 6), "delim=")) {
            if (part.size() == 6) continue;
            delimiter = dstr::SameText(std::string_view(part).substr(6), "tab") ? '\t' : part[6];
        } else if (dstr::SameText(part, "noheader")) {
            header = false;
        } else if (dstr::SameText(part, "raw")) {
            raw = true;
        } else {
            throw ERptDataError(4003, "CSV: unknown option \"" + part + "\" (delim= noheader raw)");
        }
    }
    if (delimiter == 0) delimiter = RptCsvDetectDelim(data);

    const std::vector<std::vector<std::string>> table = RptCsvParse(data, delimiter);
    if (table.empty()) throw ERptDataError(4008, "CSV: no data rows");

    const size_t width = table[0].size();
    const size_t first = header ? 1 : 0;
    std::vector<TRptFieldDef> fields(width);
    for (size_t c = 0; c < width; ++c) {
        fields[c].name = header ? dstr::Trim(table[0][c]) : "F" + IntToStr(static_cast<int64_t>(c + 1));
        fields[c].kind = kRptVStr;
    }
    if (!raw) {
        const size_t last = std::min(table.size(), first + kInferRows);
        std::vector<std::string> cells;
        for (size_t c = 0; c < width; ++c) {
            cells.clear();
            for (size_t r = first; r < last; ++r)
                cells.push_back(c < table[r].size() ? table[r][c] : std::string());
            fields[c].kind = RptInferKind(cells);
        }
    }

    IPtr<TRptSpoolCursor> cursor = TRptSpoolCursor::CreateEmpty(fields);
    std::vector<TRptValue> values(width);
    for (size_t r = first; r < table.size(); ++r) {
        for (size_t c = 0; c < width; ++c)
            values[c] = c < table[r].size() ? RptCellValue(table[r][c], fields[c].kind) : RVNull();
        cursor->AppendRow(values);
    }
    return cursor;
}

}  // namespace zorva
