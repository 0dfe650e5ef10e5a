/*
 * Builds the table from object number to file position out of a PDF's cross-reference sections,
 * and turns to a scan of the file when they give no trailer. The number after the last "startxref"
 * leads to the newest section, and ParseChain follows /Prev from there to older ones.
 * ParseOneSection picks the classic or the stream parser by the first token. The newest section is
 * read first with older false and sets the trailer; later ones only fill gaps, so this order
 * decides which entry wins. The parsers share the stream's position, so each seeks before it
 * reads.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/checked_int.h"
#include "reader/cos_parser.h"
#include "reader/stream_decode.h"
#include "reader/xref_repair.h"
#include "reader/xref_table.h"

namespace zorva {

namespace {

// Negative, so that returning it ends the loop in ParseChain.
constexpr int64_t kNoPrev = -1;

// If the newest section puts object 5 at 900 and an older one at 120, 900 stays. An entry marked
// free also holds its number, so a deleted object does not come back from an older section. Within
// the newest section a repeated number takes its last row.
void StoreEntry(XRefTable* table, uint32_t number, const XRefEntry& e, bool older) {
    if (older)
        table->entries.try_emplace(number, e);
    else
        table->entries[number] = e;
}

int64_t PrevOf(const IPtr<IPdfDict>& dict) { return PdfGetInt(dict->Get("Prev"), kNoPrev); }

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// Leading decimal digits of a fixed field of a classic entry.
int64_t DigitRun(const uint8_t* p, size_t n) {
    // Callers pass at most 10 digits, so the sum cannot overflow. A field that does not start with
    // a digit reads as 0.
    int64_t v = 0;
    for (size_t i = 0; i < n && IsDigit(p[i]); ++i) v = v * 10 + (p[i] - '0');
    return v;
}

uint64_t BigEndian(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// Offsets inside a file are counted from its "%PDF-" header: shift is where
// that header stands, added to every offset read (0 for most files).
int64_t Shifted(int64_t offset, int64_t shift) {
    // Negative values pass through unshifted, so that kNoPrev remains an end mark instead of
    // turning into a small valid offset.
    if (offset < 0) return offset;
    return offset > INT64_MAX - shift ? kNoPrev : offset + shift;
}

int64_t ParseClassicXRef(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older,
                         int64_t shift) {
    stream->Seek(offset, SeekOrigin::Begin);
    CosLexer lex(stream);
    if (!lex.Next().IsKeyword("xref")) return kNoPrev;
    PdfByteReader& r = lex.Reader();
    for (;;) {
        // Only peeked at: a token that is neither "trailer" nor an integer stays in the lexer and
        // is parsed below as the trailer object.
        const Token head = lex.Peek();
        if (head.IsKeyword("trailer")) {
            lex.Next();
            break;
        }
        if (head.kind != CosTokenKind::Integer) break;
        lex.Next();
        const Token countTok = lex.Next();
        if (countTok.kind != CosTokenKind::Integer) break;
        // Rows are read as raw bytes of fixed width, so the rest of the count's line must be
        // consumed exactly, with CR LF taken as one line end. One byte too many or too few would
        // shift every field of the rows.
        uint8_t b = 0;
        while (r.PeekByte(b) && (b == ' ' || b == '\t')) r.TryReadByte(b);
        if (r.PeekByte(b) && (b == '\r' || b == '\n')) {
            r.TryReadByte(b);
            uint8_t n = 0;
            if (b == '\r' && r.PeekByte(n) && n == '\n') r.TryReadByte(n);
        }
        const int64_t first = head.intValue;
        for (int64_t i = 0; i < countTok.intValue; ++i) {
            std::string row;
            // A row such as "0000000017 00000 n" has the offset in bytes 0 to 9, the generation in
            // 11 to 15 and the type letter at 17. The line end, up to two bytes of any value, is
            // taken separately, so a last row without one still counts.
            if (r.ReadInto(row, 18) < 18) break;
            for (int k = 0; k < 2 && r.PeekByte(b); ++k) r.TryReadByte(b);
            const auto* p = reinterpret_cast<const uint8_t*>(row.data());
            XRefEntry e;
            e.type = p[17] == 'n' ? 1 : 0;
            e.offset = DigitRun(p, 10);
            // Only in-use entries hold a file offset; in a free entry this field is the number of
            // the next free object and must not move.
            if (e.type == 1) e.offset += shift;
            e.gen = static_cast<int32_t>(DigitRun(p + 11, 5));
            StoreEntry(table, CheckedCast<uint32_t>(CheckedAdd(first, i)), e, older);
        }
    }
    CosParser parser(&lex);
    IPtr<IPdfObj> trailer = parser.ParseObject();
    // The entries read so far stay in the table even when the trailer is bad; ReadXRefFromStream
    // therefore checks for a trailer as well as for entries.
    if (!trailer || trailer->Kind() != PdfObjKind::Dict) return kNoPrev;
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(trailer);
    if (!older) table->trailer = dict;
    return Shifted(PrevOf(dict), shift);
}

// A run of consecutive object numbers. The count is as the file gives it: a negative one yields no
// rows, and a huge one is stopped by the row limit in ParseXRefStream.
struct Subsection {
    uint32_t first;
    int64_t count;
};

// The pairs of /Index, or one run from 0 to /Size without it. An odd last item is ignored: [0 3 10
// 2 7] gives 3 numbers from 0 and 2 from 10.
std::vector<Subsection> Subsections(const IPtr<IPdfDict>& dict) {
    std::vector<Subsection> out;
    IPtr<IPdfArray> index = DynamicIPtrCast<IPdfArray>(dict->Get("Index"));
    if (index && index->Count() >= 2) {
        for (int32_t i = 0; i + 1 < index->Count(); i += 2)
            out.push_back(
                {CheckedCast<uint32_t>(PdfGetInt(index->Items(i), 0)), PdfGetInt(index->Items(i + 1), 0)});
    } else {
        out.push_back({0, PdfGetInt(dict->Get("Size"), 0)});
    }
    return out;
}

int64_t ParseXRefStream(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older,
                        int64_t shift) {
    stream->Seek(offset, SeekOrigin::Begin);
    CosLexer lex(stream);
    CosParser parser(&lex);
    PdfIndirectDef def;
    if (!parser.ParseIndirectDef(def)) return kNoPrev;
    IPtr<IPdfStreamObj> xs = DynamicIPtrCast<IPdfStreamObj>(def.object);
    if (!xs || PdfGetName(xs->Get("Type")) != "XRef") return kNoPrev;
    // Widths that /W leaves out stay 1, so [1 2] reads as 1, 2, 1. Negative widths become 0.
    int w[3] = {1, 1, 1};
    if (IPtr<IPdfArray> wa = DynamicIPtrCast<IPdfArray>(xs->Get("W"))) {
        for (int32_t i = 0; i < 3 && i < wa->Count(); ++i)
            w[i] = static_cast<int>(std::clamp<int64_t>(PdfGetInt(wa->Items(i), 0), 0, 64));
    }
    const int64_t rowLen = int64_t{w[0]} + w[1] + w[2];
    // With all widths 0 the rows would take no bytes, and the check for the end of the data could
    // never stop the loop.
    if (rowLen <= 0) return kNoPrev;
    // No file holds more objects than bytes, and a stream declares how many
    // it numbers; rows past both are never read, so a few deflated bytes
    // cannot ask for billions of entries.
    const int64_t fileSize = stream->Size();
    const int64_t declared = PdfGetInt(xs->Get("Size"), 0);
    const int64_t maxRows = declared > 0 ? std::min(declared, fileSize) : fileSize;
    // A predictor adds one tag byte per row.
    const int64_t wanted = CheckedAdd(CheckedMul(maxRows, rowLen + 1), rowLen + 1);
    std::string data = xs->DataSize()
                           ? std::string(reinterpret_cast<const char*>(xs->DataPtr()), xs->DataSize())
                           : std::string();
    // With /Size 100 in a larger file and /W [1 2 1], wanted is 100 * 5 + 5 = 505 bytes: 100 rows
    // of four bytes with a tag byte each, and one row to spare.
    data = DecodeStructureStream(xs, std::move(data), static_cast<size_t>(wanted));
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const int64_t size = static_cast<int64_t>(data.size());
    // Widths beyond 8 bytes keep the low-order bytes of the field.
    auto field = [](const uint8_t* p, int width) {
        const int skip = std::max(width - 8, 0);
        return BigEndian(p + skip, width - skip);
    };
    // The position runs on across subsections, because their rows follow one another in the data
    // without any separator.
    int64_t pos = 0;
    int64_t rows = 0;
    bool truncated = false;
    bool bounded = false;
    for (const Subsection& sub : Subsections(xs)) {
        for (int64_t i = 0; i < sub.count && !truncated; ++i) {
            if (rows >= maxRows) {
                bounded = true;
                break;
            }
            if (pos + rowLen > size) {
                truncated = true;
                break;
            }
            const uint8_t* row = bytes + pos;
            pos += rowLen;
            ++rows;
            // A type field of width 0 means type 1, an object in use at an offset.
            const uint64_t type = w[0] < 1 ? 1 : field(row, w[0]);
            XRefEntry e;
            // A row of a higher type is still stored, as a default entry, so its number is taken
            // and the rows after it keep their numbering.
            if (type <= 2) {
                // A field too large for its place reads as -1, an offset or
                // index that nothing accepts.
                e.type = static_cast<int32_t>(type);
                e.offset = TryCast<int64_t>(field(row + w[0], w[1])).value_or(-1);
                // For type 2 the field holds the number of an object stream, not an offset, so it
                // is not shifted.
                if (e.type == 1) e.offset = Shifted(e.offset, shift);
                e.gen = TryCast<int32_t>(field(row + w[0] + w[1], w[2])).value_or(-1);
            }
            StoreEntry(table, CheckedCast<uint32_t>(sub.first + i), e, older);
        }
        if (truncated || bounded) break;
    }
    if (bounded)
        table->warnings.push_back(
            "Cross-reference stream at offset " + std::to_string(offset) +
            " lists more rows than its /Size and the file size allow; rows after the first " +
            std::to_string(maxRows) + " are ignored");
    // A cross-reference stream's own dictionary serves as the trailer.
    if (!older) table->trailer = xs;
    return Shifted(PrevOf(xs), shift);
}

// One section; returns its /Prev, or kNoPrev.
int64_t ParseOneSection(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older,
                        int64_t shift) {
    if (offset < 0 || offset >= stream->Size()) return kNoPrev;
    stream->Seek(offset, SeekOrigin::Begin);
    {
        // A stream section starts with its object number, a classic one with "xref". The probe
        // moves the stream's position, so both parsers seek to offset again.
        CosLexer probe(stream);
        if (probe.Next().kind != CosTokenKind::Integer)
            return ParseClassicXRef(stream, offset, table, older, shift);
    }
    return ParseXRefStream(stream, offset, table, older, shift);
}

bool IsSkippable(uint8_t b) { return b == '\t' || b == '\n' || b == '\r' || b == ' '; }

// The offset after the last "startxref" of the final 1024 bytes, or -1.
int64_t FindStartXRef(const IPtr<IPdfStream>& stream) {
    const int64_t size = stream->Size();
    const int64_t window = std::min<int64_t>(size, 1024);
    if (window <= 8) return -1;
    std::string tail(static_cast<size_t>(window), '\0');
    stream->Seek(size - window, SeekOrigin::Begin);
    const size_t got = stream->Read(tail.data(), tail.size());
    if (got < 9) return -1;
    tail.resize(got);
    const size_t at = tail.rfind("startxref");
    if (at == std::string::npos) return -1;
    size_t i = at + 9;
    while (i < tail.size() && IsSkippable(static_cast<uint8_t>(tail[i]))) ++i;
    if (i >= tail.size() || !IsDigit(static_cast<uint8_t>(tail[i]))) return -1;
    int64_t value = 0;
    for (; i < tail.size() && IsDigit(static_cast<uint8_t>(tail[i])); ++i) {
        // Stops before value * 10 + 9 could pass INT64_MAX.
        if (value > (INT64_MAX - 9) / 10) return -1;
        value = value * 10 + (tail[i] - '0');
    }
    return value;
}

void ParseChain(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older, int64_t shift) {
    std::unordered_set<int64_t> seen;
    // The set of seen offsets ends a /Prev loop; the section limit ends a long chain that never
    // repeats.
    for (int n = 0; offset >= 0 && n < kMaxXRefSections && seen.insert(offset).second; ++n) {
        offset = ParseOneSection(stream, offset, table, older, shift);
        older = true;
    }
}

// The chain from the section at offset; null when it gives no entries.
std::unique_ptr<XRefTable> LoadChain(const IPtr<IPdfStream>& stream, int64_t offset, int64_t shift) {
    if (offset < 0) return nullptr;
    auto table = std::make_unique<XRefTable>();
    ParseChain(stream, offset, table.get(), false, shift);
    if (table->entries.empty()) return nullptr;
    return table;
}

// Where "%PDF-" starts when it starts within the first 1024 bytes, as far as
// readers look for it; 0 otherwise.
int64_t HeaderOffset(const IPtr<IPdfStream>& stream) {
    constexpr int64_t kHeaderWindow = 1024;
    // Four bytes beyond the window keep the five-byte marker whole when it starts at byte 1023.
    std::string head(static_cast<size_t>(std::min<int64_t>(stream->Size(), kHeaderWindow + 4)), '\0');
    stream->Seek(0, SeekOrigin::Begin);
    head.resize(stream->Read(head.data(), head.size()));
    const size_t at = head.find("%PDF-");
    return at == std::string::npos || static_cast<int64_t>(at) >= kHeaderWindow ? 0
                                                                                : static_cast<int64_t>(at);
}

// How many of the first in-use entries, by object number, point at the
// header of the object they name: the measure by which two readings of one
// table's offsets are told apart.
int HeadersFound(const IPtr<IPdfStream>& stream, const XRefTable& table) {
    constexpr size_t kSample = 16;
    std::vector<std::pair<uint32_t, int64_t>> inUse;
    for (const auto& [number, e] : table.entries)
        if (e.type == 1 && number != 0) inUse.emplace_back(number, e.offset);
    const size_t n = std::min(kSample, inUse.size());
    // The map has no fixed order, so the lowest numbers are sorted out first; this makes the
    // sample the same on each run.
    std::partial_sort(inUse.begin(), inUse.begin() + static_cast<std::ptrdiff_t>(n), inUse.end());
    int found = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto [number, offset] = inUse[i];
        if (offset < 0 || offset >= stream->Size()) continue;
        stream->Seek(offset, SeekOrigin::Begin);
        CosLexer lex(stream);
        const Token num = lex.Next();
        const Token gen = lex.Next();
        found += num.kind == CosTokenKind::Integer && num.intValue == number &&
                 gen.kind == CosTokenKind::Integer && lex.Next().IsKeyword("obj");
    }
    return found;
}

}  // namespace

uint32_t XRefTable::XRefSize() const {
    if (!trailer) return 0;
    return TryCast<uint32_t>(PdfGetInt(trailer->Get("Size"), 0)).value_or(0);
}

bool XRefTable::GetEntry(uint32_t number, XRefEntry& entry) const {
    const auto it = entries.find(number);
    if (it == entries.end()) return false;
    entry = it->second;
    return true;
}

// With older true this adds only numbers the table lacks and leaves its trailer alone. Offsets are
// taken as they stand, and exceptions reach the caller.
void ParseXRefAt(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older) {
    ParseChain(stream, offset, table, older, 0);
}

std::unique_ptr<XRefTable> ReadXRefFromStream(const IPtr<IPdfStream>& stream, bool* repaired) {
    if (repaired) *repaired = false;
    if (!stream) return nullptr;
    std::unique_ptr<XRefTable> table;
    try {
        const int64_t start = FindStartXRef(stream);
        if (start >= 0) {
            table = LoadChain(stream, start, 0);
            // Junk before the header: offsets count from the header, as
            // readers take them, unless the file's own offsets fit better.
            const int64_t header = HeaderOffset(stream);
            if (header > 0) {
                // The start offset moves too: with the header at 20, a startxref value of 500
                // leads to 520. Both readings are kept until they are compared, and a tie goes to
                // the shifted one.
                std::unique_ptr<XRefTable> shifted = LoadChain(stream, Shifted(start, header), header);
                if (shifted && shifted->trailer &&
                    (!table || !table->trailer ||
                     HeadersFound(stream, *shifted) >= HeadersFound(stream, *table))) {
                    table = std::move(shifted);
                    table->origin = header;
                }
            }
        }
    } catch (...) {
        // A table left half filled by an exception is dropped, so that the scan below decides
        // alone.
        table.reset();
    }
    if (table && table->trailer) return table;
    std::unique_ptr<XRefTable> scanned = RebuildXRefByScan(stream);
    if (table) {
        // Entries without a trailer are still returned when the scan finds no trailer either;
        // repaired then stays false.
        if (!scanned || !scanned->trailer) return table;
    }
    if (scanned && repaired) *repaired = true;
    return scanned;
}

}  // namespace zorva
