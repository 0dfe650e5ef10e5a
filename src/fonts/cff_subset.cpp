/*
 * Locates the tables of a CFF program and writes a smaller one for a list of glyphs. The front of
 * the program is copied unchanged, so a position found in the source's leading DICTs is also valid
 * in the output. ReadOpening leads to the Top DICT, whose operands lead to the CharStrings,
 * FDArray and Private data. New charstrings are appended first, then the Private blocks, and last
 * any FDArray that had to be rebuilt, because each step needs the positions set by the one before.
 * Offsets are then overwritten in their old operand width, and a position that does not fit that
 * width ends the attempt with an empty string.
 */
#include "fonts/cff_subset.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "fonts/cff_parser.h"
#include "fonts/type2_charstring.h"

namespace zorva {

namespace cffsubset {

namespace {

// Big-endian read without a bounds check, so callers test the length first. At most four bytes fit
// the result: 01 2C gives 300.
uint32_t ReadBE(std::string_view data, size_t pos, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(data[pos + i]);
    return v;
}

// Counts down from the highest byte; testing i before the decrement lets the unsigned counter stop
// at 0 without wrapping.
void WriteBE(std::string& out, uint32_t v, size_t bytes) {
    for (size_t i = bytes; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One DICT token: an operator or an operand with its width code.
struct Token {
    // Both flags stay false for a reserved byte, which callers then pass over.
    bool isOperator = false;
    bool isOperand = false;
    int op = 0;
    int32_t value = 0;
    // Bytes the operand takes, prefix included; 0 for operators and -1 for a real, which cannot be
    // patched.
    int width = 0;
    // Position of the token's first byte, which is where PatchOff later writes.
    size_t pos = 0;
};

// Reads the token at p and moves p past it; false when it runs past end.
bool NextToken(std::string_view data, size_t& p, size_t end, Token& t) {
    // The caller must ensure p < end, since the first byte is read before any length test.
    // Starting from a fresh token keeps the previous one's flags from leaking in.
    t = Token{};
    t.pos = p;
    const uint8_t b0 = static_cast<uint8_t>(data[p]);
    auto need = [&](size_t n) { return end - p >= n; };
    if (b0 <= 21) {
        t.isOperator = true;
        t.op = b0;
        // The escape byte 12 takes a second byte, and adding 1200 keeps these keys clear of the
        // one-byte operators: 12 30 becomes 1230, the key of ROS.
        if (b0 == 12) {
            if (!need(2)) return false;
            t.op = 1200 + static_cast<uint8_t>(data[p + 1]);
            p += 2;
        } else {
            p += 1;
        }
        return true;
    }
    t.isOperand = true;
    if (b0 >= 32 && b0 <= 246) {
        // Byte 32 gives -107, 139 gives 0 and 246 gives 107.
        t.value = b0 - 139;
        t.width = 1;
        p += 1;
    } else if (b0 >= 247 && b0 <= 254) {
        if (!need(2)) return false;
        const int b1 = static_cast<uint8_t>(data[p + 1]);
        // The prefix carries the sign and the high part: 247 0 is 108, 250 255 is 3 * 256 + 255 +
        // 108 = 1131, 251 0 is -108 and 254 255 is -1131.
        t.value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
        t.width = 2;
        p += 2;
    } else if (b0 == 28) {
        if (!need(3)) return false;
        // The cast to 16 bits restores the sign, so FF FF reads as -1 and not 65535.
        t.value = static_cast<int16_t>(ReadBE(data, p + 1, 2));
        t.width = 3;
        p += 3;
    } else if (b0 == 29) {
        if (!need(5)) return false;
        t.value = static_cast<int32_t>(ReadBE(data, p + 1, 4));
        t.width = 5;
        p += 5;
    } else if (b0 == 30) {
        // A real: nibbles up to the terminating 0xF; read as 0 here.
        for (++p;; ++p) {
            // The loop has already stepped over the prefix byte 30. Reaching the end before a
            // nibble of 0xF means the number is cut short.
            if (p >= end) return false;
            const uint8_t b = static_cast<uint8_t>(data[p]);
            if ((b >> 4) == 0xF || (b & 0xF) == 0xF) break;
        }
        // Steps past the byte with the closing nibble, which may be its high or its low half.
        ++p;
        t.width = -1;
    } else {
        t.isOperand = false;  // reserved byte, skipped
        p += 1;
    }
    return true;
}

}  // namespace

// Appends the parts behind the given ids without removing duplicates. Both users cope with that:
// KeepFlags sets a flag twice, and the rebuilding subsetter sorts and removes repeats.
std::vector<uint16_t> WithAccentParts(std::string_view cff, const std::vector<uint16_t>& glyphs) {
    CFFReadFont font;
    if (!CFFParseFont(cff, font)) return glyphs;
    std::vector<uint16_t> out = glyphs;
    // Parts are drawn on their own, never composed further, so one pass
    // over the listed glyphs finds them all.
    for (uint16_t g : glyphs) {
        int32_t base = -1, accent = -1;
        if (!CFFAccentParts(font, g, base, accent)) continue;
        out.push_back(static_cast<uint16_t>(base));
        out.push_back(static_cast<uint16_t>(accent));
    }
    return out;
}

// An INDEX is a two-byte count, an offset size, count + 1 offsets and then the object bytes.
// Offsets count from the byte before the object data, so the first object normally has offset 1.
// On success each returned range lies inside data, which lets callers cut substrings without
// checking again.
bool ReadIndex(std::string_view data, size_t pos, std::vector<Range>& objects, size_t& after) {
    objects.clear();
    const size_t size = data.size();
    if (pos > size || size - pos < 2) return false;
    const uint32_t count = ReadBE(data, pos, 2);
    if (count == 0) {
        // An empty INDEX is just its count, with no offset size or offsets behind it.
        after = pos + 2;
        return true;
    }
    if (size - pos < 3) return false;
    const size_t offSize = static_cast<uint8_t>(data[pos + 2]);
    if (offSize < 1 || offSize > 4) return false;
    // Where the object bytes begin. With pos 10, two objects and one-byte offsets, e = 10 + 3 + 3
    // = 16; offsets 1, 4, 6 then give the ranges [16, 19) and [19, 21), and after becomes 21.
    const uint64_t e = pos + 3 + static_cast<uint64_t>(offSize) * (count + 1);
    if (e > size) return false;
    objects.reserve(count);
    uint64_t prev = ReadBE(data, pos + 3, offSize);
    if (prev < 1) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t next = ReadBE(data, pos + 3 + offSize * (i + 1ull), offSize);
        // Offsets may repeat, which gives an empty object, but may not fall. The sum is done in 64
        // bits so that a large four-byte offset cannot wrap past the size test.
        if (next < prev || e - 1 + next > size) return false;
        objects.push_back({static_cast<size_t>(e - 1 + prev), static_cast<size_t>(e - 1 + next)});
        prev = next;
    }
    after = static_cast<size_t>(e - 1 + prev);
    return true;
}

// Collects operands until an operator claims them. Operands left at the end without an operator
// are dropped, and the scan still succeeds.
bool ScanDict(std::string_view data, size_t start, size_t end, Dict& out) {
    out.clear();
    if (start > end || end > data.size()) return false;
    std::vector<int32_t> operands;
    for (size_t p = start; p < end;) {
        Token t;
        if (!NextToken(data, p, end, t)) return false;
        if (t.isOperator) {
            out[t.op].operands = std::move(operands);
            // A moved-from vector has no promised content, so it is cleared before it gathers the
            // next operator's operands.
            operands.clear();
        } else if (t.isOperand) {
            operands.push_back(t.value);
        }
    }
    return true;
}

// Records byte ranges instead of values, so an entry can be copied exactly as encoded, reals
// included, although NextToken reads a real as 0.
bool DictEntries(std::string_view data, size_t start, size_t end, std::vector<DictEntry>& out) {
    out.clear();
    if (start > end || end > data.size()) return false;
    size_t operands = start;
    for (size_t p = start; p < end;) {
        Token t;
        if (!NextToken(data, p, end, t)) return false;
        if (t.isOperator) {
            // p already stands behind the operator, so the range covers operands and operator
            // together, and the next entry starts there.
            out.push_back({t.op, operands, p});
            operands = p;
        }
    }
    return true;
}

// The conditional applies to the whole || expression. A result of 0 may also be a stored 0, so use
// Has where absence matters. For Private, the first operand is the size and not the offset.
int32_t GetOp(const Dict& dict, int op) {
    const auto it = dict.find(op);
    return it == dict.end() || it->second.operands.empty() ? 0 : it->second.operands.front();
}

bool FindOffsetOp(std::string_view data, size_t start, size_t end, int op, size_t& pos, int& width) {
    if (start > end || end > data.size()) return false;
    bool found = false;
    // The latest operand seen since the previous operator. For Private, which has a size and then
    // an offset, this ends up being the offset.
    Token last;
    // The last occurrence answers, as the value a DICT reader keeps.
    for (size_t p = start; p < end;) {
        Token t;
        if (!NextToken(data, p, end, t)) return false;
        if (t.isOperand) {
            last = t;
        } else if (t.isOperator) {
            if (t.op == op) {
                found = last.isOperand;
                pos = last.pos;
                width = last.width;
            }
            // Forgetting the operand after each operator keeps an operator without operands from
            // claiming the one that belonged to its predecessor.
            last = Token{};
        }
    }
    return found;
}

// Writes the layout ReadIndex reads. An empty list gives two zero bytes, while an empty string
// means failure, so callers can tell the two apart. Objects of 3 and 2 bytes give 00 02 01 01 04
// 06 and then the five bytes.
std::string WriteIndex(const std::vector<std::string_view>& objects) {
    if (objects.empty()) return std::string(2, '\0');
    if (objects.size() > 0xFFFF) return {};
    uint64_t total = 0;
    for (std::string_view o : objects) total += o.size();
    const uint64_t last = total + 1;
    if (last > 0xFFFFFFFFull) return {};
    // The last offset is the largest, so it alone sets the width: 254 object bytes give 255 and
    // one-byte offsets, 255 give 256 and two-byte offsets.
    const size_t offSize = last <= 0xFF ? 1 : last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
    std::string out;
    out.reserve(3 + offSize * (objects.size() + 1) + total);
    WriteBE(out, static_cast<uint32_t>(objects.size()), 2);
    out += static_cast<char>(offSize);
    uint32_t off = 1;
    WriteBE(out, off, offSize);
    for (std::string_view o : objects) {
        off += static_cast<uint32_t>(o.size());
        WriteBE(out, off, offSize);
    }
    for (std::string_view o : objects) out.append(o);
    return out;
}

// Width 2 accepts only the positive half of that form, 108 to 1131, because the values patched
// here are file positions. Widths 0 and -1 accept nothing.
bool FitsWidth(int width, int64_t value) {
    switch (width) {
        case 1:
            return value >= -107 && value <= 107;
        case 2:
            return value >= 108 && value <= 1131;
        case 3:
            return value >= -32768 && value <= 32767;
        case 5:
            return value >= std::numeric_limits<int32_t>::min() &&
                   value <= std::numeric_limits<int32_t>::max();
        default:
            return false;
    }
}

// Expects a value that has passed FitsWidth; this function checks only that the operand lies
// inside the data. The operand keeps its length, so nothing behind it moves.
void PatchOff(std::string& data, size_t pos, int width, int32_t value) {
    if (width < 1 || pos > data.size() || data.size() - pos < static_cast<size_t>(width)) return;
    const auto v = static_cast<uint32_t>(value);
    switch (width) {
        case 1:
            data[pos] = static_cast<char>(value + 139);
            break;
        case 2:
            // In this form the first byte holds part of the value and must be rewritten too: 300 -
            // 108 = 192 gives 247 192, and 1000 - 108 = 892 gives 250 124.
            data[pos] = static_cast<char>((value - 108) / 256 + 247);
            data[pos + 1] = static_cast<char>((value - 108) % 256);
            break;
        case 3:
            // The prefix byte 28 at pos stays, and only the two value bytes change. The five-byte
            // case likewise keeps its 29.
            data[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
            data[pos + 2] = static_cast<char>(v & 0xFF);
            break;
        case 5:
            for (int i = 0; i < 4; ++i) data[pos + 1 + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
            break;
        default:
            break;
    }
}

}  // namespace cffsubset

namespace {

using namespace cffsubset;

// What every subsetter reads first: the Top DICT and the INDEXes before it.
struct Opening {
    // Position in the whole program, so operand positions found through it are absolute.
    Range topDict;
    Dict top;
    // Where the String INDEX starts.
    size_t afterTopIndex = 0;
};

// Walks header, Name INDEX and Top DICT INDEX in file order, since each one's end is the only
// pointer to the next. The first Top DICT is used.
bool ReadOpening(std::string_view cff, Opening& o) {
    // Makes the read of the header length at byte 2 valid.
    if (cff.size() < 8) return false;
    const size_t hdrSize = static_cast<uint8_t>(cff[2]);
    if (hdrSize < 4) return false;
    std::vector<Range> names, tops;
    size_t afterNames = 0;
    if (!ReadIndex(cff, hdrSize, names, afterNames)) return false;
    if (!ReadIndex(cff, afterNames, tops, o.afterTopIndex) || tops.empty()) return false;
    o.topDict = tops.front();
    return ScanDict(cff, o.topDict.start, o.topDict.end, o.top);
}

// Unlike GetOp, tells an operand of 0 from a missing one.
bool Has(const Dict& dict, int op) {
    const auto it = dict.find(op);
    return it != dict.end() && !it->second.operands.empty();
}

// Glyph 0 and every listed id below the glyph count.
std::vector<bool> KeepFlags(const std::vector<uint16_t>& glyphs, size_t n) {
    // Sized to the glyph count, so the flags can be indexed by any valid glyph id. Ids beyond the
    // count are ignored and repeated ids do no harm.
    std::vector<bool> keep(n, false);
    if (n > 0) keep[0] = true;
    for (uint16_t g : glyphs)
        if (g < n) keep[g] = true;
    return keep;
}

// A Private DICT and its local subroutines, moved as one block so the
// Subrs offset inside the DICT stays valid.
struct PrivateBlock {
    size_t start = 0;
    size_t end = 0;
    size_t operandPos = 0;  // the offset operand in its owning DICT
    int operandWidth = 0;
};

// Rejects 0 (no operand) and -1 (a real), neither of which PatchOff can rewrite.
bool IntegerWidth(int width) { return width == 1 || width == 2 || width == 3 || width == 5; }

// Finds the bytes that must move together for one Private DICT and the operand that points at
// them. The owner is a font DICT, or the Top DICT in a name-keyed program.
bool CollectPrivate(std::string_view cff, const Range& owner, const Dict& dict, PrivateBlock& block) {
    const auto it = dict.find(kOpPrivate);
    if (it == dict.end() || it->second.operands.size() < 2) return false;
    const int64_t size = it->second.operands[0];
    const int64_t offset = it->second.operands[1];
    if (!FindOffsetOp(cff, owner.start, owner.end, kOpPrivate, block.operandPos, block.operandWidth) ||
        !IntegerWidth(block.operandWidth))
        return false;
    // Both operands are 32-bit values held in 64 bits, so the sum cannot overflow before it is
    // compared with the size.
    if (offset < 1 || size < 0 || static_cast<uint64_t>(offset + size) > cff.size()) return false;
    Dict priv;
    if (!ScanDict(cff, static_cast<size_t>(offset), static_cast<size_t>(offset + size), priv)) return false;
    block.start = static_cast<size_t>(offset);
    block.end = static_cast<size_t>(offset + size);
    if (Has(priv, kOpSubrs)) {
        // The Subrs offset counts from the start of the Private DICT. With the DICT at 5000, size
        // 40 and Subrs 40, the INDEX is at 5040; if it ends at 5900 the block is [5000, 5900), and
        // after a move to 3000 the unchanged 40 leads to 3040.
        const int64_t subrs = GetOp(priv, kOpSubrs);
        // Subroutines before the DICT's end could not move with it.
        if (subrs < size) return false;
        std::vector<Range> objects;
        size_t after = 0;
        if (!ReadIndex(cff, static_cast<size_t>(offset + subrs), objects, after)) return false;
        // Any gap between the DICT and its subroutines is carried along, as closing it would
        // change the offset.
        block.end = std::max(block.end, after);
    }
    return true;
}

// Fills fds and blocks in step, so that index i means the same font DICT in both. One font DICT
// without a usable Private DICT fails the whole program.
bool CollectFontDicts(std::string_view cff, int64_t fdArrayOffset, std::vector<Range>& fds,
                      std::vector<PrivateBlock>& blocks, size_t& fdArrayEnd) {
    if (fdArrayOffset < 1 || !ReadIndex(cff, static_cast<size_t>(fdArrayOffset), fds, fdArrayEnd) ||
        fds.empty())
        return false;
    blocks.resize(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) {
        Dict fd;
        if (!ScanDict(cff, fds[i].start, fds[i].end, fd) || !CollectPrivate(cff, fds[i], fd, blocks[i]))
            return false;
    }
    return true;
}

// Appends the blocks at the end of out; newStarts gets their positions,
// each of which must fit the width of the operand that will hold it.
bool AppendBlocks(std::string_view cff, const std::vector<PrivateBlock>& blocks, std::string& out,
                  std::vector<int32_t>& newStarts) {
    newStarts.clear();
    for (const PrivateBlock& b : blocks) {
        // Checked before copying, because the block's new start is the current length of out. Font
        // DICTs that share one Private DICT each get a copy of their own.
        if (!FitsWidth(b.operandWidth, static_cast<int64_t>(out.size()))) return false;
        newStarts.push_back(static_cast<int32_t>(out.size()));
        out.append(cff.substr(b.start, b.end - b.start));
    }
    // Callers put the next table at this position and cast it to 32 bits, so it must still fit.
    return FitsWidth(5, static_cast<int64_t>(out.size()));
}

// The FDArray with each font DICT's Private offset set to its moved block.
std::string RebuiltFDArray(std::string_view cff, const std::vector<Range>& fds,
                           const std::vector<PrivateBlock>& blocks, const std::vector<int32_t>& newStarts) {
    std::vector<std::string> dicts;
    for (size_t i = 0; i < fds.size(); ++i) {
        std::string d(cff.substr(fds[i].start, fds[i].end - fds[i].start));
        // Turns the absolute operand position into one inside the copied DICT: a DICT at 9000 with
        // its operand at 9006 is patched at 6.
        PatchOff(d, blocks[i].operandPos - fds[i].start, blocks[i].operandWidth, newStarts[i]);
        dicts.push_back(std::move(d));
    }
    return WriteIndex(std::vector<std::string_view>(dicts.begin(), dicts.end()));
}

// Kept glyphs keep their charstring; every other glyph becomes endchar.
std::string EmptiedCharStrings(std::string_view cff, const std::vector<Range>& cs,
                               const std::vector<bool>& keep) {
    // Static, since the views collected below point into it. The object count stays the same,
    // which is what keeps glyph ids unchanged.
    static constexpr char kEndchar[] = "\x0e";
    std::vector<std::string_view> objects;
    objects.reserve(cs.size());
    for (size_t g = 0; g < cs.size(); ++g)
        objects.push_back(keep[g] ? cff.substr(cs[g].start, cs[g].end - cs[g].start)
                                  : std::string_view(kEndchar, 1));
    return WriteIndex(objects);
}

// std::cmp_not_equal compares signed with unsigned by value, so a negative entry cannot match a
// large glyph id through conversion.
bool IdentityCharset(const std::vector<int32_t>& cids) {
    for (size_t g = 0; g < cids.size(); ++g)
        if (std::cmp_not_equal(cids[g], g)) return false;
    return true;
}

// A Top DICT offset together with the place and width needed to overwrite it.
struct OffsetOperand {
    int64_t value = 0;
    size_t pos = 0;
    int width = 0;
};

// The position is absolute in the source and stays right in the output, because the output begins
// with the same bytes.
bool FindTopOperand(std::string_view cff, const Opening& o, int op, OffsetOperand& out) {
    out.value = GetOp(o.top, op);
    return FindOffsetOp(cff, o.topDict.start, o.topDict.end, op, out.pos, out.width) &&
           IntegerWidth(out.width);
}

}  // namespace

// Keeps the bytes up to the end of the global subroutines and writes new tables behind them. The
// new charset records old glyph ids, so CIDs that already differ from glyph ids do not stop this
// subsetter.
std::string CompactCFFCID(std::string_view cff, const std::vector<uint16_t>& glyphs) {
    Opening o;
    if (!ReadOpening(cff, o)) return {};
    std::vector<Range> strings, gsubrs;
    size_t afterStrings = 0, e = 0;
    if (!ReadIndex(cff, o.afterTopIndex, strings, afterStrings) || !ReadIndex(cff, afterStrings, gsubrs, e))
        return {};
    if (!Has(o.top, kOpROS)) return {};
    OffsetOperand charset, fdSelect, charStrings, fdArray;
    if (!FindTopOperand(cff, o, kOpCharset, charset) || !FindTopOperand(cff, o, kOpFDSelect, fdSelect) ||
        !FindTopOperand(cff, o, kOpCharStrings, charStrings) || !FindTopOperand(cff, o, kOpFDArray, fdArray))
        return {};
    // Charset values 0 to 2 name predefined charsets and are not offsets.
    if (charset.value < 3 || fdSelect.value < 1 || charStrings.value < 1 || fdArray.value < 1) return {};
    // Everything from e on is written anew, so the four tables being replaced have to start there.
    for (const OffsetOperand* x : {&charset, &fdSelect, &charStrings, &fdArray})
        if (x->value < static_cast<int64_t>(e)) return {};

    std::vector<Range> cs;
    size_t csEnd = 0;
    if (!ReadIndex(cff, static_cast<size_t>(charStrings.value), cs, csEnd) || cs.empty()) return {};
    const int64_t n = static_cast<int64_t>(cs.size());
    std::vector<int32_t> cids;
    if (!CFFReadCharset(cff, charset.value, n, cids)) return {};

    const std::vector<bool> keep = KeepFlags(glyphs, cs.size());
    // Old glyph ids in ascending order; the position in this list is the new glyph id.
    std::vector<size_t> kept;
    for (size_t g = 0; g < cs.size(); ++g)
        if (keep[g]) kept.push_back(g);
    // Keeping every glyph is left to the subsetter that keeps ids, unless
    // CIDs differ from glyph ids and that one cannot apply.
    if (kept.size() == cs.size() && IdentityCharset(cids)) return {};

    std::vector<Range> fds;
    std::vector<PrivateBlock> blocks;
    size_t fdArrayEnd = 0;
    if (!CollectFontDicts(cff, fdArray.value, fds, blocks, fdArrayEnd)) return {};
    std::vector<uint8_t> fdOf;
    if (!ReadFDSelect(cff, fdSelect.value, n, fds.size(), fdOf)) return {};

    std::string out(cff.substr(0, e));
    const int64_t charsetPos = static_cast<int64_t>(out.size());
    // Charset format 0: one CID per glyph, with glyph 0 implied, hence the loop from 1. Keeping
    // glyphs 0, 5 and 9 gives 00 00 05 00 09.
    out += '\0';
    for (size_t i = 1; i < kept.size(); ++i) WriteBE(out, static_cast<uint32_t>(kept[i]), 2);
    const int64_t fdSelectPos = static_cast<int64_t>(out.size());
    // FDSelect format 0: one font DICT number per glyph, this time including glyph 0. Font DICTs
    // keep their numbers, so the old values are copied.
    out += '\0';
    for (size_t g : kept) out += static_cast<char>(fdOf[g]);
    const int64_t charStringsPos = static_cast<int64_t>(out.size());
    std::vector<std::string_view> objects;
    objects.reserve(kept.size());
    for (size_t g : kept) objects.push_back(cff.substr(cs[g].start, cs[g].end - cs[g].start));
    out += WriteIndex(objects);
    std::vector<int32_t> newStarts;
    // The blocks go before the FDArray because its DICTs must hold their final positions.
    if (!AppendBlocks(cff, blocks, out, newStarts)) return {};
    const int64_t fdArrayPos = static_cast<int64_t>(out.size());
    const std::string newFDArray = RebuiltFDArray(cff, fds, blocks, newStarts);
    if (newFDArray.empty()) return {};
    out += newFDArray;

    const std::pair<OffsetOperand*, int64_t> patches[] = {{&charset, charsetPos},
                                                          {&fdSelect, fdSelectPos},
                                                          {&charStrings, charStringsPos},
                                                          {&fdArray, fdArrayPos}};
    for (const auto& [operand, value] : patches) {
        // An operand cannot grow without shifting the Top DICT, so a three-byte operand, for
        // example, limits its table to positions up to 32767.
        if (!FitsWidth(operand->width, value)) return {};
        PatchOff(out, operand->pos, operand->width, static_cast<int32_t>(value));
    }
    return out;
}

// Copies everything before the CharStrings, appends a new CharStrings INDEX at the same position
// and moves the Private blocks behind it. The CharStrings offset therefore needs no patch.
std::string SubsetCFFCID(std::string_view cff, const std::vector<uint16_t>& glyphs) {
    Opening o;
    if (!ReadOpening(cff, o) || !Has(o.top, kOpROS)) return {};
    const int64_t q = GetOp(o.top, kOpCharStrings);
    const int64_t fdArrayOffset = GetOp(o.top, kOpFDArray);
    const int64_t charsetOffset = GetOp(o.top, kOpCharset);
    const int64_t fdSelectOffset = GetOp(o.top, kOpFDSelect);
    if (q < 1 || fdArrayOffset < 1 || charsetOffset < 3 || fdSelectOffset < 1) return {};
    // Charset, FDSelect and Top DICT are taken over by copying the front, so they must start or
    // end before the CharStrings.
    if (charsetOffset >= q || fdSelectOffset >= q || o.topDict.end > static_cast<uint64_t>(q)) return {};

    std::vector<Range> cs;
    size_t csEnd = 0;
    if (!ReadIndex(cff, static_cast<size_t>(q), cs, csEnd) || cs.empty()) return {};
    // Text shows glyph ids as CIDs: ids that stay only draw the right glyphs
    // when the charset maps every glyph to its own id.
    std::vector<int32_t> cids;
    if (!CFFReadCharset(cff, charsetOffset, static_cast<int64_t>(cs.size()), cids) || !IdentityCharset(cids))
        return {};

    std::vector<Range> fds;
    std::vector<PrivateBlock> blocks;
    size_t fdArrayEnd = 0;
    if (!CollectFontDicts(cff, fdArrayOffset, fds, blocks, fdArrayEnd)) return {};
    // An FDArray in front of the CharStrings is already in the copied bytes and is patched there.
    // One behind them is rebuilt after the blocks, and the Top DICT operand is pointed at it.
    const bool fdArrayInFront = fdArrayOffset < q;
    if (fdArrayInFront && fdArrayEnd > static_cast<uint64_t>(q)) return {};
    OffsetOperand fdArray;
    if (!fdArrayInFront && !FindTopOperand(cff, o, kOpFDArray, fdArray)) return {};

    std::string out(cff.substr(0, static_cast<size_t>(q)));
    const std::string charStrings = EmptiedCharStrings(cff, cs, KeepFlags(glyphs, cs.size()));
    if (charStrings.empty()) return {};
    out += charStrings;
    std::vector<int32_t> newStarts;
    if (!AppendBlocks(cff, blocks, out, newStarts)) return {};
    if (fdArrayInFront) {
        // The positions are absolute, and the front of out matches the source byte for byte, so no
        // adjustment is needed.
        for (size_t i = 0; i < blocks.size(); ++i)
            PatchOff(out, blocks[i].operandPos, blocks[i].operandWidth, newStarts[i]);
        return out;
    }
    const int64_t fdArrayPos = static_cast<int64_t>(out.size());
    const std::string newFDArray = RebuiltFDArray(cff, fds, blocks, newStarts);
    if (newFDArray.empty() || !FitsWidth(fdArray.width, fdArrayPos)) return {};
    out += newFDArray;
    PatchOff(out, fdArray.pos, fdArray.width, static_cast<int32_t>(fdArrayPos));
    return out;
}

// Same scheme as SubsetCFFCID with a single Private block owned by the Top DICT. Charset and
// Encoding stay valid because glyph ids do not change.
std::string SubsetCFFSimple(std::string_view cff, const std::vector<uint16_t>& glyphs) {
    Opening o;
    if (!ReadOpening(cff, o) || Has(o.top, kOpROS)) return {};
    const int64_t q = GetOp(o.top, kOpCharStrings);
    if (q < 1 || o.topDict.end > static_cast<uint64_t>(q)) return {};
    // A custom charset or Encoding behind the CharStrings would be cut off.
    if (GetOp(o.top, kOpCharset) > 2 && GetOp(o.top, kOpCharset) >= q) return {};
    if (GetOp(o.top, kOpEncoding) > 1 && GetOp(o.top, kOpEncoding) >= q) return {};
    PrivateBlock block;
    // The Private DICT must lie behind the CharStrings, the region that is cut off and appended
    // again.
    if (!CollectPrivate(cff, o.topDict, o.top, block) || block.start <= static_cast<uint64_t>(q)) return {};

    std::vector<Range> cs;
    size_t csEnd = 0;
    if (!ReadIndex(cff, static_cast<size_t>(q), cs, csEnd) || cs.empty()) return {};
    std::string out(cff.substr(0, static_cast<size_t>(q)));
    const std::string charStrings =
        EmptiedCharStrings(cff, cs, KeepFlags(WithAccentParts(cff, glyphs), cs.size()));
    if (charStrings.empty()) return {};
    out += charStrings;
    std::vector<int32_t> newStarts;
    if (!AppendBlocks(cff, {block}, out, newStarts)) return {};
    // Only the offset operand is rewritten; the size before it still holds, as the DICT was copied
    // unchanged.
    PatchOff(out, block.operandPos, block.operandWidth, newStarts.front());
    return out;
}

}  // namespace zorva
