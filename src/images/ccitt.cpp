// Fax-coded bilevel data: one-dimensional (modified Huffman) and
// two-dimensional (modified READ) rows, decoded into and encoded from a
// plane of one byte per pixel or packed rows. Damaged data never fail the call: they end
// the current row (or all decoding), and what is not decoded stays white.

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

// Bits are taken most significant first.
struct BitReader {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t bytePos = 0;
    int32_t bitPos = 0;

    // 0 or 1; -1 once the data are exhausted.
    int ReadBit() {
        if (bytePos >= length) return -1;
        const int bit = (data[bytePos] >> (7 - bitPos)) & 1;
        if (++bitPos == 8) {
            bitPos = 0;
            ++bytePos;
        }
        return bit;
    }
    void AlignToByte() {
        if (bitPos != 0) {
            bitPos = 0;
            ++bytePos;
        }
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

// Code lookup by (length, value): the index is the code with a leading 1 bit
// above it, so every length up to 13 has its own slots.
struct RunLookup {
    std::array<int16_t, 1 << 14> white;
    std::array<int16_t, 1 << 14> black;
};

const RunLookup& Lookup() {
    static const RunLookup lookup = [] {
        RunLookup l;
        l.white.fill(-1);
        l.black.fill(-1);
        for (int i = 0; i < kFaxCodeCount; ++i) {
            l.white[(1u << kWhiteCodes[i].length) | kWhiteCodes[i].bits] = kWhiteCodes[i].run;
            l.black[(1u << kBlackCodes[i].length) | kBlackCodes[i].bits] = kBlackCodes[i].run;
        }
        for (const FaxCode& code : kExtendedMakeUpCodes) {
            l.white[(1u << code.length) | code.bits] = code.run;
            l.black[(1u << code.length) | code.bits] = code.run;
        }
        return l;
    }();
    return lookup;
}

constexpr int kMaxCodeBits = 14;

// One run of the given colour: make-up codes followed by a terminating
// code. -1 for a code not found within 14 bits or the end of the data. The
// sum is capped at `cap`: any run that long already ends the row.
int32_t ReadRun(BitReader& reader, bool white, int32_t cap) {
    const auto& table = white ? Lookup().white : Lookup().black;
    int64_t total = 0;
    for (;;) {
        uint32_t code = 0;
        int run = -1;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            const int bit = reader.ReadBit();
            if (bit < 0) return -1;
            code = (code << 1) | static_cast<uint32_t>(bit);
            if (length < kMaxCodeBits) {
                run = table[(1u << length) | code];
                if (run >= 0) break;
            }
        }
        if (run < 0) return -1;
        total = std::min<int64_t>(total + run, cap);
        if (run < 64) return static_cast<int32_t>(total);
    }
}

enum class Mode { V0, VR1, VR2, VR3, VL1, VL2, VL3, Horizontal, Pass, Error, End };

Mode ReadMode(BitReader& reader) {
    // Leading zeros select the code family; a seventh zero is never needed.
    int zeros = 0;
    int bit;
    while ((bit = reader.ReadBit()) == 0) {
        if (++zeros == 6) return Mode::Error;
    }
    if (bit < 0) return Mode::End;
    switch (zeros) {
        case 0:
            return Mode::V0;
        case 1:
            bit = reader.ReadBit();
            return bit < 0 ? Mode::End : (bit ? Mode::VR1 : Mode::VL1);
        case 2:
            return Mode::Horizontal;
        case 3:
            return Mode::Pass;
        case 4:
            bit = reader.ReadBit();
            return bit < 0 ? Mode::End : (bit ? Mode::VR2 : Mode::VL2);
        default:
            bit = reader.ReadBit();
            return bit < 0 ? Mode::End : (bit ? Mode::VR3 : Mode::VL3);
    }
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

void Fill(uint8_t* row, int32_t width, int64_t from, int64_t to, int colour) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, width);
    if (to > from) std::memset(row + from, colour, static_cast<size_t>(to - from));
}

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

void Decode2DRow(BitReader& reader, Changes& ref, int32_t width, uint8_t* row, Changes& cur) {
    cur.at.clear();
    const int32_t runCap = width + 8;
    int32_t a0 = -1;
    int colour = 0;
    while (a0 < width) {
        const Mode mode = ReadMode(reader);
        if (mode == Mode::Error || mode == Mode::End) break;
        int32_t b1 = 0, b2 = 0;
        FindB1B2(ref, a0, colour, width, b1, b2);
        const int64_t start = std::max(a0, 0);
        if (mode == Mode::Pass) {
            Fill(row, width, start, b2, colour);
            a0 = b2;
        } else if (mode == Mode::Horizontal) {
            const int32_t run1 = ReadRun(reader, colour == 0, runCap);
            if (run1 < 0) break;
            const int32_t run2 = ReadRun(reader, colour != 0, runCap);
            if (run2 < 0) break;
            Fill(row, width, start, start + run1, colour);
            Fill(row, width, start + run1, start + run1 + run2, 1 - colour);
            Push(cur, Clamp(start + run1, width), width);
            const int32_t end = Clamp(start + run1 + run2, width);
            Push(cur, end, width);
            a0 = end;
        } else {
            static constexpr int kOffset[] = {0, 1, 2, 3, -1, -2, -3};
            const int32_t a1 = Clamp(int64_t{b1} + kOffset[static_cast<int>(mode)], width);
            Fill(row, width, start, a1, colour);
            Push(cur, a1, width);
            colour = 1 - colour;
            a0 = a1;
        }
    }
    FinishChanges(cur, width);
}

void Decode1DRow(BitReader& reader, int32_t width, uint8_t* row, Changes& cur) {
    cur.at.clear();
    const int32_t runCap = width + 8;
    int64_t position = 0;
    int colour = 0;
    while (position < width) {
        const int32_t run = ReadRun(reader, colour == 0, runCap);
        if (run < 0) break;
        Fill(row, width, position, position + run, colour);
        position = Clamp(position + run, width);
        Push(cur, static_cast<int32_t>(position), width);
        colour = 1 - colour;
    }
    FinishChanges(cur, width);
}

// True when the plane is refused: no pixels, or more than any decoder makes.
bool BadPlane(int32_t columns, int32_t rows) {
    if (columns < 1 || rows < 1) return true;
    return static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) > kMaxDecodedPixels;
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

namespace {

BitReader ReaderOver(const uint8_t* data, size_t length) {
    BitReader reader;
    reader.data = data;
    // Far more than any plane within the pixel limit can use.
    reader.length = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    return reader;
}

// The decoding loops hand each finished row (one byte per pixel, 0 white,
// 1 black) to `sink` with its number; rows the data do not reach are never
// handed over. One row is held, so a caller keeps the plane in the form it
// wants.
template <class Sink>
void G4Rows(BitReader& reader, int32_t columns, int32_t rows, Sink&& sink) {
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    Changes ref, cur;
    ref.Reset(columns);
    for (int32_t r = 0; r < rows && reader.bytePos < reader.length; ++r) {
        std::fill(row.begin(), row.end(), uint8_t{0});
        Decode2DRow(reader, ref, columns, row.data(), cur);
        std::swap(ref, cur);
        sink(r, row.data());
    }
}

template <class Sink>
void G3Rows(BitReader& reader, int32_t columns, int32_t rows, int32_t K, bool encodedByteAlign,
            bool rowsWithoutEol, Sink&& sink) {
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    Changes ref, cur;
    ref.Reset(columns);
    for (int32_t r = 0; r < rows; ++r) {
        if (encodedByteAlign || (rowsWithoutEol && reader.bitPos != 0)) reader.AlignToByte();
        if (!rowsWithoutEol) {
            // Skip to the end of the EOL: its last bit is the first 1.
            int bit;
            while ((bit = reader.ReadBit()) == 0) {
            }
            if (bit < 0) break;
        }
        bool twoD = false;
        if (K > 0) {
            const int tag = reader.ReadBit();
            if (tag < 0) break;
            twoD = tag == 0;
        }
        std::fill(row.begin(), row.end(), uint8_t{0});
        if (twoD)
            Decode2DRow(reader, ref, columns, row.data(), cur);
        else
            Decode1DRow(reader, columns, row.data(), cur);
        std::swap(ref, cur);
        sink(r, row.data());
        if (rowsWithoutEol && reader.bytePos >= reader.length) break;
    }
}

// Rows copied into a plane of one byte per pixel made white beforehand.
struct PlaneSink {
    std::string& plane;
    size_t columns;
    void operator()(int32_t r, const uint8_t* row) const {
        std::memcpy(plane.data() + static_cast<size_t>(r) * columns, row, columns);
    }
};

// Rows packed eight pixels a byte onto the end of `out`, after the white
// rows the data skipped, so memory grows only as rows are decoded.
struct PackSink {
    std::string& out;
    size_t start;
    size_t columns;
    size_t rowBytes;
    void operator()(int32_t r, const uint8_t* row) const {
        out.resize(start + (static_cast<size_t>(r) + 1) * rowBytes, '\0');
        char* dst = out.data() + start + static_cast<size_t>(r) * rowBytes;
        for (size_t x = 0; x < columns; ++x)
            if (row[x]) dst[x / 8] = static_cast<char>(dst[x / 8] | (0x80 >> (x % 8)));
    }
};

}  // namespace

std::string G4Decode(const std::string& data, int32_t columns, int32_t rows) {
    if (BadPlane(columns, rows)) return {};
    std::string out(static_cast<size_t>(columns) * static_cast<size_t>(rows), '\0');
    BitReader reader = ReaderOver(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    G4Rows(reader, columns, rows, PlaneSink{out, static_cast<size_t>(columns)});
    return out;
}

std::string G3Decode(const std::string& data, int32_t columns, int32_t rows, int32_t K, bool blackIs1,
                     bool encodedByteAlign, bool rowsWithoutEol) {
    if (K < 0) return G4Decode(data, columns, rows);
    if (BadPlane(columns, rows)) return {};
    std::string out(static_cast<size_t>(columns) * static_cast<size_t>(rows), '\0');
    BitReader reader = ReaderOver(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    G3Rows(reader, columns, rows, K, encodedByteAlign, rowsWithoutEol,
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
    BitReader reader = ReaderOver(data, length);
    const PackSink sink{packed, start, static_cast<size_t>(columns), rowBytes};
    if (K < 0)
        G4Rows(reader, columns, rows, sink);
    else
        G3Rows(reader, columns, rows, K, encodedByteAlign, rowsWithoutEol, sink);
    packed.resize(start + rowBytes * static_cast<size_t>(rows), '\0');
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
