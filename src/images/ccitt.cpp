// Fax-coded bilevel data: one-dimensional (modified Huffman) and
// two-dimensional (modified READ) rows, decoded into packed rows (or a plane
// of one byte per pixel made from them) and encoded from a plane. Damaged
// data never fail the call: they end the current row (or all decoding), and
// what is not decoded stays white.

#include "images/ccitt.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "images/ccitt_tables.h"
#include "images/image_loader.h"

namespace zorva {

namespace {

// Bits are taken most significant first. Peeks look past the end as zero
// bits; whoever consumes a code checks that it lay inside the data.
struct BitReader {
    const uint8_t* data = nullptr;
    size_t length = 0;
    uint64_t pos = 0;    // in bits
    uint64_t total = 0;  // length * 8

    bool AtEnd() const { return pos >= total; }
    uint64_t Left() const { return pos < total ? total - pos : 0; }
    // The next 25 bits in the low bits of the result, most significant first.
    uint32_t Peek25() const {
        const uint64_t byte = pos >> 3;
        uint32_t word = 0;
        if (byte + 4 <= length) {
            word = uint32_t{data[byte]} << 24 | uint32_t{data[byte + 1]} << 16 |
                   uint32_t{data[byte + 2]} << 8 | uint32_t{data[byte + 3]};
        } else {
            for (uint64_t i = 0; i < 4; ++i)
                word = word << 8 | (byte + i < length ? uint32_t{data[byte + i]} : 0u);
        }
        return (word << (pos & 7)) >> 7;
    }
    uint32_t Peek(int count) const { return Peek25() >> (25 - count); }
    void Skip(uint64_t count) { pos += count; }
    void AlignToByte() { pos = (pos + 7) & ~uint64_t{7}; }
    // Zero bits ahead, counted up to `most`.
    int Zeros(int most) const {
        const uint32_t bits = Peek25() << 7;  // the 25 bits at the top
        const int zeros = bits == 0 ? 25 : __builtin_clz(bits);
        return std::min(zeros, most);
    }
};

struct BitWriter {
    std::string out;
    uint32_t current = 0;
    int count = 0;

    void Put(uint32_t bits, int length) {
        for (int i = length - 1; i >= 0; --i) {
            current = (current << 1) | ((bits >> i) & 1);
            if (++count == 8) {
                out.push_back(static_cast<char>(current));
                current = 0;
                count = 0;
            }
        }
    }
    void PadToByte() {
        if (count != 0) Put(0, 8 - count);
    }
};

constexpr int kCodeBits = 13;  // the longest run code

// A run code found by the next 13 bits: its run and length (0: no code).
struct RunEntry {
    uint16_t run;
    uint8_t length;
};

struct RunLookup {
    std::array<RunEntry, 1 << kCodeBits> white;
    std::array<RunEntry, 1 << kCodeBits> black;
};

void Enter(std::array<RunEntry, 1 << kCodeBits>& table, const FaxCode& code) {
    const int spare = kCodeBits - code.length;
    const uint32_t first = uint32_t{code.bits} << spare;
    for (uint32_t i = 0; i < (1u << spare); ++i)
        table[first | i] = RunEntry{static_cast<uint16_t>(code.run), code.length};
}

// Built once, before any second thread could look: a function-local static.
const RunLookup& Lookup() {
    static const RunLookup lookup = [] {
        RunLookup l{};
        for (int i = 0; i < kFaxCodeCount; ++i) {
            Enter(l.white, kWhiteCodes[i]);
            Enter(l.black, kBlackCodes[i]);
        }
        for (const FaxCode& code : kExtendedMakeUpCodes) {
            Enter(l.white, code);
            Enter(l.black, code);
        }
        return l;
    }();
    return lookup;
}

// One run of the given colour: make-up codes followed by a terminating
// code. -1 for a code not found or not wholly inside the data; nothing of
// a failed code is consumed. The sum is capped at `cap`: any run that long
// already ends the row.
int32_t ReadRun(BitReader& reader, const RunLookup& lookup, bool white, int32_t cap) {
    const auto& table = white ? lookup.white : lookup.black;
    int64_t total = 0;
    for (;;) {
        const RunEntry entry = table[reader.Peek(kCodeBits)];
        if (entry.length == 0 || entry.length > reader.Left()) return -1;
        reader.Skip(entry.length);
        total = std::min<int64_t>(total + entry.run, cap);
        if (entry.run < 64) return static_cast<int32_t>(total);
    }
}

enum class Mode : uint8_t { V0, VR1, VR2, VR3, VL1, VL2, VL3, Horizontal, Pass, Error, End };

struct ModeEntry {
    Mode mode;
    uint8_t length;
};

// The mode codes by their next 7 bits; six leading zeros are no mode (an
// EOL, or damage), and neither are the extension codes.
constexpr std::array<ModeEntry, 128> MakeModes() {
    std::array<ModeEntry, 128> t{};
    for (uint32_t v = 0; v < 128; ++v) {
        ModeEntry e{Mode::Error, 6};
        if (v >> 6 == 1)
            e = {Mode::V0, 1};
        else if (v >> 4 == 3)
            e = {Mode::VR1, 3};
        else if (v >> 4 == 2)
            e = {Mode::VL1, 3};
        else if (v >> 4 == 1)
            e = {Mode::Horizontal, 3};
        else if (v >> 3 == 1)
            e = {Mode::Pass, 4};
        else if (v >> 1 == 3)
            e = {Mode::VR2, 6};
        else if (v >> 1 == 2)
            e = {Mode::VL2, 6};
        else if (v == 3)
            e = {Mode::VR3, 7};
        else if (v == 2)
            e = {Mode::VL3, 7};
        t[v] = e;
    }
    return t;
}
constexpr std::array<ModeEntry, 128> kModes = MakeModes();

// True when an EOL starts here: eleven zero bits or more, then a 1.
bool AtEol(const BitReader& reader) {
    const int zeros = reader.Zeros(24);
    return zeros >= 11 && zeros < 24 && static_cast<uint64_t>(zeros) < reader.Left();
}

// Skips zero bits up to and including the next 1; false when the data end
// first.
bool SkipThroughOne(BitReader& reader) {
    for (;;) {
        if (reader.AtEnd()) return false;
        const int zeros = reader.Zeros(24);
        if (zeros < 24) {
            if (static_cast<uint64_t>(zeros) >= reader.Left()) {
                reader.pos = reader.total;
                return false;
            }
            reader.Skip(static_cast<uint64_t>(zeros) + 1);
            return true;
        }
        reader.Skip(24);
    }
}

// Moves to the next EOL (left unread); false when none follows.
bool FindEol(BitReader& reader) {
    while (!reader.AtEnd()) {
        if (AtEol(reader)) return true;
        // Past the first 1 ahead (or the zeros), no EOL can start earlier.
        const int zeros = reader.Zeros(24);
        reader.Skip(zeros < 24 ? static_cast<uint64_t>(zeros) + 1 : 13);
    }
    return false;
}

// A change list: column positions where the colour changes, starting from
// white, then the row width twice. Damaged rows can leave it out of order,
// which the search for b1 has to respect.
struct Changes {
    std::vector<int32_t> at;
    bool ordered = true;
    size_t hint = 0;  // where the last search ended, for ordered lists

    void Reset(int32_t width) {
        at.assign({width, width});
        ordered = true;
        hint = 0;
    }
};

// The first entry after `a0` whose change has the parity of `colour` (even
// entries turn white to black), and the entry after it; both default to
// the width.
void FindB1B2(Changes& ref, int32_t a0, int colour, int32_t width, int32_t& b1, int32_t& b2) {
    const auto& at = ref.at;
    size_t i = 0;
    if (ref.ordered) {
        i = ref.hint;
        while (i > 0 && at[i - 1] > a0) --i;
        while (i < at.size() && at[i] <= a0) ++i;
        if (i < at.size() && (i & 1) != static_cast<size_t>(colour)) ++i;
        ref.hint = std::min(i, at.size());
    } else {
        i = static_cast<size_t>(colour);
        while (i < at.size() && at[i] <= a0) i += 2;
    }
    b1 = i < at.size() ? at[i] : width;
    b2 = i + 1 < at.size() ? at[i + 1] : width;
}

// A packed row being decoded: bits set for black, pixel 0 in bit 7. Bits
// are only ever set up to `painted`, so a white fill past it has nothing to
// clear.
struct PackedRow {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t painted = 0;

    void Fill(int64_t from, int64_t to, int colour) {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, width);
        if (colour == 0) to = std::min<int64_t>(to, painted);
        if (to <= from) return;
        const auto f = static_cast<size_t>(from), t = static_cast<size_t>(to);
        const size_t first = f >> 3, last = (t - 1) >> 3;
        const uint8_t head = static_cast<uint8_t>(0xFFu >> (f & 7));
        const uint8_t tail = static_cast<uint8_t>(0xFF00u >> (((t - 1) & 7) + 1));
        if (colour != 0) {
            if (first == last) {
                bits[first] |= static_cast<uint8_t>(head & tail);
            } else {
                bits[first] |= head;
                if (last > first + 1) std::memset(bits + first + 1, 0xFF, last - first - 1);
                bits[last] |= tail;
            }
            painted = std::max(painted, static_cast<int32_t>(to));
        } else if (first == last) {
            bits[first] &= static_cast<uint8_t>(~(head & tail));
        } else {
            bits[first] &= static_cast<uint8_t>(~head);
            if (last > first + 1) std::memset(bits + first + 1, 0, last - first - 1);
            bits[last] &= static_cast<uint8_t>(~tail);
        }
    }
};

// Positions kept in a change list stay near the row: any position at or
// past the width ends the row, so the exact overshoot does not matter.
int32_t Clamp(int64_t position, int32_t width) {
    return static_cast<int32_t>(std::clamp<int64_t>(position, -4, int64_t{width} + 8));
}

void FinishChanges(Changes& cur, int32_t width) {
    cur.at.push_back(width);
    cur.at.push_back(width);
    cur.ordered = std::is_sorted(cur.at.begin(), cur.at.end());
    cur.hint = 0;
}

void Push(Changes& cur, int32_t position, int32_t width) {
    if (cur.at.size() < static_cast<size_t>(width) + 2) cur.at.push_back(position);
}

// How a row ended: covered to its width, or cut short by damage or by the
// end of the data.
enum class RowEnd { kComplete, kDamaged };

RowEnd Decode2DRow(BitReader& reader, const RunLookup& lookup, Changes& ref, PackedRow& row, Changes& cur) {
    const int32_t width = row.width;
    cur.at.clear();
    const int32_t runCap = width + 8;
    int32_t a0 = -1;
    int colour = 0;
    RowEnd end = RowEnd::kComplete;
    while (a0 < width) {
        const ModeEntry entry = kModes[reader.Peek(7)];
        if (entry.length > reader.Left()) {
            end = RowEnd::kDamaged;
            break;
        }
        if (entry.mode == Mode::Error) {
            // An EOL is left for the row start to read; other damage is
            // stepped over, as far as the zeros that made it a mode error.
            if (!AtEol(reader)) reader.Skip(6);
            end = RowEnd::kDamaged;
            break;
        }
        reader.Skip(entry.length);
        int32_t b1 = 0, b2 = 0;
        FindB1B2(ref, a0, colour, width, b1, b2);
        const int64_t start = std::max(a0, 0);
        if (entry.mode == Mode::Pass) {
            row.Fill(start, b2, colour);
            a0 = b2;
        } else if (entry.mode == Mode::Horizontal) {
            const int32_t run1 = ReadRun(reader, lookup, colour == 0, runCap);
            const int32_t run2 = run1 < 0 ? -1 : ReadRun(reader, lookup, colour != 0, runCap);
            if (run2 < 0) {
                end = RowEnd::kDamaged;
                break;
            }
            row.Fill(start, start + run1, colour);
            row.Fill(start + run1, start + run1 + run2, 1 - colour);
            Push(cur, Clamp(start + run1, width), width);
            const int32_t to = Clamp(start + run1 + run2, width);
            Push(cur, to, width);
            a0 = to;
        } else {
            static constexpr int kOffset[] = {0, 1, 2, 3, -1, -2, -3};
            const int32_t a1 = Clamp(int64_t{b1} + kOffset[static_cast<int>(entry.mode)], width);
            row.Fill(start, a1, colour);
            Push(cur, a1, width);
            colour = 1 - colour;
            a0 = a1;
        }
    }
    FinishChanges(cur, width);
    return end;
}

RowEnd Decode1DRow(BitReader& reader, const RunLookup& lookup, PackedRow& row, Changes& cur) {
    const int32_t width = row.width;
    cur.at.clear();
    const int32_t runCap = width + 8;
    int64_t position = 0;
    int colour = 0;
    RowEnd end = RowEnd::kComplete;
    while (position < width) {
        const int32_t run = ReadRun(reader, lookup, colour == 0, runCap);
        if (run < 0) {
            end = RowEnd::kDamaged;
            break;
        }
        row.Fill(position, position + run, colour);
        position = Clamp(position + run, width);
        Push(cur, static_cast<int32_t>(position), width);
        colour = 1 - colour;
    }
    FinishChanges(cur, width);
    return end;
}

// True when the plane is refused: no pixels, or more than any decoder makes.
bool BadPlane(int32_t columns, int32_t rows) {
    if (columns < 1 || rows < 1) return true;
    return static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) > kMaxDecodedPixels;
}

// Where rows begin and what marks them; each decoding entry fills one in.
struct RowFraming {
    int32_t K = 0;             // < 0 every row two-dimensional, > 0 a tag bit per row
    bool alignRows = false;    // each row (or its EOL) starts on a byte boundary
    bool eolRequired = false;  // an EOL precedes every row; zeros up to its 1 are skipped
    bool eolAccepted = false;  // an EOL may precede a row and is then read
    // Damaged rows tolerated before decoding stops when EOLs allow finding
    // the next row; -1 for no limit. Without EOLs a damaged row stops
    // decoding unless `continueAfterDamage`.
    int64_t damagedRowsAllowed = -1;
    bool continueAfterDamage = true;
    bool knownRows = true;  // false: rows end with the data, no white rows added
};

// The decoding loop: each finished row, packed with set bits black, goes to
// `sink` with its number; rows the data do not reach are never handed over.
template <class Sink>
void DecodeRows(BitReader& reader, int32_t columns, int32_t rows, const RowFraming& f, Sink&& sink) {
    const RunLookup& lookup = Lookup();
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes);
    Changes ref, cur;
    ref.Reset(columns);
    cur.at.reserve(static_cast<size_t>(columns) + 2);
    ref.at.reserve(static_cast<size_t>(columns) + 2);
    int64_t damaged = 0;
    for (int32_t r = 0; r < rows; ++r) {
        if (reader.AtEnd()) break;
        if (f.alignRows) reader.AlignToByte();
        bool sawEol = false;
        if (f.eolRequired) {
            if (!SkipThroughOne(reader)) break;
            sawEol = true;
        } else if ((f.eolAccepted || f.K < 0) && AtEol(reader)) {
            // Two-dimensional rows never start with eleven zeros: an EOL there
            // is read, whatever the framing.
            SkipThroughOne(reader);
            sawEol = true;
        }
        bool twoD = f.K < 0;
        if (f.K > 0) {
            if (reader.AtEnd()) break;
            twoD = reader.Peek(1) == 0;
            reader.Skip(1);
        }
        // A second EOL where a row should start closes the data (RTC, or
        // EOFB of two-dimensional data): no row begins with one.
        if (sawEol && AtEol(reader)) break;
        const uint64_t before = reader.pos;
        std::fill(bits.begin(), bits.end(), uint8_t{0});
        PackedRow row{bits.data(), columns, 0};
        const RowEnd end =
            twoD ? Decode2DRow(reader, lookup, ref, row, cur) : Decode1DRow(reader, lookup, row, cur);
        if (!f.knownRows && reader.pos == before) break;
        std::swap(ref, cur);
        sink(r, bits.data());
        if (end == RowEnd::kDamaged) {
            if (f.eolRequired) {
                if (f.damagedRowsAllowed >= 0 && ++damaged > f.damagedRowsAllowed) break;
                if (!FindEol(reader)) break;
            } else if (!f.continueAfterDamage) {
                break;
            }
        }
    }
}

// Bits to bytes: each set bit becomes a 1 byte.
struct ByteExpansion {
    std::array<std::array<uint8_t, 8>, 256> of;
};

const ByteExpansion& Expansion() {
    static const ByteExpansion table = [] {
        ByteExpansion t{};
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 8; ++i)
                t.of[static_cast<size_t>(v)][static_cast<size_t>(i)] = (v >> (7 - i)) & 1;
        return t;
    }();
    return table;
}

// Rows widened into a plane of one byte per pixel made white beforehand.
struct PlaneSink {
    std::string& plane;
    size_t columns;
    void operator()(int32_t r, const uint8_t* packed) const {
        const ByteExpansion& e = Expansion();
        uint8_t* dst = reinterpret_cast<uint8_t*>(plane.data()) + static_cast<size_t>(r) * columns;
        const size_t whole = columns / 8;
        for (size_t i = 0; i < whole; ++i)
            if (packed[i] != 0) std::memcpy(dst + 8 * i, e.of[packed[i]].data(), 8);
        if (columns % 8 != 0) std::memcpy(dst + 8 * whole, e.of[packed[whole]].data(), columns % 8);
    }
};

// Packed rows appended to `out` after the rows before them.
struct PackSink {
    std::string& out;
    size_t start;
    size_t rowBytes;
    void operator()(int32_t r, const uint8_t* packed) const {
        out.resize(start + static_cast<size_t>(r) * rowBytes, '\0');
        out.append(reinterpret_cast<const char*>(packed), rowBytes);
    }
};

BitReader ReaderOver(const uint8_t* data, size_t length) {
    BitReader reader;
    reader.data = data;
    reader.length = data == nullptr ? 0 : length;
    reader.total = static_cast<uint64_t>(reader.length) * 8;
    return reader;
}

// The framing of the older entries: EOLs searched for as zeros up to a 1,
// or rows without them from byte boundaries; decoding goes on after damage.
RowFraming LegacyFraming(int32_t K, bool encodedByteAlign, bool rowsWithoutEol) {
    RowFraming f;
    f.K = K;
    if (K >= 0) {
        f.alignRows = encodedByteAlign || rowsWithoutEol;
        f.eolRequired = !rowsWithoutEol;
    }
    return f;
}

void BuildChanges(const uint8_t* row, int32_t width, std::vector<int32_t>& list) {
    list.clear();
    uint8_t previous = 0;
    for (int32_t i = 0; i < width; ++i) {
        const uint8_t pixel = row[i] != 0 ? 1 : 0;
        if (pixel != previous) list.push_back(i);
        previous = pixel;
    }
    list.push_back(width);
    list.push_back(width);
}

void WriteCode(BitWriter& writer, const FaxCode& code) { writer.Put(code.bits, code.length); }

void WriteRun(BitWriter& writer, int32_t run, bool white) {
    const FaxCode* table = white ? kWhiteCodes : kBlackCodes;
    while (run > 63) {
        const int32_t makeUp = std::min(run / 64 * 64, 1728);
        WriteCode(writer, table[63 + makeUp / 64]);
        run -= makeUp;
    }
    WriteCode(writer, table[run]);
}

void WriteEol(BitWriter& writer) { writer.Put(1, 12); }

void Encode1DLine(BitWriter& writer, const std::vector<int32_t>& changes, int32_t columns) {
    int32_t position = 0;
    bool white = true;
    for (size_t i = 0; i + 2 < changes.size(); ++i) {
        WriteRun(writer, changes[i] - position, white);
        position = changes[i];
        white = !white;
    }
    WriteRun(writer, columns - position, white);
}

void Encode2DLine(BitWriter& writer, const std::vector<int32_t>& coding,
                  const std::vector<int32_t>& reference, int32_t columns) {
    Changes ref;
    ref.at = reference;
    Changes code;
    code.at = coding;
    int32_t a0 = -1;
    int colour = 0;
    while (a0 < columns) {
        int32_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        FindB1B2(code, a0, colour, columns, a1, a2);
        FindB1B2(ref, a0, colour, columns, b1, b2);
        if (b2 < a1) {
            writer.Put(1, 4);  // pass
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            static constexpr uint32_t kBits[] = {0x02, 0x02, 0x02, 0x1, 0x3, 0x3, 0x3};
            static constexpr int kLength[] = {7, 6, 3, 1, 3, 6, 7};
            writer.Put(kBits[a1 - b1 + 3], kLength[a1 - b1 + 3]);
            a0 = a1;
            colour = 1 - colour;
        } else {
            writer.Put(1, 3);  // horizontal
            WriteRun(writer, a1 - std::max(a0, 0), colour == 0);
            WriteRun(writer, a2 - a1, colour != 0);
            a0 = a2;
        }
    }
}

// Encoders take what a caller hands over; a plane shorter than its size
// says, or without columns, gives nothing.
bool BadEncodeArgs(const std::string& pixels, int32_t columns, int32_t rows) {
    if (columns < 1 || rows < 0) return true;
    return static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) > pixels.size();
}

}  // namespace

std::string G4Decode(const std::string& data, int32_t columns, int32_t rows) {
    if (BadPlane(columns, rows)) return {};
    std::string out(static_cast<size_t>(columns) * static_cast<size_t>(rows), '\0');
    BitReader reader = ReaderOver(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    DecodeRows(reader, columns, rows, LegacyFraming(-1, false, false),
               PlaneSink{out, static_cast<size_t>(columns)});
    return out;
}

std::string G3Decode(const std::string& data, int32_t columns, int32_t rows, int32_t K, bool blackIs1,
                     bool encodedByteAlign, bool rowsWithoutEol) {
    if (K < 0) return G4Decode(data, columns, rows);
    if (BadPlane(columns, rows)) return {};
    std::string out(static_cast<size_t>(columns) * static_cast<size_t>(rows), '\0');
    BitReader reader = ReaderOver(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    DecodeRows(reader, columns, rows, LegacyFraming(K, encodedByteAlign, rowsWithoutEol),
               PlaneSink{out, static_cast<size_t>(columns)});
    if (blackIs1)
        for (char& c : out) c = static_cast<char>(c ^ 1);
    return out;
}

bool FaxDecodePacked(const uint8_t* data, size_t length, int32_t columns, int32_t rows, int32_t K,
                     bool encodedByteAlign, bool rowsWithoutEol, std::string& packed) {
    if (BadPlane(columns, rows) || (data == nullptr && length > 0)) return false;
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    const size_t start = packed.size();
    // Address space only: rows are written as they come, and growing
    // by doubling would touch fresh memory twice over.
    packed.reserve(start + rowBytes * static_cast<size_t>(rows));
    BitReader reader = ReaderOver(data, length);
    DecodeRows(reader, columns, rows, LegacyFraming(K, encodedByteAlign, rowsWithoutEol),
               PackSink{packed, start, rowBytes});
    packed.resize(start + rowBytes * static_cast<size_t>(rows), '\0');
    return true;
}

bool DecodeFaxFilter(const uint8_t* data, size_t length, const FaxFilterParams& params, std::string& out,
                     FaxFilterResult* result) {
    const int32_t columns = params.columns;
    if (params.rows < 0 || (data == nullptr && length > 0)) return false;
    // Without a row count the rows end with the data; the pixel limit
    // still bounds them.
    const bool knownRows = params.rows > 0;
    const int32_t rows =
        knownRows ? params.rows
                  : static_cast<int32_t>(std::min<uint64_t>(
                        INT32_MAX, columns > 0 ? kMaxDecodedPixels / static_cast<uint64_t>(columns) : 0));
    if (BadPlane(columns, rows)) return false;
    RowFraming f;
    f.K = params.K;
    f.alignRows = params.encodedByteAlign;
    f.knownRows = knownRows;
    f.continueAfterDamage = false;
    if (params.K >= 0 && params.endOfLine) {
        f.eolRequired = true;
        f.damagedRowsAllowed = std::max<int64_t>(params.damagedRowsBeforeError, 0);
    } else {
        f.eolAccepted = true;
    }
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    const size_t start = out.size();
    int32_t decoded = 0;
    BitReader reader = ReaderOver(data, length);
    DecodeRows(reader, columns, rows, f, [&](int32_t r, const uint8_t* packed) {
        PackSink{out, start, rowBytes}(r, packed);
        decoded = r + 1;
    });
    const int32_t total = knownRows ? rows : decoded;
    out.resize(start + rowBytes * static_cast<size_t>(total), '\0');
    // Fax codes set black; PDF samples say 0 is black unless BlackIs1.
    // Padding bits past the last column stay 0.
    if (!params.blackIs1) {
        const uint8_t lastMask =
            static_cast<uint8_t>(0xFF00u >> (((static_cast<size_t>(columns) - 1) & 7) + 1));
        for (size_t y = 0; y < static_cast<size_t>(total); ++y) {
            uint8_t* rowBits = reinterpret_cast<uint8_t*>(out.data()) + start + y * rowBytes;
            for (size_t i = 0; i < rowBytes; ++i) rowBits[i] = static_cast<uint8_t>(~rowBits[i]);
            rowBits[rowBytes - 1] &= lastMask;
        }
    }
    if (result != nullptr) {
        result->rows = total;
        result->decodedRows = decoded;
    }
    return true;
}

std::string G3Encode(const std::string& pixels, int32_t columns, int32_t rows, int32_t K) {
    if (BadEncodeArgs(pixels, columns, rows)) return {};
    BitWriter writer;
    std::vector<int32_t> reference{columns, columns};
    std::vector<int32_t> coding;
    const auto* plane = reinterpret_cast<const uint8_t*>(pixels.data());
    for (int32_t r = 0; r < rows; ++r) {
        BuildChanges(plane + static_cast<size_t>(r) * columns, columns, coding);
        WriteEol(writer);
        const bool oneD = K <= 0 || r % K == 0;
        if (K > 0) writer.Put(oneD ? 1 : 0, 1);
        if (oneD)
            Encode1DLine(writer, coding, columns);
        else
            Encode2DLine(writer, coding, reference, columns);
        std::swap(reference, coding);
    }
    for (int i = 0; i < 6; ++i) WriteEol(writer);
    writer.PadToByte();
    return std::move(writer.out);
}

std::string G4Encode(const std::string& pixels, int32_t columns, int32_t rows) {
    if (BadEncodeArgs(pixels, columns, rows)) return {};
    BitWriter writer;
    std::vector<int32_t> reference{columns, columns};
    std::vector<int32_t> coding;
    const auto* plane = reinterpret_cast<const uint8_t*>(pixels.data());
    for (int32_t r = 0; r < rows; ++r) {
        BuildChanges(plane + static_cast<size_t>(r) * columns, columns, coding);
        Encode2DLine(writer, coding, reference, columns);
        std::swap(reference, coding);
    }
    WriteEol(writer);
    WriteEol(writer);
    writer.PadToByte();
    return std::move(writer.out);
}

}  // namespace zorva
