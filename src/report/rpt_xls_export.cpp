/*
 * Turns a grid of text cells into a spreadsheet file in two stages. TXlsSheet receives the header
 * and rows and appends them as records to a memory stream, and its Finish then fills in the head
 * it left blank. RptXlsCompound wraps that stream in sectors: it works out the sector layout
 * first, since the header sent first must already name where the directory and FAT start, and then
 * emits the pieces in file order. Anything over a format limit goes through TooLarge.
 */
#include "report/rpt_xls_export.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "foundation/number_text.h"
#include "report/rpt_error.h"
#include "report/rpt_export_text.h"
#include "report/rpt_le_bytes.h"

namespace zorva {

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kMiniSector = 64;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kHeaderFatSlots = 109;
// An entry takes 4 bytes, so a sector holds 128. The 109 header slots thus cover 13,952 sectors;
// without 109 FAT sectors and one directory sector, 13,842 remain, or 7,087,104 bytes.
constexpr uint32_t kFatEntriesPerSector = kSector / 4;
// The most Workbook sectors the header's FAT sectors can chain, beside the
// directory sector and the FAT sectors themselves.
constexpr uint64_t kMaxStreamBytes =
    uint64_t{kFatEntriesPerSector * kHeaderFatSlots - kHeaderFatSlots - 1} * kSector;
constexpr size_t kMaxSheetRows = 65536;  // header row included
constexpr size_t kMaxSheetColumns = 256;
constexpr size_t kMaxRecordBody = 0xFFFF;
// Made up of 20 + 18 + 4 bytes, each record counting its 4-byte head. The 18 includes the six
// letters of "Report", so another sheet name changes this constant.
constexpr size_t kGlobalsBytes = 42;         // BOF, BOUNDSHEET, EOF
constexpr size_t kSheetHeadBytes = 20 + 18;  // the sheet's BOF and DIMENSIONS

[[noreturn]] void TooLarge() { throw ERptDataError(9999, "XLS export: too large for the format"); }

// A record is a 16-bit type, a 16-bit body length and the body, so longer bodies cannot be
// expressed.
void Rec(std::string& out, uint32_t type, std::string_view body) {
    if (body.size() > kMaxRecordBody) TooLarge();
    RptPut16(out, type);
    RptPut16(out, static_cast<uint32_t>(body.size()));
    out += body;
}

// Always 20 bytes: a 4-byte head and a 16-byte body. The argument tells the globals (0x0005) from
// the sheet (0x0010).
std::string BofRec(uint32_t substream) {
    std::string body;
    RptPut16(body, 0x0600);
    RptPut16(body, substream);
    body.append(12, '\0');
    std::string out;
    Rec(out, 0x0809, body);
    return out;
}

// The offset is where the sheet's BOF begins, counted from the start of the stream. The name
// length is stored in one byte, so a name may have at most 255 characters.
std::string BoundSheetRec(uint32_t offset, std::string_view name) {
    std::string body;
    RptPut32(body, offset);
    body += '\0';  // visible
    body += '\0';  // worksheet
    body += static_cast<char>(name.size());
    body += '\0';  // 8-bit characters
    body += name;
    std::string out;
    Rec(out, 0x0085, body);
    return out;
}

// The sheet follows directly, so the offset passed in must equal the length of the text built
// here.
std::string Globals(uint32_t sheetOffset) {
    std::string out = BofRec(0x0005);
    out += BoundSheetRec(sheetOffset, "Report");
    Rec(out, 0x000A, {});
    return out;
}

// UTF-16 units of UTF-8 text, decoded leniently: a byte that starts no
// complete sequence stands for itself, continuation bytes are not checked.
void Utf16Units(std::string_view text, std::vector<uint32_t>& units) {
    units.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = b[i];
        // Bytes remaining after this one; each multi-byte case needs enough of them, so a sequence
        // cut off at the end is never read past.
        const size_t left = n - i - 1;
        if (c < 0x80) {
            units.push_back(c);
            i += 1;
        } else if (c >= 0xC0 && c <= 0xDF && left >= 1) {
            units.push_back(((c & 0x1F) << 6) | (b[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && left >= 2) {
            units.push_back(((c & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF7 && left >= 3) {
            const uint32_t cp =
                ((c & 0x07) << 18) | ((b[i + 1] & 0x3F) << 12) | ((b[i + 2] & 0x3F) << 6) | (b[i + 3] & 0x3F);
            if (cp > 0xFFFF) {
                // Above 0xFFFF a character takes a surrogate pair: U+1F600 becomes 0xD83D and
                // 0xDE00. The low half can skip the subtraction, since 0x10000 does not touch the
                // lowest ten bits.
                units.push_back(0xD800 + ((cp - 0x10000) >> 10));
                units.push_back(0xDC00 + (cp & 0x3FF));
            } else {
                units.push_back(cp);
            }
            i += 4;
        } else {
            units.push_back(c);
            i += 1;
        }
    }
}

// The cell records of one sheet, gathered behind room for the stream's head
// (globals, the sheet's BOF and DIMENSIONS), which Finish fills in once the
// row count is known.
class TXlsSheet final : public IRptGridSink {
public:
    // The room must match exactly what Finish writes, because its replacements would otherwise
    // shift the cell records and the sheet offset.
    TXlsSheet() { stream_.assign(kGlobalsBytes + kSheetHeadBytes, '\0'); }

    void Columns(const std::vector<std::string>& names) override {
        // The header names always occupy sheet row 0 and count towards the width.
        Width(names.size());
        for (size_t c = 0; c < names.size(); ++c) Label(0, c, names[c]);
    }

    void Row(const std::vector<std::string>& cells) override {
        // Data rows are numbered from 1, below the header. The 65,535th still fits, and the next
        // one raises before any of its cells are written.
        if (++rows_ + 1 > kMaxSheetRows) TooLarge();
        Width(cells.size());
        const uint32_t r = static_cast<uint32_t>(rows_);
        for (size_t c = 0; c < cells.size(); ++c) {
            double value = 0;
            if (TryStrToFloat(cells[c], value)) {
                // The 14 bytes are row, column and a 16-bit zero, 2 bytes each, then the 8-byte
                // double.
                Head(0x0203, 14, r, c);
                RptPut16(stream_, 0);
                const uint64_t bits = std::bit_cast<uint64_t>(value);
                // The low half goes first, matching the little-endian layout of the double.
                RptPut32(stream_, static_cast<uint32_t>(bits));
                RptPut32(stream_, static_cast<uint32_t>(bits >> 32));
            } else {
                Label(r, c, cells[c]);
            }
        }
        // Checking after each row stops an oversized grid early instead of gathering all of it in
        // memory.
        Check();
    }

    // Call once, after the last row: it appends the closing record, fills in the head and moves
    // the stream out, leaving the object without its contents.
    std::string Finish() {
        Rec(stream_, 0x000A, {});
        Check();
        const std::string globals = Globals(static_cast<uint32_t>(kGlobalsBytes));
        stream_.replace(0, globals.size(), globals);
        std::string head = BofRec(0x0010);
        std::string dims;
        RptPut32(dims, 0);
        // The end row is one past the last: three data rows and the header give 4. A grid without
        // data rows gives 1.
        RptPut32(dims, static_cast<uint32_t>(rows_ + 1));
        RptPut16(dims, 0);
        RptPut16(dims, static_cast<uint32_t>(width_));
        RptPut16(dims, 0);
        Rec(head, 0x0200, dims);
        stream_.replace(kGlobalsBytes, head.size(), head);
        return std::move(stream_);
    }

private:
    void Width(size_t n) {
        if (n > kMaxSheetColumns) TooLarge();
        width_ = std::max(width_, n);
    }

    void Check() const {
        if (stream_.size() > kMaxStreamBytes) TooLarge();
    }

    // Writes 8 bytes, but body counts only what follows type and length, so it includes the row
    // and column written here.
    void Head(uint32_t type, size_t body, uint32_t row, size_t column) {
        RptPut16(stream_, type);
        RptPut16(stream_, static_cast<uint32_t>(body));
        RptPut16(stream_, row);
        RptPut16(stream_, static_cast<uint32_t>(column));
    }

    void Label(uint32_t row, size_t column, std::string_view text) {
        Utf16Units(text, units_);
        // A single unit above 0xFF makes the whole label two bytes per unit. "abc" has a body of 9
        // + 3 = 12 bytes, while "a€" takes 9 + 4 = 13.
        const bool wide = std::any_of(units_.begin(), units_.end(), [](uint32_t u) { return u > 0xFF; });
        const size_t body = 9 + units_.size() * (wide ? 2 : 1);
        // This limit also keeps the unit count below within 16 bits: at most 65,526 narrow or
        // 32,763 wide units.
        if (body > kMaxRecordBody) TooLarge();
        Head(0x0204, body, row, column);
        RptPut16(stream_, 0);
        RptPut16(stream_, static_cast<uint32_t>(units_.size()));
        stream_ += static_cast<char>(wide ? 1 : 0);
        for (uint32_t u : units_) {
            if (wide)
                RptPut16(stream_, u);
            else
                stream_ += static_cast<char>(u);
        }
    }

    std::string stream_;
    std::vector<uint32_t> units_;  // reused for every label
    size_t rows_ = 0;              // data rows so far
    // The widest row so far, header included; it becomes the end column in DIMENSIONS.
    size_t width_ = 0;
};

// Builds one 128-byte directory entry. Names are widened to UTF-16 by adding a zero byte to each
// character, so they must be ASCII and short enough for the 64-byte field with its terminator.
std::string DirEntry(std::string_view name, uint8_t type, uint8_t colour, uint32_t child, uint32_t start,
                     uint32_t size) {
    std::string out;
    for (char c : name) {
        out += c;
        out += '\0';
    }
    out.append(64 - out.size(), '\0');
    // The length is in bytes and includes the terminator: "Workbook" gives 18.
    RptPut16(out, static_cast<uint32_t>(2 * name.size() + 2));
    out += static_cast<char>(type);
    out += static_cast<char>(colour);
    RptPut32(out, kNoStream);
    RptPut32(out, kNoStream);
    RptPut32(out, child);
    out.append(36, '\0');
    RptPut32(out, start);
    RptPut32(out, size);
    RptPut32(out, 0);
    return out;
}

// Four entries of 128 bytes fill exactly one sector. The root's child is entry 1, the Workbook,
// whose data starts at sector 0, or at mini sector 0 when the stream is small.
std::string Directory(uint32_t rootStart, uint32_t rootSize, uint32_t streamSize) {
    std::string out = DirEntry("Root Entry", 5, 1, 1, rootStart, rootSize);
    out += DirEntry("Workbook", 2, 1, kNoStream, 0, streamSize);
    out += DirEntry("", 0, 0, kNoStream, 0, 0);
    out += DirEntry("", 0, 0, kNoStream, 0, 0);
    return out;
}

uint32_t SectorsFor(uint64_t bytes, uint32_t unit) {
    // Rounds up: 4097 bytes in units of 512 take 9 sectors, and 0 bytes take none.
    return static_cast<uint32_t>((bytes + unit - 1) / unit);
}

// The fewest FAT sectors that chain `used` other sectors and themselves.
uint32_t FatSectors(uint32_t used) {
    // The FAT must describe its own sectors too: 127 others fit with one FAT sector, while 128
    // need two, as 129 entries exceed 128.
    uint32_t n = 1;
    while (uint64_t{kFatEntriesPerSector} * n < uint64_t{used} + n) ++n;
    return n;
}

// FAT sectors for sectors 0..used-1 laid out by the caller, followed by the
// FAT itself at `used`.
std::string Fat(const std::vector<uint32_t>& chainOf, uint32_t used, uint32_t n) {
    // chainOf must hold exactly `used` entries and n must come from FatSectors(used), or the
    // writes below could run past the table. Entries beyond the file's end stay marked free.
    std::vector<uint32_t> fat(size_t{kFatEntriesPerSector} * n, kFreeSect);
    std::copy(chainOf.begin(), chainOf.end(), fat.begin());
    for (uint32_t i = 0; i < n; ++i) fat[used + i] = kFatSect;
    std::string out;
    out.reserve(fat.size() * 4);
    for (uint32_t v : fat) RptPut32(out, v);
    return out;
}

std::string Header(uint32_t fatSectors, uint32_t firstDir, uint32_t firstMiniFat, uint32_t miniFatSectors,
                   uint32_t firstFat) {
    // The fields add up to exactly 512 bytes, so sector 0 begins right after the header. The
    // length is given because the text is binary.
    std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0');
    RptPut16(h, 0x003E);
    RptPut16(h, 3);
    RptPut16(h, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 for 512 and, on the next line, 6 for 64. They
    // must agree with kSector and kMiniSector.
    RptPut16(h, 9);
    RptPut16(h, 6);
    h.append(6, '\0');
    RptPut32(h, 0);
    RptPut32(h, fatSectors);
    RptPut32(h, firstDir);
    RptPut32(h, 0);
    RptPut32(h, kMiniCutoff);
    RptPut32(h, firstMiniFat);
    RptPut32(h, miniFatSectors);
    RptPut32(h, kEndOfChain);
    RptPut32(h, 0);
    // The FAT sectors lie side by side from firstFat; unused slots are marked free.
    for (uint32_t i = 0; i < kHeaderFatSlots; ++i) RptPut32(h, i < fatSectors ? firstFat + i : kFreeSect);
    return h;
}

// Runs of sectors first..last-1 chained in order, the last ending the chain.
void Chain(std::vector<uint32_t>& fat, uint32_t first, uint32_t last) {
    // An entry's position is its sector number, so the vector must already hold `first` entries.
    // Sectors 0 to 2 append 1, 2 and the end mark; an empty range appends nothing.
    for (uint32_t i = first; i < last; ++i) fat.push_back(i + 1 < last ? i + 1 : kEndOfChain);
}

}  // namespace

std::string RptXlsWorkbook(const TRptDataGrid& grid) {
    TXlsSheet sheet;
    RptDataGridEach(grid, sheet);
    return sheet.Finish();
}

void RptXlsCompound(std::string_view workbook, const std::function<void(std::string_view)>& out) {
    if (workbook.size() > kMaxStreamBytes) TooLarge();
    const uint32_t size = static_cast<uint32_t>(workbook.size());
    std::vector<uint32_t> chains;
    if (size < kMiniCutoff) {
        // The stream lives in mini sectors inside the root's data.
        const uint32_t m = SectorsFor(size, kMiniSector);
        const uint32_t miniBytes = m * kMiniSector;
        // For 1000 bytes m is 16, miniBytes 1024, q 2 and n 1: sectors 0 and 1 hold the data, 2
        // the mini FAT, 3 the directory and 4 the FAT.
        const uint32_t q = SectorsFor(miniBytes, kSector);
        const uint32_t n = FatSectors(q + 2);
        Chain(chains, 0, q);
        chains.push_back(kEndOfChain);  // mini FAT
        chains.push_back(kEndOfChain);  // directory
        std::string miniFat;
        // Below the cutoff there are at most 64 mini sectors, whose 4-byte entries take 256 bytes,
        // so one mini FAT sector is enough.
        for (uint32_t i = 0; i < m; ++i) RptPut32(miniFat, i + 1 < m ? i + 1 : kEndOfChain);
        miniFat.resize(kSector, '\0');
        std::string data(workbook);
        data.resize(size_t{q} * kSector, '\0');
        std::string dir = Directory(0, miniBytes, size);
        // The order of these calls is the sector order the header and chains were computed for;
        // swapping two pieces would break every reference to them.
        out(Header(n, q + 1, q, 1, q + 2));
        out(data);
        out(miniFat);
        out(dir);
        out(Fat(chains, q + 2, n));
        return;
    }
    // For 4096 bytes d is 8 and n is 1: the stream fills sectors 0 to 7, the directory is 8 and
    // the FAT 9.
    const uint32_t d = SectorsFor(size, kSector);
    const uint32_t n = FatSectors(d + 1);
    Chain(chains, 0, d);
    chains.push_back(kEndOfChain);  // directory
    out(Header(n, d, kEndOfChain, 0, d + 1));
    out(workbook);
    // Fills the last sector so the directory starts on a boundary; the piece is empty when the
    // stream ends on one.
    out(std::string(size_t{d} * kSector - size, '\0'));
    // Without mini sectors the root has no data of its own, hence no start sector and size 0.
    out(Directory(kEndOfChain, 0, size));
    out(Fat(chains, d + 1, n));
}

std::string RptXlsCompoundFile(std::string_view workbook) {
    std::string file;
    RptXlsCompound(workbook, [&](std::string_view piece) { file += piece; });
    return file;
}

void RptExportXlsFile(const TRptLirDoc* doc, const std::string& path) {
    // The whole stream is built in memory first, because its head depends on the final row count
    // and width.
    TXlsSheet sheet;
    RptLirDataGridEach(doc, sheet);
    const std::string workbook = sheet.Finish();
    // Every limit is checked before the file is opened.
    if (workbook.size() > kMaxStreamBytes) TooLarge();
    TRptExportFile file(path);
    RptXlsCompound(workbook, [&](std::string_view piece) { file.Write(piece); });
    file.Finish();
}

}  // namespace zorva
