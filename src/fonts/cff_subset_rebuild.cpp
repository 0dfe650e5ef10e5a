// The rebuilding CFF subsetter: the kept glyphs' charstrings are walked to
// find the subroutines they reach, and the program is written anew around
// them. A large CJK program carries tens of thousands of subroutines, so
// carrying them whole would cost megabytes for a line of text.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"

namespace zorva {

namespace {

using namespace cffsubset;

// Nesting allowed by the Type 2 format.
constexpr int kMaxSubrDepth = 10;
// Tokens walked per glyph; a subroutine calling others many times over
// could otherwise multiply the work without end.
constexpr int64_t kTokenBudget = 1 << 20;
// Operands a Type 2 stack holds.
constexpr int kMaxStack = 48;
// Escape 12 34 in the 1200 + b numbering.
constexpr int kOpCIDCount = 1234;

// Writes the low bytes of v, highest first; higher bits are dropped, so callers pass values that
// fit.
void PutBE(std::string& out, uint32_t v, size_t bytes) {
    for (size_t i = bytes; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Does no bounds check, so the caller must have tested pos + bytes.
uint32_t GetBE(std::string_view data, size_t pos, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(data[pos + i]);
    return v;
}

// Charstrings store a subroutine's index minus this bias, so that short negative numbers are used
// too. With 500 subroutines the bias is 107, and index 0 is written as -107, in one byte.
int32_t Bias(size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

// A Type 2 integer in its shortest form.
std::string T2Int(int32_t v) {
    std::string out;
    // Examples: 300 becomes 247 192 and -300 becomes 251 192. Shorter numbers are what make
    // renumbering a few subroutines pay off.
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        out += static_cast<char>((v - 108) / 256 + 247);
        out += static_cast<char>((v - 108) % 256);
    } else if (v >= -1131 && v <= -108) {
        out += static_cast<char>((-v - 108) / 256 + 251);
        out += static_cast<char>((-v - 108) % 256);
    } else {
        out += '\x1c';
        // Holds 16 bits. Subroutine numbers fit: the largest index in an INDEX is 65534, which
        // less its bias of 32768 is 32766.
        PutBE(out, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    }
    return out;
}

// DICT operands in the five-byte form, so a DICT's length does not depend
// on the offsets it holds.
void DictInt(std::string& out, int64_t v) {
    // The prefix 29 and four bytes, whatever the value, which lets the Top DICT be measured before
    // its offsets are known.
    out += '\x1d';
    PutBE(out, static_cast<uint32_t>(static_cast<int32_t>(v)), 4);
}

// Reverses the operator keys of ScanDict: 1230 is written as 12 30 and 17 as a single byte.
void DictOp(std::string& out, int op) {
    if (op >= 1200) {
        out += '\x0c';
        out += static_cast<char>(op - 1200);
    } else {
        out += static_cast<char>(op);
    }
}

// One numbered set of subroutines. Set loads it, Walker marks what is used, Renumber assigns the
// new indexes, and only then can Patched and KeptSubrs write the result.
struct Subrs {
    std::vector<Range> objects;
    // Belongs to the source numbering until Renumber replaces it with the bias of the kept count.
    int32_t bias = 0;
    std::vector<bool> used;
    std::vector<int32_t> renumbered;  // new index per old one, -1 when not kept

    void Set(std::vector<Range> o) {
        // Also resets the marks, so that used has one entry per object.
        objects = std::move(o);
        bias = Bias(objects.size());
        used.assign(objects.size(), false);
    }
};

// Which string a call site lies in: a glyph, a global subroutine (fd -1) or
// a local subroutine of a font DICT.
enum Kind { kGlyph, kGlobal, kLocal };
using StringKey = std::tuple<int, int, int32_t>;  // kind, fd, index

// A subroutine number written directly before its call; local calls inside
// a global subroutine resolve through the font DICT of the calling glyph.
struct CallSite {
    // Where the number starts inside its own string and how many bytes it takes; the call operator
    // behind it is not included.
    size_t pos = 0;
    size_t len = 0;
    int fd = -1;  // -1 for a global call
    int32_t index = 0;
};

// The state shared by the walks of all kept glyphs. It collects what they reach, so that a
// subroutine used by several glyphs is written once.
struct Program {
    std::string_view cff;
    Subrs globals;
    std::vector<Subrs> locals;  // per font DICT of the source
    std::map<StringKey, std::vector<CallSite>> sites;
    // String, position and font DICT of each recorded site, to record it once however often it is
    // walked. A local call in a global subroutine gets one site per font DICT it was reached from.
    std::set<std::tuple<StringKey, size_t, int>> seen;
};

// Walks one glyph through its subroutines: tracks the stack depth and the
// stem count (hintmask length), records every call site and, when out is
// given, writes the glyph with every call expanded in place.
class Walker {
public:
    // Use a new Walker for each glyph: stack depth, stem count and token budget run on through its
    // subroutines but must start from zero for the next glyph.
    Walker(Program& p, int fd, std::string* out) : p_(p), fd_(fd), out_(out) {}

    // Walks one string and calls itself for subroutines; key names the string, so call sites are
    // filed under the bytes they lie in. False means damage, an exceeded limit or a call whose
    // number cannot be read. Running off the end without return or endchar is accepted.
    bool Run(std::string_view s, const StringKey& key, int depth) {
        // npos means that no number directly precedes the current token.
        size_t lastNumEnd = std::string_view::npos, lastNumPos = 0, lastNumOut = 0;
        int32_t lastNum = 0;
        bool lastKnown = false;
        for (size_t i = 0; i < s.size();) {
            if (--budget_ < 0) return false;
            const size_t start = i;
            const uint8_t b = static_cast<uint8_t>(s[i]);
            // Number tokens. Unlike in a DICT, 29 is an operator here, the global subroutine call.
            if (b >= 32 || b == 28) {
                size_t len = 1;
                lastKnown = true;
                if (b == 28) {
                    len = 3;
                } else if (b >= 247 && b <= 254) {
                    len = 2;
                } else if (b == 255) {
                    len = 5;
                    // A 255 introduces a 16.16 fixed-point number. It counts as an operand but is
                    // not accepted as a subroutine number.
                    lastKnown = false;
                }
                if (s.size() - i < len) return false;
                const int b1 = len > 1 ? static_cast<uint8_t>(s[i + 1]) : 0;
                if (b == 28)
                    lastNum = static_cast<int16_t>(GetBE(s, i + 1, 2));
                else if (b <= 246)
                    lastNum = b - 139;
                else if (b <= 250)
                    lastNum = (b - 247) * 256 + b1 + 108;
                else if (b <= 254)
                    lastNum = -(b - 251) * 256 - b1 - 108;
                if (out_) {
                    // Remembers the output length before the number, so that a call can take the
                    // number back out.
                    lastNumOut = out_->size();
                    out_->append(s.substr(i, len));
                }
                lastNumPos = i;
                i += len;
                lastNumEnd = i;
                if (++sp_ > kMaxStack) return false;
                continue;
            }
            ++i;
            switch (b) {
                case 1:
                case 3:
                case 18:
                case 23:  // stems
                    // Each stem has two arguments, and an odd one left over is the glyph width:
                    // five operands mean a width and two stems.
                    stems_ += sp_ / 2;
                    sp_ = 0;
                    break;
                case 19:
                case 20: {  // hintmask, cntrmask: arguments left are vertical stems
                    stems_ += sp_ / 2;
                    sp_ = 0;
                    // One bit per stem, rounded up to whole bytes: 9 stems take (9 + 7) / 8 = 2. A
                    // wrong count would make mask bytes read as operators, so stems must be
                    // counted across subroutines as well.
                    const size_t mask = (static_cast<size_t>(stems_) + 7) / 8;
                    if (s.size() - i < mask) return false;
                    i += mask;
                    break;
                }
                case 10:
                case 29: {
                    const bool global = b == 29;
                    // The number must end exactly where the call begins. One left on the stack by
                    // another subroutine, or one with an operator in between, has no bytes here
                    // that could be rewritten.
                    if (lastNumEnd != start || !lastKnown || depth >= kMaxSubrDepth) return false;
                    // A local call uses the font DICT of the glyph being walked, even from within
                    // a global subroutine.
                    if (!global && (fd_ < 0 || static_cast<size_t>(fd_) >= p_.locals.size())) return false;
                    Subrs& set = global ? p_.globals : p_.locals[static_cast<size_t>(fd_)];
                    // Undoes the bias of the source numbering: with bias 107, a stored -107 is
                    // index 0.
                    const int64_t index = static_cast<int64_t>(lastNum) + set.bias;
                    if (index < 0 || static_cast<size_t>(index) >= set.objects.size()) return false;
                    // The call takes its number off the stack, leaving the other operands for the
                    // subroutine.
                    --sp_;
                    const int callFd = global ? -1 : fd_;
                    // A subroutine is walked again for each use, since its stack and stem effects
                    // belong to the current glyph, but its call sites are filed just once.
                    if (p_.seen.insert({key, lastNumPos, callFd}).second)
                        p_.sites[key].push_back(
                            {lastNumPos, lastNumEnd - lastNumPos, callFd, static_cast<int32_t>(index)});
                    set.used[static_cast<size_t>(index)] = true;
                    // Drops the number from the expanded form. The subroutine's own bytes are
                    // appended at this point by the nested Run, so neither the number nor the call
                    // operator remains.
                    if (out_) out_->resize(lastNumOut);
                    const Range r = set.objects[static_cast<size_t>(index)];
                    const StringKey sub{global ? kGlobal : kLocal, callFd, static_cast<int32_t>(index)};
                    if (!Run(p_.cff.substr(r.start, r.end - r.start), sub, depth + 1)) return false;
                    // An endchar inside the subroutine ends the glyph, so the callers must not go
                    // on with the bytes behind their call.
                    if (ended_) return true;
                    // The callee may have left other numbers on the stack, so the one before this
                    // call no longer counts. The continue also skips the copy below the switch,
                    // which would write the call operator.
                    lastNumEnd = std::string_view::npos;
                    continue;
                }
                // Not copied: in the expanded form the caller's bytes simply follow.
                case 11:  // return
                    return true;
                case 14:  // endchar
                    // Any operands before it, such as those of an accented glyph, have already
                    // been copied as numbers.
                    if (out_) out_->append(s.substr(start, i - start));
                    ended_ = true;
                    return true;
                case 12: {
                    if (i >= s.size()) return false;
                    const uint8_t e = static_cast<uint8_t>(s[i++]);
                    // Only the flex forms and dotsection; arithmetic could
                    // compute a subroutine number that cannot be followed.
                    if (e != 0 && (e < 34 || e > 37)) return false;
                    // The accepted escapes use up their operands, so the stack is empty
                    // afterwards.
                    sp_ = 0;
                    break;
                }
                case 4:
                case 5:
                case 6:
                case 7:
                case 8:
                case 21:
                case 22:
                case 24:
                case 25:
                case 26:
                case 27:
                case 30:
                case 31:
                    // Path operators clear the stack, which keeps leftovers from being counted as
                    // stem arguments.
                    sp_ = 0;
                    break;
                default:
                    return false;  // reserved
            }
            // Copies the operator with what belongs to it, as i has moved past the mask bytes or
            // the second escape byte.
            if (out_) out_->append(s.substr(start, i - start));
            lastNumEnd = std::string_view::npos;
        }
        return true;
    }

private:
    Program& p_;
    // Font DICT of the glyph, which picks the local subroutines.
    int fd_;
    // May be null when no expanded form is wanted.
    std::string* out_;
    int stems_ = 0;
    int sp_ = 0;
    // Set by endchar at any depth, to unwind the whole chain of calls.
    bool ended_ = false;
    int64_t budget_ = kTokenBudget;
};

// Numbers the used subroutines densely in their old order: used flags 0 1 0 1 give -1 0 -1 1. Call
// it after the last walk, because Walker decodes calls with the old bias, which is replaced here.
void Renumber(Subrs& set) {
    set.renumbered.assign(set.objects.size(), -1);
    int32_t next = 0;
    for (size_t i = 0; i < set.objects.size(); ++i)
        if (set.used[i]) set.renumbered[i] = next++;
    set.bias = Bias(static_cast<size_t>(next));
}

// The string with each call site's number rewritten for the new numbering;
// false when one site would need two numbers (a global subroutine calling
// local ones that font DICTs number differently).
bool Patched(const Program& p, std::string_view s, const StringKey& key, std::string& out) {
    out.clear();
    const auto it = p.sites.find(key);
    // Without calls there is nothing to rewrite, and the string is taken as it is.
    if (it == p.sites.end()) {
        out.assign(s);
        return true;
    }
    std::map<size_t, std::pair<size_t, int32_t>> values;  // pos -> length, new number
    for (const CallSite& c : it->second) {
        const Subrs& set = c.fd < 0 ? p.globals : p.locals[static_cast<size_t>(c.fd)];
        // The new index less the new bias. An old index 1500 that becomes 3 of 40 kept is written
        // as 3 - 107 = -104, which takes one byte.
        const int32_t v = set.renumbered[static_cast<size_t>(c.index)] - set.bias;
        const auto [at, added] = values.insert({c.pos, {c.len, v}});
        // The position was already filed from another font DICT. That is fine while both lead to
        // the same number.
        if (!added && at->second.second != v) return false;
    }
    // Copies the stretches between the numbers in position order, which the map provides. The
    // string may change length, since the new number may need fewer bytes than the old one.
    size_t from = 0;
    for (const auto& [pos, lv] : values) {
        out.append(s.substr(from, pos - from));
        out += T2Int(lv.second);
        from = pos + lv.first;
    }
    out.append(s.substr(from));
    return true;
}

// Writes the used subroutines in ascending old index, the order in which Renumber gave out
// numbers, so the position in out is the new index. The kind and fd must match the key Walker
// used, or the call sites would not be found.
bool KeptSubrs(const Program& p, const Subrs& set, int kind, int fd, std::vector<std::string>& out) {
    out.clear();
    for (size_t i = 0; i < set.objects.size(); ++i) {
        if (!set.used[i]) continue;
        const Range r = set.objects[i];
        out.emplace_back();
        if (!Patched(p, p.cff.substr(r.start, r.end - r.start), {kind, fd, static_cast<int32_t>(i)},
                     out.back()))
            return false;
    }
    return true;
}

// The views are read before this returns, so objects need only live through the call.
std::string IndexOf(const std::vector<std::string>& objects) {
    return WriteIndex(std::vector<std::string_view>(objects.begin(), objects.end()));
}

// The operators whose values depend on the layout. Copies leave them out, and the new DICTs write
// them again where they apply.
bool IsOffsetOp(int op) {
    return op == kOpCharset || op == kOpEncoding || op == kOpCharStrings || op == kOpPrivate ||
           op == kOpFDArray || op == kOpFDSelect || op == kOpSubrs;
}

// The DICT's entries except those holding offsets (and those named in skip).
std::string CopiedEntries(std::string_view cff, const std::vector<DictEntry>& entries,
                          std::initializer_list<int> skip = {}) {
    std::string out;
    for (const DictEntry& e : entries)
        if (!IsOffsetOp(e.op) && std::find(skip.begin(), skip.end(), e.op) == skip.end())
            out.append(cff.substr(e.start, e.end - e.start));
    return out;
}

// Byte length of a name-keyed charset or a custom Encoding; 0 on damage.
size_t CharsetLength(std::string_view cff, size_t at, size_t glyphs) {
    if (at >= cff.size()) return 0;
    const uint8_t format = static_cast<uint8_t>(cff[at]);
    if (format == 0) {
        // Format 0 has two bytes per glyph except glyph 0, so 10 glyphs take 1 + 2 * 9 = 19 bytes.
        const uint64_t len = 1 + 2 * (static_cast<uint64_t>(glyphs) - 1);
        return cff.size() - at >= len ? static_cast<size_t>(len) : 0;
    }
    if (format != 1 && format != 2) return 0;
    // Formats 1 and 2 are ranges that differ in the size of the count behind the first id.
    const size_t left = format == 1 ? 1 : 2;
    size_t p = at + 1;
    // Starts at 1 because glyph 0 is not stored. The table has no length of its own and ends once
    // the glyphs are covered: for 100 glyphs, one format 1 range with 98 left covers 99 more, and
    // the length is 4.
    for (uint64_t covered = 1; covered < glyphs;) {
        if (cff.size() - p < 2 + left) return 0;
        covered += GetBE(cff, p + 2, left) + 1ull;
        p += 2 + left;
    }
    return p - at;
}

size_t EncodingLength(std::string_view cff, size_t at) {
    // Clamping at keeps the subtraction from wrapping when the offset lies behind the data.
    if (cff.size() - std::min(at, cff.size()) < 2) return 0;
    const uint8_t format = static_cast<uint8_t>(cff[at]);
    const size_t n = static_cast<uint8_t>(cff[at + 1]);
    // The low seven bits are the format: one byte per entry for 0, two for 1. Any other format
    // gets a length so large that the next test rejects it.
    size_t len = 2 + ((format & 0x7F) == 0 ? n : (format & 0x7F) == 1 ? 2 * n : SIZE_MAX / 2);
    if (len > cff.size() - at) return 0;
    // The high bit announces a supplement, a count followed by three bytes per entry. Format byte
    // 0x80 with 5 codes and 2 supplements makes 2 + 5 + 1 + 6 = 14 bytes.
    if (format & 0x80) {
        if (len >= cff.size() - at) return 0;
        len += 1 + 3 * static_cast<size_t>(static_cast<uint8_t>(cff[at + len]));
        if (len > cff.size() - at) return 0;
    }
    return len;
}

// A charset giving glyph i the CID cids[i]: ranges when runs make it shorter.
std::string DenseCharset(const std::vector<uint16_t>& cids) {
    // Starts as format 2: first CID and the number that follow it, two bytes each. Entry 0 is left
    // out, since glyph 0 is implied.
    std::string ranges(1, '\x02');
    for (size_t i = 1; i < cids.size();) {
        // j runs to the last CID of a consecutive run, so j - i is the count behind the first one.
        size_t j = i;
        while (j + 1 < cids.size() && cids[j + 1] == cids[j] + 1) ++j;
        PutBE(ranges, cids[i], 2);
        PutBE(ranges, static_cast<uint32_t>(j - i), 2);
        i = j + 1;
    }
    // The right side is the length of the plain list. CIDs 0 5 6 7 take 5 bytes as ranges against
    // 7 as a list; 0 5 9 take 9 against 5, so the list is used.
    if (ranges.size() < 2 * cids.size() - 1) return ranges;
    std::string list(1, '\0');
    for (size_t i = 1; i < cids.size(); ++i) PutBE(list, cids[i], 2);
    return list;
}

// Writes font DICT numbers as format 3 ranges, or as one byte per glyph when that is no longer.
// For 100 glyphs of one font DICT, the ranges take 8 bytes instead of 101.
std::string DenseFDSelect(const std::vector<uint8_t>& fds) {
    std::string ranges;
    uint32_t count = 0;
    for (size_t i = 0; i < fds.size(); ++i)
        if (i == 0 || fds[i] != fds[i - 1]) {
            PutBE(ranges, static_cast<uint32_t>(i), 2);
            ranges += static_cast<char>(fds[i]);
            ++count;
        }
    std::string out(1, '\x03');
    PutBE(out, count, 2);
    out += ranges;
    // The glyph count closes the last range, as a range ends where the next one starts.
    PutBE(out, static_cast<uint32_t>(fds.size()), 2);
    if (out.size() < fds.size() + 1) return out;
    out.assign(1, '\0');
    for (uint8_t fd : fds) out += static_cast<char>(fd);
    return out;
}

// A font's Private DICT with its local subroutines behind it.
struct PrivatePart {
    // Entries point into the source program; the offset operators among them are dropped when
    // PrivateDict copies them.
    std::vector<DictEntry> entries;
    std::string subrs;  // INDEX, empty when there are none
};

// Reads a Private DICT through the entries of the DICT that owns it, a font DICT or the Top DICT.
// Both the entries to copy and the local subroutines come back; having no subroutines counts as
// success with an empty list.
bool ReadPrivate(std::string_view cff, const std::vector<DictEntry>& owner, std::vector<DictEntry>& entries,
                 std::vector<Range>& subrs) {
    subrs.clear();
    const auto it =
        std::find_if(owner.begin(), owner.end(), [](const DictEntry& e) { return e.op == kOpPrivate; });
    if (it == owner.end()) return false;
    // The entry holds only a byte range, so it is scanned once more on its own to get the size and
    // the offset.
    Dict d;
    if (!ScanDict(cff, it->start, it->end, d)) return false;
    const auto& ops = d[kOpPrivate].operands;
    if (ops.size() < 2 || ops[0] < 0 || ops[1] < 1) return false;
    const auto size = static_cast<uint64_t>(ops[0]), offset = static_cast<uint64_t>(ops[1]);
    if (offset + size > cff.size()) return false;
    if (!DictEntries(cff, offset, offset + size, entries)) return false;
    Dict priv;
    if (!ScanDict(cff, offset, offset + size, priv)) return false;
    const int64_t local = GetOp(priv, kOpSubrs);
    // GetOp gives 0 when there is no Subrs operator, and an offset of 0 is treated the same way.
    if (local == 0) return true;
    size_t after = 0;
    return local > 0 &&
           ReadIndex(cff, static_cast<size_t>(offset + static_cast<uint64_t>(local)), subrs, after);
}

// Leaves out the Subrs operator when nothing local is kept, so readers do not look for an INDEX.
std::string PrivateDict(std::string_view cff, const PrivatePart& part) {
    std::string d = CopiedEntries(cff, part.entries);
    if (!part.subrs.empty()) {
        // The operand takes five bytes and the operator one, so the offset equals the finished
        // DICT's length: 40 copied bytes give 46. The caller must therefore write the INDEX
        // directly behind the DICT.
        DictInt(d, static_cast<int64_t>(d.size()) + 6);
        DictOp(d, kOpSubrs);
    }
    return d;
}

// The collection a CID-keyed subset is written for, with the glyph of each
// CID it carries.
struct CIDTarget {
    // Borrowed, like the two views below, so the caller's data must outlive the rebuild.
    const std::vector<CFFCIDGlyph>* glyphs = nullptr;
    std::string_view registry;
    std::string_view ordering;
    int32_t supplement = 0;
};

// Builds both kinds of subset; target is null unless a new collection is wanted. It reads the
// source, picks the glyphs, walks them, chooses between renumbered and expanded charstrings, lays
// the tables out by length and writes them in that same order. Any failure on the way gives an
// empty string.
std::string Rebuild(std::string_view cff, const std::vector<uint16_t>& glyphs, const CIDTarget* target) {
    if (cff.size() < 8) return {};
    const size_t hdrSize = static_cast<uint8_t>(cff[2]);
    if (hdrSize < 4) return {};
    std::vector<Range> names, tops, strings, gsubrs;
    size_t afterNames = 0, afterTops = 0, afterStrings = 0, afterGsubrs = 0;
    if (!ReadIndex(cff, hdrSize, names, afterNames) || !ReadIndex(cff, afterNames, tops, afterTops) ||
        tops.empty() || !ReadIndex(cff, afterTops, strings, afterStrings) ||
        !ReadIndex(cff, afterStrings, gsubrs, afterGsubrs))
        return {};
    std::vector<DictEntry> top;
    Dict topValues;
    if (!DictEntries(cff, tops[0].start, tops[0].end, top) ||
        !ScanDict(cff, tops[0].start, tops[0].end, topValues))
        return {};
    // Describes the source. Whether the output is CID-keyed is decided separately, as a target can
    // turn a name-keyed source into one.
    const bool cid = topValues.count(kOpROS) != 0;
    const int64_t charStringsAt = GetOp(topValues, kOpCharStrings);
    std::vector<Range> cs;
    size_t csEnd = 0;
    if (charStringsAt < 1 || !ReadIndex(cff, static_cast<size_t>(charStringsAt), cs, csEnd) || cs.empty())
        return {};
    const size_t n = cs.size();

    Program p;
    p.cff = cff;
    p.globals.Set(gsubrs);
    std::vector<std::vector<DictEntry>> fdDicts, privDicts;
    // Zero for each glyph, so a name-keyed program uses the single entry of p.locals without a
    // special case.
    std::vector<uint8_t> fdOf(n, 0);
    if (cid) {
        std::vector<Range> fds;
        size_t after = 0;
        const int64_t fdArrayAt = GetOp(topValues, kOpFDArray);
        if (fdArrayAt < 1 || !ReadIndex(cff, static_cast<size_t>(fdArrayAt), fds, after) || fds.empty() ||
            fds.size() > 256)
            return {};
        // Checks the font DICT numbers against the number of font DICTs, after which fdOf can
        // index p.locals and newFd.
        if (!ReadFDSelect(cff, GetOp(topValues, kOpFDSelect), static_cast<int64_t>(n), fds.size(), fdOf))
            return {};
        for (const Range& r : fds) {
            fdDicts.emplace_back();
            privDicts.emplace_back();
            std::vector<Range> subrs;
            if (!DictEntries(cff, r.start, r.end, fdDicts.back()) ||
                !ReadPrivate(cff, fdDicts.back(), privDicts.back(), subrs))
                return {};
            p.locals.emplace_back();
            p.locals.back().Set(std::move(subrs));
        }
    } else {
        privDicts.emplace_back();
        std::vector<Range> subrs;
        if (!ReadPrivate(cff, top, privDicts.back(), subrs)) return {};
        p.locals.emplace_back();
        p.locals.back().Set(std::move(subrs));
        // Made CID-keyed, the program's Private DICT moves into a font DICT
        // of its own.
        if (target) fdDicts.emplace_back();
    }
    const bool outCid = cid || target;

    // Glyph 0 and the listed ids, ascending; for a target collection the
    // glyph of each CID in CID order, CID 0 being glyph 0.
    std::vector<uint16_t> kept, keptCids;
    if (target) {
        // Seeding CID 0 first guarantees that glyph 0 leads the subset. The map sorts by CID, as
        // the charset and the CIDCount below expect, and emplace leaves an existing CID alone, so
        // its first glyph wins.
        std::map<uint16_t, uint16_t> byCid{{0, 0}};
        for (const CFFCIDGlyph& e : *target->glyphs)
            if (e.cid != 0 && e.glyph < n) byCid.emplace(e.cid, e.glyph);
        // A glyph listed under two CIDs is carried twice, once for each.
        for (const auto& [c, g] : byCid) {
            keptCids.push_back(c);
            kept.push_back(g);
        }
    } else {
        kept.push_back(0);
        // Accent parts are looked up for name-keyed sources; CID-keyed ones take the list as
        // given.
        for (uint16_t g : cid ? glyphs : WithAccentParts(cff, glyphs))
            if (g < n) kept.push_back(g);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        // The new glyph's CID is its old glyph id. Name-keyed output makes no use of this list.
        keptCids = kept;
    }

    // Which subroutines the kept glyphs reach, and the glyphs with every
    // call expanded in place.
    std::vector<std::string> expanded(kept.size());
    // All glyphs must be walked before anything is renumbered, as any of them may mark a further
    // subroutine. One glyph that cannot be followed stops the rebuild.
    for (size_t k = 0; k < kept.size(); ++k) {
        const uint16_t g = kept[k];
        const Range r = cs[g];
        const std::string_view s = cff.substr(r.start, r.end - r.start);
        if (!Walker(p, fdOf[g], &expanded[k]).Run(s, {kGlyph, -1, g}, 0)) return {};
    }

    // Font DICTs the kept glyphs use, numbered anew.
    std::vector<int> newFd(p.locals.size(), -1);
    std::vector<size_t> usedFds;
    // First only marks the font DICTs in use with 0. The loop below then numbers them in ascending
    // order: with 0 and 2 used out of three, newFd becomes 0 -1 1 and usedFds holds 0 and 2.
    for (uint16_t g : kept)
        if (newFd[fdOf[g]] < 0) newFd[fdOf[g]] = 0;
    for (size_t f = 0; f < newFd.size(); ++f)
        if (newFd[f] == 0) {
            newFd[f] = static_cast<int>(usedFds.size());
            usedFds.push_back(f);
        }

    // Subroutines renumbered, or expanded when that is smaller or the
    // numbering cannot hold.
    Renumber(p.globals);
    for (Subrs& set : p.locals) Renumber(set);
    std::vector<std::string> charstrings(kept.size()), globalsKept;
    std::vector<std::string> localIndexes(usedFds.size());
    // False when a global subroutine cannot be written with one number per call. The loops below
    // then stop early, and the expanded form is used.
    bool renumbered = KeptSubrs(p, p.globals, kGlobal, -1, globalsKept);
    for (size_t k = 0; renumbered && k < kept.size(); ++k) {
        const Range r = cs[kept[k]];
        renumbered = Patched(p, cff.substr(r.start, r.end - r.start), {kGlyph, -1, kept[k]}, charstrings[k]);
    }
    for (size_t i = 0; renumbered && i < usedFds.size(); ++i) {
        std::vector<std::string> locals;
        renumbered = KeptSubrs(p, p.locals[usedFds[i]], kLocal, static_cast<int>(usedFds[i]), locals);
        // Left as an empty string when no local subroutine is kept, which makes PrivateDict omit
        // Subrs.
        if (!locals.empty()) localIndexes[i] = IndexOf(locals);
    }
    std::string gsubrIndex = IndexOf(globalsKept);
    // Compares subroutine INDEXes plus charstring bytes. The CharStrings INDEX needs a similar
    // frame either way, so its offsets are not counted.
    size_t renumberedSize = gsubrIndex.size(), expandedSize = 0;
    for (const auto& l : localIndexes) renumberedSize += l.size();
    for (const auto& c : charstrings) renumberedSize += c.size();
    for (const auto& c : expanded) expandedSize += c.size();
    // A tie goes to the expanded form, which needs no subroutines at all.
    if (!renumbered || expandedSize <= renumberedSize) {
        charstrings = std::move(expanded);
        // Expanded glyphs call nothing, so the global INDEX becomes the empty one of two bytes,
        // and the local ones disappear.
        gsubrIndex = WriteIndex({});
        for (auto& l : localIndexes) l.clear();
    }

    // The CharStrings INDEX: dense for CID-keyed programs, ids kept (and
    // the others emptied) for name-keyed ones.
    std::string charStringsIndex;
    if (outCid) {
        charStringsIndex = IndexOf(charstrings);
    } else {
        // Starts with endchar for every source glyph and then sets the kept ones at their old ids,
        // so the charset and Encoding copied below still match.
        std::vector<std::string_view> all(n, std::string_view("\x0e", 1));
        for (size_t k = 0; k < kept.size(); ++k) all[kept[k]] = charstrings[k];
        charStringsIndex = WriteIndex(all);
    }
    // An empty string is WriteIndex's failure sign; even an INDEX without objects has two bytes.
    if (charStringsIndex.empty() || gsubrIndex.empty()) return {};

    // Tables before the CharStrings.
    std::string charset, encoding, fdSelect;
    std::vector<std::string> privates;
    std::vector<PrivatePart> parts;
    if (outCid) {
        charset = DenseCharset(keptCids);
        std::vector<uint8_t> fds;
        // Uses the new font DICT numbers, as the FDArray written below holds just the DICTs in
        // use.
        for (uint16_t g : kept) fds.push_back(static_cast<uint8_t>(newFd[fdOf[g]]));
        fdSelect = DenseFDSelect(fds);
        for (size_t i = 0; i < usedFds.size(); ++i) parts.push_back({privDicts[usedFds[i]], localIndexes[i]});
    } else {
        const int64_t charsetAt = GetOp(topValues, kOpCharset);
        const int64_t encodingAt = GetOp(topValues, kOpEncoding);
        if (charsetAt < 0 || encodingAt < 0) return {};
        // Values 0 to 2 select predefined charsets, and 0 and 1 predefined Encodings. These have
        // no table to copy, and topDict repeats the number.
        if (charsetAt > 2) {
            const size_t len = CharsetLength(cff, static_cast<size_t>(charsetAt), n);
            if (len == 0) return {};
            charset.assign(cff.substr(static_cast<size_t>(charsetAt), len));
        }
        if (encodingAt > 1) {
            const size_t len = EncodingLength(cff, static_cast<size_t>(encodingAt));
            if (len == 0) return {};
            encoding.assign(cff.substr(static_cast<size_t>(encodingAt), len));
        }
        parts.push_back({privDicts[0], localIndexes[0]});
    }
    for (const PrivatePart& part : parts) privates.push_back(PrivateDict(cff, part));

    // Registry and ordering go behind the program's own strings.
    const int64_t registrySid = 391 + static_cast<int64_t>(strings.size());

    // Offsets follow from the lengths alone, since every offset operand has
    // the five-byte form.
    auto topDict = [&](int64_t charsetPos, int64_t encodingPos, int64_t fdSelectPos, int64_t charStringsPos,
                       int64_t privatePos, int64_t fdArrayPos) {
        // Called twice, with zeros to measure and with the real positions to write. Both results
        // have the same length, because which entries appear depends on the captured tables and
        // not on the arguments.
        std::string d;
        if (target) {
            // ROS leads the DICT and names the collection the CIDs now belong to.
            DictInt(d, registrySid);
            // The first 391 string ids are the standard ones, so a program's own strings start at
            // 391. With 20 of them, the registry is 411 and the ordering 412.
            DictInt(d, registrySid + 1);
            DictInt(d, target->supplement);
            DictOp(d, kOpROS);
            d += CopiedEntries(cff, top, {kOpROS, kOpCIDCount});
            // CIDCount must exceed the largest CID, which is the last entry because the list
            // ascends: a last CID of 9000 needs at least 9001.
            DictInt(d, std::max<int64_t>(GetOp(topValues, kOpCIDCount), int64_t{keptCids.back()} + 1));
            DictOp(d, kOpCIDCount);
        } else {
            // -1 matches no operator, so a name-keyed DICT loses nothing but its offsets.
            d = CopiedEntries(cff, top, {cid ? kOpCIDCount : -1});
            if (cid) {
                // The CIDs are old glyph ids here and so lie below n, which the count therefore
                // has to reach.
                DictInt(d, std::max<int64_t>({GetOp(topValues, kOpCIDCount), 8720, static_cast<int64_t>(n)}));
                DictOp(d, kOpCIDCount);
            }
        }
        if (!charset.empty()) {
            DictInt(d, charsetPos);
            DictOp(d, kOpCharset);
        } else if (topValues.count(kOpCharset)) {
            DictInt(d, GetOp(topValues, kOpCharset));
            DictOp(d, kOpCharset);
        }
        if (!encoding.empty()) {
            DictInt(d, encodingPos);
            DictOp(d, kOpEncoding);
        } else if (!outCid && topValues.count(kOpEncoding)) {
            // A predefined Encoding is carried over by number. CID-keyed output gets no Encoding,
            // as its glyphs are reached through CIDs.
            DictInt(d, GetOp(topValues, kOpEncoding));
            DictOp(d, kOpEncoding);
        }
        DictInt(d, charStringsPos);
        DictOp(d, kOpCharStrings);
        if (outCid) {
            DictInt(d, fdSelectPos);
            DictOp(d, kOpFDSelect);
            DictInt(d, fdArrayPos);
            DictOp(d, kOpFDArray);
        } else {
            // Private takes its size first and then its offset, the order ReadPrivate expects; the
            // size covers the DICT without the subroutines behind it.
            DictInt(d, static_cast<int64_t>(privates[0].size()));
            DictInt(d, privatePos);
            DictOp(d, kOpPrivate);
        }
        return d;
    };
    const std::string_view nameIndex = cff.substr(hdrSize, afterNames - hdrSize);
    std::string stringIndex(cff.substr(afterTops, afterStrings - afterTops));
    // The two names are added at the end, so the string ids used in copied entries keep their
    // meaning.
    if (target) {
        std::vector<std::string_view> all;
        for (const Range& r : strings) all.push_back(cff.substr(r.start, r.end - r.start));
        all.push_back(target->registry);
        all.push_back(target->ordering);
        stringIndex = WriteIndex(all);
        if (stringIndex.empty()) return {};
    }
    // The measuring pass, taken with the INDEX frame around the DICT.
    const size_t topLength = WriteIndex({topDict(0, 0, 0, 0, 0, 0)}).size();
    // Starts with the four header bytes. The sums from here on must follow the order in which the
    // tables are appended below, or the offsets would point at the wrong table.
    uint64_t pos = 4 + nameIndex.size() + topLength + stringIndex.size() + gsubrIndex.size();
    const uint64_t charsetPos = pos;
    pos += charset.size();
    const uint64_t encodingPos = pos;
    pos += encoding.size();
    const uint64_t fdSelectPos = pos;
    pos += fdSelect.size();
    const uint64_t charStringsPos = pos;
    pos += charStringsIndex.size();
    std::vector<uint64_t> privatePos;
    for (size_t i = 0; i < privates.size(); ++i) {
        privatePos.push_back(pos);
        // The local subroutines count as part of the block, directly behind their Private DICT.
        pos += privates[i].size() + parts[i].subrs.size();
    }
    const uint64_t fdArrayPos = pos;
    // Offsets are written as signed 32-bit operands. The FDArray position is the largest of them,
    // so this one test covers the rest.
    if (pos > 0x7FFFFFFF) return {};
    const auto at = [](uint64_t v) { return static_cast<int64_t>(v); };

    // Version 1.0, a header of four bytes and an offset size of 4. The length is given explicitly
    // because the zero byte would otherwise end the string.
    std::string out("\x01\x00\x04\x04", 4);
    out.append(nameIndex);
    out += WriteIndex({topDict(at(charsetPos), at(encodingPos), at(fdSelectPos), at(charStringsPos),
                               at(privatePos[0]), at(fdArrayPos))});
    out.append(stringIndex);
    out += gsubrIndex;
    out += charset;
    out += encoding;
    out += fdSelect;
    out += charStringsIndex;
    // Each INDEX has to follow its own DICT at once, as the Subrs offset equals the DICT's length.
    for (size_t i = 0; i < privates.size(); ++i) {
        out += privates[i];
        out += parts[i].subrs;
    }
    // The FDArray comes last, so its length is not needed by any offset.
    if (outCid) {
        std::vector<std::string> dicts;
        for (size_t i = 0; i < usedFds.size(); ++i) {
            // For a name-keyed source the entry list is empty, and the font DICT consists of its
            // Private operator alone.
            std::string d = CopiedEntries(cff, fdDicts[usedFds[i]]);
            DictInt(d, static_cast<int64_t>(privates[i].size()));
            DictInt(d, at(privatePos[i]));
            DictOp(d, kOpPrivate);
            dicts.push_back(std::move(d));
        }
        out += IndexOf(dicts);
    }
    return out;
}

}  // namespace

// With no target, the output stays CID-keyed or name-keyed like the source.
std::string RebuildCFFSubset(std::string_view cff, const std::vector<uint16_t>& glyphs) {
    return Rebuild(cff, glyphs, nullptr);
}

std::string RebuildCFFSubsetAsCID(std::string_view cff, const std::vector<CFFCIDGlyph>& glyphs,
                                  std::string_view registry, std::string_view ordering, int32_t supplement) {
    const CIDTarget target{&glyphs, registry, ordering, supplement};
    // The glyph list is empty because, with a target, the glyphs come from its CID pairs. The
    // target lives on this stack frame and is used only during the call.
    return Rebuild(cff, {}, &target);
}

}  // namespace zorva
