/*
 * Turns delimited text into a spool cursor with named, typed columns. Open gets the text, reads
 * the options and settles the delimiter, then WalkCsv splits the text and calls back for each row.
 * The first row fixes the width and names, the next rows wait as text until the column kinds are
 * inferred, and later ones go straight to the spool. RptCsvParse uses the same walker without
 * header or kinds, so both split cells alike.
 */
#include "report/rpt_csv_provider.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

// Data rows whose text decides the column kinds; later rows are converted to those kinds without
// changing them.
constexpr size_t kInferRows = 64;

bool HasBom(std::string_view s) {
    return s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
           static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF;
}

}  // namespace

std::string TRptCsvProvider::ProviderName() { return "csv"; }

// Delimiters inside quotes do not count. A tie for the lead goes to the comma: "a;b,c" has one of
// each, while "a;b;c,d" with two against one gives the semicolon.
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

namespace {

// Walks the rows of `text`, handing each to onRow(cells, count). The cell
// strings are reused from row to row, so a long file costs no allocation per
// cell; a row that is one empty cell (a blank line) is not handed on.
template <typename F>
void WalkCsv(std::string_view text, char delimiter, F&& onRow) {
    std::vector<std::string> cells(1);
    size_t used = 0;  // cells of the current row before the current cell
    bool quoted = false;
    const auto endCell = [&] {
        // Growing the vector can move its strings, so the loop takes its cell reference afresh
        // each round. The clear drops text left by an earlier row.
        if (++used == cells.size()) cells.emplace_back();
        cells[used].clear();
    };
    const auto endRow = [&] {
        // The count goes along because cells keeps its size after a longer row, so strings past it
        // are leftovers.
        const size_t count = used + 1;
        if (!(count == 1 && cells[0].empty())) onRow(cells, count);
        used = 0;
        cells[0].clear();
    };
    const size_t n = text.size();
    size_t i = HasBom(text) ? 3 : 0;
    while (i < n) {
        std::string& cell = cells[used];
        if (quoted) {
            const size_t quote = text.find('"', i);
            if (quote == std::string_view::npos) {
                // quoted stays set, which makes the check after the loop throw.
                cell.append(text.substr(i));
                i = n;
                break;
            }
            cell.append(text.substr(i, quote - i));
            // Two quotes inside a quoted cell stand for one: "a""b" reads as a"b.
            if (quote + 1 < n && text[quote + 1] == '"') {
                cell.push_back('"');
                i = quote + 2;
                continue;
            }
            quoted = false;
            i = quote + 1;
            continue;
        }
        const char c = text[i];
        if (c == '"') {
            // A quote may open in mid-cell; ab"c,d" becomes the one cell abc,d when the comma
            // delimits.
            quoted = true;
        } else if (c == delimiter) {
            endCell();
        } else if (c == '\n') {
            endRow();
        } else if (c == '\r') {
            endRow();
            // Takes CR LF as one line end; a CR alone ends a row as well.
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            // A run of plain bytes at once.
            size_t j = i + 1;
            while (j < n && text[j] != '"' && text[j] != delimiter && text[j] != '\n' && text[j] != '\r') ++j;
            cell.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        ++i;
    }
    if (quoted) throw ERptDataError(4008, "CSV: unterminated quoted field");
    // Ends a last row that has no line break. With a comma delimiter, "a," still counts as two
    // cells, since used is 1 though the current cell is empty.
    if (!cells[used].empty() || used > 0) endRow();
}

}  // namespace

std::vector<std::vector<std::string>> RptCsvParse(const std::string& text, char delimiter) {
    std::vector<std::vector<std::string>> table;
    WalkCsv(text, delimiter, [&](const std::vector<std::string>& cells, size_t count) {
        table.emplace_back(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(count));
    });
    return table;
}

namespace {

// What a path that is not a regular file names, for the message.
const char* FileKindText(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "not readable";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISDIR(info.st_mode)) return "a directory";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "a special file";
}

}  // namespace

IPtr<IRptCursor> TRptCsvProvider::Open(const std::string& source, const std::string& query,
                                       const std::vector<TRptParam>& params) {
    std::string data;
    if (source.size() > 4 && dstr::SameText(std::string_view(source).substr(0, 5), "text:")) {
        data = source.substr(5);
    } else {
        const FileReadStatus status = ReadRegularFile(source, data);
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        // A FIFO or a device is there but is no file to read: saying "not
        // found" would send the user looking for the wrong fault.
        if (status == FileReadStatus::kCannotOpen && error == ENOENT)
            throw ERptDataError(4002, "CSV file not found: " + source);
        if (status == FileReadStatus::kNotRegular)
            throw ERptDataError(4002,
                                "CSV: " + source + " is " + FileKindText(source) + ", not a regular file");
        if (status != FileReadStatus::kOk)
            throw ERptDataError(4002, "CSV: " + FileReadReason(status, source, kNoFileSizeLimit, error));
        if (HasBom(data)) data.erase(0, 3);
    }

    char delimiter = 0;
    bool header = true;
    bool raw = false;
    const std::string options = dstr::Trim(RptSubstParams(query, params));
    for (const std::string& part : dstr::Split(options, " ,", false)) {
        if (part.empty()) continue;
        if (part.size() >= 6 && dstr::SameText(std::string_view(part).substr(0, 6), "delim=")) {
            // The split also cuts at commas, so "delim=," arrives as a bare "delim=" and leaves
            // the choice to detection.
            if (part.size() == 6) continue;
            // Only the first character after the equals sign counts, unless the word is tab.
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

    // Rows stream into the spool. Only the header and the first data rows,
    // which decide the kinds, are held as text until the kinds are known.
    std::vector<std::vector<std::string>> early;
    std::vector<TRptFieldDef> fields;
    IPtr<TRptSpoolCursor> cursor;
    std::vector<TRptValue> values;
    bool sawRow = false;
    // Works over values, which has the first row's width: a short row is filled up with nulls and
    // surplus cells are dropped. Needs cursor and values, so startSpool must have set both.
    const auto appendRow = [&](const std::string* cells, size_t count) {
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = c < count ? RptCellValue(cells[c], fields[c].kind) : RVNull();
        cursor->AppendRow(values);
    };
    const auto startSpool = [&] {
        const size_t width = fields.size();
        if (!raw && !early.empty()) {
            std::vector<std::string> cells;
            for (size_t c = 0; c < width; ++c) {
                cells.clear();
                // A cell missing from a short row enters the inference as empty text.
                for (const std::vector<std::string>& row : early)
                    cells.push_back(c < row.size() ? row[c] : std::string());
                fields[c].kind = RptInferKind(cells);
            }
        }
        // The kinds must be final here, since the spool is created from the fields and the held
        // rows are converted by them.
        cursor = TRptSpoolCursor::CreateEmpty(fields);
        values.assign(width, TRptValue{});
        for (const std::vector<std::string>& row : early) appendRow(row.data(), row.size());
        early.clear();
    };
    WalkCsv(data, delimiter, [&](const std::vector<std::string>& cells, size_t count) {
        if (!sawRow) {
            sawRow = true;
            fields.resize(count);
            for (size_t c = 0; c < count; ++c) {
                fields[c].name = header ? dstr::Trim(cells[c]) : "F" + IntToStr(static_cast<int64_t>(c + 1));
                fields[c].kind = kRptVStr;
            }
            // Without a header the first row is data too and goes on below.
            if (header) return;
        }
        if (cursor) {
            appendRow(cells.data(), count);
            return;
        }
        // Copied, because WalkCsv reuses the cell strings for the next row.
        early.emplace_back(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(count));
        if (early.size() == kInferRows) startSpool();
    });
    if (!sawRow) throw ERptDataError(4008, "CSV: no data rows");
    // Reached with fewer than 64 data rows; a text with only a header gives an empty cursor with
    // string columns.
    if (!cursor) startSpool();
    return cursor;
}

}  // namespace zorva
