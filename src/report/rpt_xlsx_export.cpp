/*
 * Turns a report's data grid into an XLSX file. One sink class builds the sheet XML and hands it
 * on piece by piece; RptXlsxSheet collects the pieces in a string, while RptExportXlsxFile runs
 * the grid through the sink twice. Between the two runs the lengths of the members are checked,
 * and only then is the export file object made. Each member is written as local header plus data
 * while its central directory record is gathered in memory, and the directory and the end record
 * follow last.
 */
#include "report/rpt_xlsx_export.h"

#include <functional>
#include <string_view>
#include <utility>

#include "foundation/number_text.h"
#include "report/rpt_container.h"
#include "report/rpt_error.h"
#include "report/rpt_export_text.h"
#include "report/rpt_le_bytes.h"

namespace zorva {

namespace {

constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The two part names must match the entry names in RptExportXlsxFile, apart from the leading
// slash.
constexpr char kContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";

constexpr char kRootRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

constexpr char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The Id is the one kWorkbook's sheet refers to by r:id, and the target is relative to xl/, so it
// means xl/worksheets/sheet1.xml.
constexpr char kWorkbookRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";

constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// Bytes of each header without the name: 4 for the signature and 26 from SharedFields make 30, and
// the central one adds 16 of its own for 46. The offsets depend on these matching what LocalHeader
// and CentralHeader write.
constexpr uint64_t kLocalHead = 30;
constexpr uint64_t kCentralHead = 46;

[[noreturn]] void TooLarge() { throw ERptDataError(9999, "XLSX export: too large for the format"); }

// Writes the sheet part in pieces of about 64 KiB to `out`, so that the
// exporter can take its size and CRC in one pass and write it in a second
// without ever holding it.
class TXlsxSheet final : public IRptGridSink {
public:
    explicit TXlsxSheet(std::function<void(std::string_view)> out) : out_(std::move(out)) {
        xml_ = kDecl;
        xml_ += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    }

    // Fills row 1 and leaves rows_ alone, so it has to come before the first Row call for the rows
    // to stand in ascending order.
    void Columns(const std::vector<std::string>& names) override {
        xml_ += "<row r=\"1\">";
        for (size_t i = 0; i < names.size(); ++i) {
            xml_ += "<c r=\"";
            Ref(i);
            xml_ += "1\" t=\"inlineStr\"><is><t>";
            xml_ += RptXmlEscape(names[i]);
            xml_ += "</t></is></c>";
        }
        xml_ += "</row>";
        Spill(false);
    }

    void Row(const std::vector<std::string>& cells) override {
        // The header holds row 1, so the first data row raises rows_ to 1 and gets the number 2.
        const std::string r = IntToStr(static_cast<int64_t>(++rows_) + 1);
        xml_ += "<row r=\"";
        xml_ += r;
        xml_ += "\">";
        for (size_t i = 0; i < cells.size(); ++i) {
            xml_ += "<c r=\"";
            Ref(i);
            xml_ += r;
            double value = 0;
            // A numeric cell is written from the parsed double, not from its own text; whatever
            // does not parse stays a string.
            if (TryStrToFloat(cells[i], value)) {
                xml_ += "\"><v>";
                xml_ += FloatToStrInv(value);
                xml_ += "</v></c>";
            } else {
                xml_ += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                xml_ += RptXmlEscape(cells[i]);
                xml_ += "</t></is></c>";
            }
        }
        xml_ += "</row>";
        Spill(false);
    }

    // Ends the part; the total of bytes handed out.
    uint64_t Finish() {
        // Until this call the tail of the sheet sits in xml_, so neither size nor CRC is complete
        // before it.
        xml_ += "</sheetData></worksheet>";
        Spill(true);
        return written_;
    }

private:
    static constexpr size_t kPiece = 64 * 1024;

    void Ref(size_t column) {
        // Columns past int range cannot be referenced; the archive limit
        // refuses such sheets long before.
        xml_ += ColRef(column > 0x7FFFFFFF ? -1 : static_cast<int>(column));
    }

    void Spill(bool all) {
        // Called after whole rows, so a piece may exceed kPiece by part of a row but does not
        // split one. The view passed to out_ is good only during the call, as the buffer is
        // cleared right after.
        if (!all && xml_.size() < kPiece) return;
        written_ += xml_.size();
        // Refused while it grows, not once it is complete.
        if (written_ > kMax32) TooLarge();
        out_(xml_);
        xml_.clear();
    }

    std::function<void(std::string_view)> out_;
    std::string xml_;
    uint64_t written_ = 0;
    size_t rows_ = 0;
};

std::string Part(const char* body) { return std::string(kDecl) + body; }

// The fields both headers hold from "version needed" to the extra length:
// version 2.0, no flags, stored, time and date 0, CRC, both sizes, name length.
void SharedFields(std::string& h, const TZipEntry& e, uint32_t size) {
    RptPut16(h, 20);
    for (int i = 0; i < 4; ++i) RptPut16(h, 0);
    RptPut32(h, e.crc);
    // Stored data has the same compressed and uncompressed size.
    RptPut32(h, size);
    RptPut32(h, size);
    RptPut16(h, static_cast<uint32_t>(e.name.size()));
    RptPut16(h, 0);
}

std::string LocalHeader(const TZipEntry& e, uint32_t size) {
    std::string h;
    RptPut32(h, 0x04034B50);
    SharedFields(h, e, size);
    return h + e.name;
}

// e.crc and e.offset must be set by now; the offset is where the member's local header starts.
std::string CentralHeader(const TZipEntry& e, uint32_t size) {
    std::string h;
    RptPut32(h, 0x02014B50);
    RptPut16(h, 20);  // made by
    SharedFields(h, e, size);
    RptPut16(h, 0);  // comment length
    RptPut16(h, 0);  // disk
    RptPut16(h, 0);  // internal attributes
    RptPut32(h, 0);  // external attributes
    RptPut32(h, e.offset);
    return h + e.name;
}

}  // namespace

std::string ColRef(int index) {
    std::string out;
    // Letters come out from the last to the first, and the -1 accounts for there being no zero
    // digit: 27 gives B, then 27 / 26 - 1 = 0 gives A, then -1 ends the loop, so AB. 25 is Z and
    // 26 is AA.
    for (int64_t i = index; i >= 0; i = i / 26 - 1) out.insert(out.begin(), static_cast<char>('A' + i % 26));
    return out;
}

std::string RptXlsxSheet(const TRptDataGrid& grid) {
    std::string xml;
    TXlsxSheet sheet([&](std::string_view piece) { xml += piece; });
    RptDataGridEach(grid, sheet);
    sheet.Finish();
    return xml;
}

void AddEntry(std::vector<TZipEntry>& list, const std::string& name, std::string data) {
    list.push_back(TZipEntry{name, std::move(data), 0, 0});
}

void RptZipCheckLimits(const std::vector<std::pair<uint64_t, uint64_t>>& nameAndDataLengths) {
    if (nameAndDataLengths.size() > 0xFFFF) TooLarge();
    uint64_t offset = 0, central = 0;
    for (const auto& [name, data] : nameAndDataLengths) {
        // Testing offset before each addition covers the member's own offset field and keeps the
        // 64-bit sum from overflowing.
        if (name > 0xFFFF || data > kMax32 || offset > kMax32) TooLarge();
        offset += kLocalHead + name + data;
        // 65535 members with names of 65535 bytes would take 4297850835 bytes here, more than 32
        // bits hold, so the directory needs its own test.
        central += kCentralHead + name;
    }
    // The end record holds the directory's offset and size.
    if (offset > kMax32 || central > kMax32) TooLarge();
}

void RptExportXlsxFile(const TRptLirDoc* doc, const std::string& path) {
    // The sheet's local header carries its size and CRC, so a first pass
    // takes them and a second writes the same bytes.
    uint32_t sheetCrc = 0;
    // The CRC is carried from piece to piece, so it does not matter where the pieces are cut.
    TXlsxSheet measure([&](std::string_view piece) { sheetCrc = RptCrc32Update(sheetCrc, piece); });
    RptLirDataGridEach(doc, measure);
    const uint64_t sheetSize = measure.Finish();

    std::vector<TZipEntry> entries;
    AddEntry(entries, "[Content_Types].xml", Part(kContentTypes));
    AddEntry(entries, "_rels/.rels", Part(kRootRels));
    AddEntry(entries, "xl/workbook.xml", Part(kWorkbook));
    AddEntry(entries, "xl/_rels/workbook.xml.rels", Part(kWorkbookRels));
    // Has to stay last: its data is empty here, and lengths.back() and the entries.back() test
    // below put the measured size and the second pass in its place.
    AddEntry(entries, "xl/worksheets/sheet1.xml", std::string());
    std::vector<std::pair<uint64_t, uint64_t>> lengths;
    for (const TZipEntry& e : entries) lengths.emplace_back(e.name.size(), e.data.size());
    lengths.back().second = sheetSize;
    RptZipCheckLimits(lengths);

    TRptExportFile file(path);
    uint64_t offset = 0;
    std::string central;
    for (TZipEntry& e : entries) {
        const bool sheet = &e == &entries.back();
        const uint64_t size = sheet ? sheetSize : e.data.size();
        e.crc = sheet ? sheetCrc : RptCrc32(e.data);
        e.offset = static_cast<uint32_t>(offset);
        file.Write(LocalHeader(e, static_cast<uint32_t>(size)));
        if (sheet) {
            uint64_t again = 0;
            TXlsxSheet write([&](std::string_view piece) {
                again += piece.size();
                file.Write(piece);
            });
            RptLirDataGridEach(doc, write);
            write.Finish();
            // The two passes read the same document; anything else is a bug.
            if (again != sheetSize) throw ERptDataError(9999, "XLSX export: the sheet changed while written");
        } else {
            file.Write(e.data);
        }
        // Must equal the bytes just written, as it becomes the next member's offset and in the end
        // the start of the directory.
        offset += kLocalHead + e.name.size() + size;
        central += CentralHeader(e, static_cast<uint32_t>(size));
    }
    std::string end;
    RptPut32(end, 0x06054B50);
    RptPut16(end, 0);
    RptPut16(end, 0);
    RptPut16(end, static_cast<uint32_t>(entries.size()));
    RptPut16(end, static_cast<uint32_t>(entries.size()));
    RptPut32(end, static_cast<uint32_t>(central.size()));
    RptPut32(end, static_cast<uint32_t>(offset));
    RptPut16(end, 0);
    file.Write(central);
    file.Write(end);
    file.Finish();
}

}  // namespace zorva
