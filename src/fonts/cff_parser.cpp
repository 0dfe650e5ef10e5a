/*
 * Turns the bytes of a CFF program into a CFFReadFont. ParseFontImpl strips an OpenType wrapper,
 * walks the chained INDEX tables, decodes the top DICT and follows its offsets to the charstrings,
 * Private DICT, charset and encoding; a CID-keyed program finishes in ParseCIDPart instead. The
 * order matters: the charstring count sizes every per-glyph table, and glyph names must exist
 * before the encoding is resolved. DICT offsets count from 0 while the byte readers count from 1,
 * hence the many additions of 1. Damage is reported by return values, and ok is set last.
 */
#include "fonts/cff_parser.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "fonts/cff_standard_data.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// These numbers match CFFDictPair::op as ParseDict builds it: a one-byte operator is its own
// value, and the two-byte escape 12 7 becomes 1200 + 7 = 1207.
constexpr int32_t kOpCharset = 15;
constexpr int32_t kOpEncoding = 16;
constexpr int32_t kOpCharStrings = 17;
constexpr int32_t kOpPrivate = 18;
constexpr int32_t kOpSubrs = 19;
constexpr int32_t kOpDefaultWidthX = 20;
constexpr int32_t kOpNominalWidthX = 21;
constexpr int32_t kOpCharstringType = 1206;
constexpr int32_t kOpFontMatrix = 1207;
constexpr int32_t kOpROS = 1230;
constexpr int32_t kOpFDArray = 1236;
constexpr int32_t kOpFDSelect = 1237;

// The readers below take 1-based positions, so that 0 can mean failure.

uint8_t ByteAt(std::string_view data, int64_t pos) {
    return pos >= 1 && static_cast<uint64_t>(pos) <= data.size() ? static_cast<uint8_t>(data[pos - 1]) : 0;
}

// Big-endian. A byte past the end reads as 0, so a value cut in half still returns a number;
// callers that must notice a short table compare positions with the length themselves.
uint32_t RdU16(std::string_view data, int64_t pos) {
    if (pos < 0) return 0;
    return (static_cast<uint32_t>(ByteAt(data, pos)) << 8) | ByteAt(data, pos + 1);
}

// Big-endian, with a size outside 1 to 3 read as four bytes. Bytes 01 02 with size 2 give 1 * 256
// + 2 = 258.
uint32_t RdOff(std::string_view data, int64_t pos, int size) {
    if (size < 1 || size > 3) size = 4;
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | ByteAt(data, pos + i);
    return v;
}

// start is 1-based. A count running past the end is shortened by substr, so callers that need the
// full length check it first, as ReadIndex does.
std::string Copy1(std::string_view data, int64_t start, int64_t count) {
    if (start < 1) start = 1;
    if (count <= 0 || static_cast<uint64_t>(start) > data.size()) return {};
    return std::string(data.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

// Reads the INDEX at 1-based p and returns the 1-based position just after it, which is where a
// following INDEX starts. A return of 0 means damage and leaves out empty. An INDEX with no
// elements is just its two count bytes, so it succeeds with p + 2 and an empty out.
int64_t ReadIndex(std::string_view data, int64_t p, std::vector<std::string>& out) {
    out.clear();
    const auto len = static_cast<int64_t>(data.size());
    if (p < 1 || p >= len) return 0;
    const int64_t count = RdU16(data, p);
    if (count == 0) return p + 2;
    if (p + 2 > len) return 0;
    const int offSize = ByteAt(data, p + 2);
    if (offSize < 1 || offSize > 4) return 0;
    const int64_t offsets = p + 3;
    // There is one offset more than there are elements, the extra one marking the end of the last.
    // With p = 1, two elements and one-byte offsets, the offsets start at 4 and the data at 4 + 3
    // * 1 = 7.
    const int64_t dataStart = offsets + (count + 1) * offSize;  // first byte of the data area
    if (dataStart > len) return 0;
    out.resize(static_cast<size_t>(count));
    int64_t last = 0;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t o1 = RdOff(data, offsets + k * offSize, offSize);
        const int64_t o2 = RdOff(data, offsets + (k + 1) * offSize, offSize);
        // Offsets count from the byte before the data area, so 1 is the smallest valid one, and o2
        // is one past the element's last byte. Equal offsets are allowed and give an empty
        // element. One bad pair rejects the whole INDEX, since the position after it could not be
        // relied on either.
        if (o1 < 1 || o2 < o1 || dataStart - 1 + o2 - 1 > len) {
            out.clear();
            return 0;
        }
        out[static_cast<size_t>(k)] = Copy1(data, dataStart + o1 - 1, o2 - o1);
        last = o2;
    }
    // Continuing the example, offsets 1, 3, 5 put the elements at 7 and 9, and the next table at 7
    // - 1 + 5 = 11.
    return dataStart - 1 + last;
}

// Offsets, sizes and types are integers however the DICT wrote them.
int64_t IntOf(double v) { return RoundHalfEven(v); }

// Decodes a packed decimal whose bytes hold two characters each, high nibble first, until nibble
// F. Bytes 15 A2 5F spell "15.25". p enters just past the 30 that announces the number and leaves
// past the last byte used, even when the text is malformed and the result is 0, so ParseDict can
// carry on.
double RealOperand(std::string_view dict, size_t& p) {
    static const char* const kNibble[16] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                            "8", "9", ".", "E", "E-", "",  "-", ""};
    std::string text;
    bool done = false;
    while (!done && p < dict.size()) {
        const uint8_t b = static_cast<uint8_t>(dict[p++]);
        for (int nibble : {b >> 4, b & 0xF}) {
            if (nibble == 0xF) {
                done = true;
                break;
            }
            text += kNibble[nibble];
        }
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return text.empty() || r.ec != std::errc() || r.ptr != end ? 0 : value;
}

// SIDs below the size of the standard table name its strings; higher ones index the font's own
// String INDEX after subtracting that size. The view may point into strings, so it must be copied
// before that vector goes away. Out of range gives an empty view.
std::string_view SidName(int64_t sid, const std::vector<std::string>& strings) {
    if (sid >= 0 && sid < static_cast<int64_t>(kCffStandardStrings.size()))
        return kCffStandardStrings[static_cast<size_t>(sid)];
    const int64_t k = sid - static_cast<int64_t>(kCffStandardStrings.size());
    return k >= 0 && k < static_cast<int64_t>(strings.size())
               ? std::string_view(strings[static_cast<size_t>(k)])
               : std::string_view();
}

// The zeros and the empty list are also the result when the Private DICT is absent or lies outside
// the data.
struct PrivateValues {
    double defaultWidthX = 0;
    double nominalWidthX = 0;
    std::vector<std::string> localSubrs;
};

// The Private DICT that (size, offset) names, when it lies inside the data;
// a damaged Subrs INDEX only leaves the subroutines missing.
void ReadPrivate(std::string_view data, const std::vector<double>& sizeOffset, PrivateValues& out) {
    if (sizeOffset.size() < 2) return;
    const int64_t size = IntOf(sizeOffset[0]);
    const int64_t offset = IntOf(sizeOffset[1]);
    if (offset <= 0 || size < 0 || offset > static_cast<int64_t>(data.size()) ||
        size > static_cast<int64_t>(data.size()) - offset)
        return;
    std::vector<CFFDictPair> priv;
    ParseDict(data.substr(static_cast<size_t>(offset), static_cast<size_t>(size)), priv);
    out.defaultWidthX = Dict1(priv, kOpDefaultWidthX, 0);
    out.nominalWidthX = Dict1(priv, kOpNominalWidthX, 0);
    const int64_t subrs = IntOf(Dict1(priv, kOpSubrs, 0));
    // The Subrs offset counts from the start of the Private DICT, not of the program. A DICT at
    // 100 with Subrs 40 puts the INDEX at offset 140, which is 1-based position 141.
    const std::optional<int64_t> subrsAt = TryAdd(offset + 1, subrs);
    if (subrs > 0 && subrsAt) ReadIndex(data, *subrsAt, out.localSubrs);
}

// First element of a FontMatrix with at least four entries; 0 when none.
double MatrixA(const std::vector<CFFDictPair>& dict) {
    const std::vector<double> m = DictGet(dict, kOpFontMatrix, {});
    return m.size() >= 4 ? m[0] : 0;
}

bool ParseCIDPart(std::string_view data, const std::vector<CFFDictPair>& top, double topA,
                  std::vector<int32_t> charset, CFFReadFont& font) {
    // Needs font.charStrings filled and a charset with one value per glyph; ParseFontImpl has
    // already refused a font without charstrings, so max_element has something to look at. A false
    // return leaves the font partly filled with ok still false.
    const int64_t n = static_cast<int64_t>(font.charStrings.size());
    font.isCID = true;
    font.gidToCid = std::move(charset);
    const int32_t maxCid = *std::max_element(font.gidToCid.begin(), font.gidToCid.end());
    font.cidToGid.assign(static_cast<size_t>(maxCid) + 1, -1);
    // Going down from the last glyph lets the lowest one write last and win. With gidToCid 0, 5,
    // 5, CID 5 ends up at glyph 1.
    for (int64_t g = n - 1; g >= 0; --g)
        font.cidToGid[static_cast<size_t>(font.gidToCid[static_cast<size_t>(g)])] = static_cast<int32_t>(g);

    const int64_t fdArrayOffset = IntOf(Dict1(top, kOpFDArray, 0));
    std::vector<std::string> fdDicts;
    if (fdArrayOffset <= 0 || ReadIndex(data, CheckedAdd(fdArrayOffset, 1), fdDicts) == 0 || fdDicts.empty())
        return false;
    font.fdArray.resize(fdDicts.size());
    for (size_t i = 0; i < fdDicts.size(); ++i) {
        std::vector<CFFDictPair> fd;
        ParseDict(fdDicts[i], fd);
        PrivateValues values;
        ReadPrivate(data, DictGet(fd, kOpPrivate, {}), values);
        CFFFDEntry& entry = font.fdArray[i];
        entry.localSubrs = std::move(values.localSubrs);
        entry.defaultWidthX = values.defaultWidthX;
        entry.nominalWidthX = values.nominalWidthX;
        // The font DICT's matrix is multiplied with the top one where both are present, and
        // whichever is present is used alone. A font DICT value of 0.001 under a top value of 1
        // gives 0.001 * 1 * 1000 = 1. With neither, the default 0.001 also gives 1.
        const double a = MatrixA(fd);
        if (a > 0)
            entry.fontScale = topA > 0 ? a * topA * 1000 : a * 1000;
        else
            entry.fontScale = topA > 0 ? topA * 1000 : 0.001 * 1000;
    }
    const int64_t fdSelectOffset = IntOf(Dict1(top, kOpFDSelect, 0));
    // Without an FDSelect nothing says which font DICT a glyph uses, so that is accepted only when
    // there is a single one; fdSelect then stays empty.
    if (fdSelectOffset <= 0) {
        if (font.fdArray.size() != 1) return false;
    } else if (!ReadFDSelect(data, fdSelectOffset, n, font.fdArray.size(), font.fdSelect)) {
        return false;
    }
    // The font-wide values mirror font DICT 0, replacing whatever ParseFontImpl took from the top
    // DICT. Per-glyph work should go through fdSelect and fdArray.
    font.defaultWidthX = font.fdArray[0].defaultWidthX;
    font.nominalWidthX = font.fdArray[0].nominalWidthX;
    font.fontScale = font.fdArray[0].fontScale;
    font.ok = true;
    return true;
}

// The bare CFF inside an OpenType wrapper; the program itself otherwise.
bool UnwrapOpenType(std::string_view program, std::string_view& cff) {
    cff = program;
    if (program.substr(0, 4) != "OTTO") return true;
    const int64_t numTables = RdU16(program, 5);
    if (numTables == 0) return false;
    const auto len = static_cast<int64_t>(program.size());
    for (int64_t i = 0; i < numTables; ++i) {
        // Table records of 16 bytes follow a 12-byte header: tag, checksum, offset, length. The
        // offset is 8 bytes into the record, hence 1-based rec + 9, and the length is at rec + 13.
        const int64_t rec = 12 + 16 * i;  // 0-based
        if (rec + 16 > len) return false;
        if (program.substr(static_cast<size_t>(rec), 4) != "CFF ") continue;
        const int64_t offset = RdOff(program, rec + 9, 4);
        const int64_t length = RdOff(program, rec + 13, 4);
        // Both values are at most 32 bits wide, so their 64-bit sum cannot overflow.
        if (offset + length > len) return false;
        cff = program.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
        return true;
    }
    return false;
}

// An offset too large to step past is damage like any other.
bool ParseFontImpl(std::string_view program, CFFReadFont& font, bool cid) try {
    // Starts from defaults so that nothing of an earlier parse survives in a reused object.
    font = CFFReadFont{};
    std::string_view data;
    if (program.size() < 8 || !UnwrapOpenType(program, data)) return false;
    if (data.size() < 8 || ByteAt(data, 1) != 1) return false;
    const int64_t hdrSize = ByteAt(data, 3);

    std::vector<std::string> names, tops, strings;
    // The Name, Top DICT, String and Global Subr tables have no offsets of their own: each is
    // found only where the one before it ends. A 0 from any of them therefore stops the chain.
    int64_t p = ReadIndex(data, hdrSize + 1, names);
    if (p != 0) p = ReadIndex(data, p, tops);
    if (p != 0) p = ReadIndex(data, p, strings);
    if (p != 0) p = ReadIndex(data, p, font.globalSubrs);
    if (p == 0 || tops.empty()) return false;

    std::vector<CFFDictPair> top;
    ParseDict(tops.front(), top);
    // The ROS operator marks a CID-keyed program. Comparing it with cid makes each public entry
    // point refuse the other's kind.
    const bool hasROS = !DictGet(top, kOpROS, {}).empty();
    if (hasROS != cid) return false;
    if (cid && IntOf(Dict1(top, kOpCharstringType, 2)) != 2) return false;
    const int64_t charStringsOffset = IntOf(Dict1(top, kOpCharStrings, 0));
    const int64_t charsetOffset = IntOf(Dict1(top, kOpCharset, 0));
    const int64_t encodingOffset = IntOf(Dict1(top, kOpEncoding, 0));
    // A missing, short, zero or negative matrix is reduced to 0 here, which the code below and
    // ParseCIDPart take as "none", so the defaults in the font stay.
    const double topA = MatrixA(top) > 0 ? MatrixA(top) : 0;
    if (topA > 0) font.fontScale = topA * 1000;
    if (const std::vector<double> m = DictGet(top, kOpFontMatrix, {}); m.size() >= 6 && topA > 0)
        std::copy(m.begin(), m.begin() + 6, font.fontMatrix.begin());

    if (charStringsOffset <= 0 || ReadIndex(data, CheckedAdd(charStringsOffset, 1), font.charStrings) == 0 ||
        font.charStrings.empty())
        return false;
    const auto n = static_cast<int64_t>(font.charStrings.size());

    PrivateValues values;
    ReadPrivate(data, DictGet(top, kOpPrivate, {}), values);
    font.defaultWidthX = values.defaultWidthX;
    font.nominalWidthX = values.nominalWidthX;
    font.localSubrs = std::move(values.localSubrs);

    // Offsets 0 to 2 are numbers of predefined charsets rather than positions, so they are exempt
    // from the bounds check.
    if (charsetOffset < 0 || (charsetOffset >= 3 && charsetOffset >= static_cast<int64_t>(data.size())))
        return false;
    std::vector<int32_t> charset;
    const bool charsetRead = CFFReadCharset(data, charsetOffset, n, charset);
    // A CID-keyed program needs the complete charset. A name-keyed one goes on with what was read,
    // its remaining glyphs keeping SID 0.
    if (cid) return charsetRead && ParseCIDPart(data, top, topA, std::move(charset), font);

    // The names are copied because strings ends with this function, and they come before
    // CFFReadEncoding because it looks glyphs up by name.
    font.glyphNames.reserve(static_cast<size_t>(n));
    for (int32_t sid : charset) font.glyphNames.emplace_back(SidName(sid, strings));
    if (!CFFReadEncoding(data, encodingOffset, n, strings, font)) return false;
    font.ok = true;
    return true;
} catch (const std::range_error&) {
    // An exception can arrive halfway through, so the partly filled font is cleared. The plain
    // false returns above do not do this; callers should go by ok or the return value.
    font = CFFReadFont{};
    return false;
}

// Lowest glyph id named by the SID; -1 when no glyph has that name.
int32_t GlyphOfSid(const CFFReadFont& font, int64_t sid, const std::vector<std::string>& strings) {
    const std::string_view name = SidName(sid, strings);
    return name.empty() ? -1 : CFFGIDForName(font, name);
}

}  // namespace

// Operands precede their operator, so numbers pile up on the stack until an operator takes them
// all. An entry cut short by the end of the data stops the parse, keeping the entries already
// completed; operands with no operator after them are dropped.
void ParseDict(std::string_view dict, std::vector<CFFDictPair>& out) {
    out.clear();
    std::vector<double> stack;
    for (size_t p = 0; p < dict.size();) {
        const uint8_t b0 = static_cast<uint8_t>(dict[p]);
        const size_t left = dict.size() - p;
        if (b0 <= 21) {
            int32_t op = b0;
            if (b0 == 12) {
                if (left < 2) return;
                op = 1200 + static_cast<uint8_t>(dict[p + 1]);
                ++p;
            }
            ++p;
            out.push_back({op, std::move(stack)});
            // A moved-from vector has an unspecified content, so it is emptied before the next
            // entry.
            stack.clear();
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107: byte 139 is 0.
            stack.push_back(b0 - 139);
            ++p;
        } else if (b0 >= 247 && b0 <= 254) {
            if (left < 2) return;
            const int b1 = static_cast<uint8_t>(dict[p + 1]);
            // Two bytes continue where one leaves off: 247 0 is 108 and 250 255 is 3 * 256 + 255 +
            // 108 = 1131, while 251 0 is -108 and 254 255 is -1131.
            stack.push_back(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
            p += 2;
        } else if (b0 == 28) {
            if (left < 3) return;
            // p is 0-based and the reader 1-based, so the byte after b0 is at p + 2. The cast
            // restores the sign: FF FE is -2.
            stack.push_back(static_cast<int16_t>(RdU16(dict, static_cast<int64_t>(p) + 2)));
            p += 3;
        } else if (b0 == 29) {
            if (left < 5) return;
            stack.push_back(static_cast<int32_t>(RdOff(dict, static_cast<int64_t>(p) + 2, 4)));
            p += 5;
        } else if (b0 == 30) {
            ++p;
            stack.push_back(RealOperand(dict, p));
        } else {
            ++p;  // reserved
        }
    }
}

// The first entry with the operator wins. One that is present without operands returns an empty
// list, not def, unlike Dict1, which falls back to def in that case.
std::vector<double> DictGet(const std::vector<CFFDictPair>& dict, int32_t op,
                            const std::vector<double>& def) {
    for (const CFFDictPair& pair : dict)
        if (pair.op == op) return pair.operands;
    return def;
}

double Dict1(const std::vector<CFFDictPair>& dict, int32_t op, double def) {
    for (const CFFDictPair& pair : dict)
        if (pair.op == op) return pair.operands.empty() ? def : pair.operands.front();
    return def;
}

bool CFFReadCharset(std::string_view data, int64_t offset, int64_t glyphs, std::vector<int32_t>& values) {
    // Glyph 0 is not stored in the table and keeps the 0 set here, which is why the reading below
    // starts at glyph 1.
    values.assign(glyphs > 0 ? static_cast<size_t>(glyphs) : 0, 0);
    if (offset == 0) {
        for (size_t g = 0; g < values.size(); ++g) values[g] = static_cast<int32_t>(g);
        return true;
    }
    const auto len = static_cast<int64_t>(data.size());
    if (glyphs <= 0 || offset < 3 || offset >= len) return false;
    if (glyphs == 1) return true;
    int64_t p = offset + 1;  // 1-based position of the format byte
    const uint8_t format = ByteAt(data, p++);
    if (format == 0) {
        int64_t g = 1;
        for (; g < glyphs && p + 1 <= len; ++g, p += 2)
            values[static_cast<size_t>(g)] = static_cast<int32_t>(RdU16(data, p));
        return g == glyphs;
    }
    if (format != 1 && format != 2) return false;
    const int leftBytes = format == 1 ? 1 : 2;
    int64_t g = 1;
    // A range counts once its first value is there; a cut count reads 0.
    while (g < glyphs && p + 1 <= len) {
        const int64_t first = RdU16(data, p);
        // left counts the values after the first: first 10 with left 2 gives 10, 11, 12 to three
        // glyphs in a row. A range reaching past the last glyph is cut there.
        const int64_t left = leftBytes == 1 ? ByteAt(data, p + 2) : RdU16(data, p + 2);
        p += 2 + leftBytes;
        for (int64_t k = 0; k <= left && g < glyphs; ++k, ++g)
            values[static_cast<size_t>(g)] = static_cast<int32_t>(first + k);
    }
    return g == glyphs;
}

bool ReadFDSelect(std::string_view data, int64_t offset, int64_t glyphs, size_t fdCount,
                  std::vector<uint8_t>& out) {
    const auto len = static_cast<int64_t>(data.size());
    if (glyphs <= 0 || offset < 0 || offset >= len) return false;
    out.assign(static_cast<size_t>(glyphs), 0);
    int64_t p = offset + 1;  // 1-based
    const uint8_t format = ByteAt(data, p++);
    if (format == 0) {
        // The last byte needed is at p + glyphs - 1, so this one check covers the whole loop.
        if (p - 1 + glyphs > len) return false;
        for (int64_t g = 0; g < glyphs; ++g) {
            out[static_cast<size_t>(g)] = ByteAt(data, p + g);
            if (out[static_cast<size_t>(g)] >= fdCount) return false;
        }
        return true;
    }
    if (format != 3) return false;
    const int64_t ranges = RdU16(data, p);
    p += 2;
    // The records and the sentinel must all be there.
    if (ranges < 1 || p - 1 + 3 * ranges + 2 > len) return false;
    int64_t firstOfAll = -1, previous = -1, sentinel = 0;
    for (int64_t r = 0; r < ranges; ++r, p += 3) {
        const int64_t first = RdU16(data, p);
        const uint8_t fd = ByteAt(data, p + 2);
        const int64_t end = RdU16(data, p + 3);
        // A range has no length of its own: it ends where the next record begins, or at the
        // sentinel after the last record. Starts must rise strictly, and previous begins at -1 so
        // that the first may be 0.
        if (fd >= fdCount || first <= previous || end < first) return false;
        if (r == 0) firstOfAll = first;
        // With records (0, DICT 0) and (5, DICT 1) and sentinel 8, glyphs 0 to 4 get 0 and 5 to 7
        // get 1. A sentinel beyond the glyph count is tolerated.
        for (int64_t g = first; g < end && g < glyphs; ++g) out[static_cast<size_t>(g)] = fd;
        previous = first;
        sentinel = end;
    }
    // Neighbouring ranges share their boundary, so starting at 0 and ending at or past the glyph
    // count proves that every glyph was assigned.
    return firstOfAll == 0 && sentinel >= glyphs;
}

bool CFFReadEncoding(std::string_view data, int64_t offset, int64_t glyphs,
                     const std::vector<std::string>& strings, CFFReadFont& font) {
    if (offset == 0 || offset == 1) {
        // The table holds a SID per code, and a 0 there leaves the code's entry as it was.
        for (size_t code = 0; code < 256; ++code)
            if (kCffStandardEncoding[code] != 0)
                font.encoding[code] = GlyphOfSid(font, kCffStandardEncoding[code], strings);
        return true;
    }
    const auto len = static_cast<int64_t>(data.size());
    if (offset < 0 || offset >= len) return false;
    int64_t p = offset + 1;  // 1-based
    const uint8_t formatByte = ByteAt(data, p++);
    if (p > len) return false;
    const int64_t count = ByteAt(data, p++);
    // The low seven bits are the format and the top bit announces a supplement: 0x81 is format 1
    // with one.
    const int format = formatByte & 0x7F;
    if (format == 0) {
        // The k-th code belongs to glyph k, glyph 0 having none. Codes for glyphs that do not
        // exist are skipped but still stepped over, so p ends at the supplement.
        for (int64_t k = 1; k <= count && p <= len; ++k, ++p)
            if (k < glyphs) font.encoding[ByteAt(data, p)] = static_cast<int32_t>(k);
    } else if (format == 1) {
        int64_t gid = 1;
        for (int64_t r = 0; r < count && p + 1 <= len; ++r, p += 2) {
            const int64_t first = ByteAt(data, p);
            const int64_t left = ByteAt(data, p + 1);
            // gid runs on across ranges: first 65 with left 2 gives codes 65 to 67 to glyphs 1 to
            // 3, and the next range starts at glyph 4. It also advances for codes above 255, which
            // are not stored, to keep later ranges aligned.
            for (int64_t code = first; code <= first + left; ++code, ++gid)
                if (code <= 255 && gid < glyphs)
                    font.encoding[static_cast<size_t>(code)] = static_cast<int32_t>(gid);
        }
    }
    // Each supplement is a code and a SID, giving a glyph a further code. It is applied last and
    // so overrides the main table, unless no glyph has the name. An unknown format has no known
    // end, so its supplement cannot be located.
    if ((formatByte & 0x80) && format <= 1) {
        const int64_t sups = ByteAt(data, p++);
        for (int64_t s = 0; s < sups && p + 2 <= len; ++s, p += 3) {
            const int32_t gid = GlyphOfSid(font, RdU16(data, p + 1), strings);
            if (gid >= 0) font.encoding[ByteAt(data, p)] = gid;
        }
    }
    return true;
}

bool CFFParseFont(std::string_view program, CFFReadFont& font) { return ParseFontImpl(program, font, false); }

bool CFFParseCIDFont(std::string_view program, CFFReadFont& font) {
    return ParseFontImpl(program, font, true);
}

int32_t CFFGIDForName(const CFFReadFont& font, std::string_view name) {
    // Glyphs whose SID had no string are stored with an empty name, so without this check an empty
    // name could match one of them. The search is linear on each call.
    if (name.empty()) return -1;
    const auto it = std::find(font.glyphNames.begin(), font.glyphNames.end(), name);
    return it == font.glyphNames.end() ? -1 : static_cast<int32_t>(it - font.glyphNames.begin());
}

int32_t CFFGIDForCID(const CFFReadFont& font, int32_t cid) {
    // The size check covers CIDs above the highest in the charset; gaps below it hold -1 in the
    // table itself.
    if (cid < 0 || !font.isCID || static_cast<size_t>(cid) >= font.cidToGid.size()) return -1;
    return font.cidToGid[static_cast<size_t>(cid)];
}

}  // namespace zorva
