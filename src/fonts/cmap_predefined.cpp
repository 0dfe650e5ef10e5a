/*
 * Finds compressed CMaps in a built-in table, parses CMap text into a TPredefCMap and uses that
 * map to turn bytes into CIDs. A load by name runs through DecompressName to ParseWithDepth, which
 * loads the parent named by usecmap first and then lays the text's own entries over it. The
 * scanners that take pos move it past what they read, so successive calls walk through a block.
 * Decoding cuts the bytes into codes by code space, then looks each code up with a binary search
 * that relies on the ranges having been sorted by the parser.
 */
#include "fonts/cmap_predefined.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "foundation/checked_int.h"
#include "foundation/flate.h"

namespace zorva {

// Defined by the sources that the build generates from the CMap resources.
#define ZORVA_CMAP_LIST(X)                          \
    X("GBK-EUC-H", CMAPZ_GBK_EUC_H)                 \
    X("GBKp-EUC-H", CMAPZ_GBKp_EUC_H)               \
    X("GBK2K-H", CMAPZ_GBK2K_H)                     \
    X("GB-EUC-H", CMAPZ_GB_EUC_H)                   \
    X("GBpc-EUC-H", CMAPZ_GBpc_EUC_H)               \
    X("UniGB-UCS2-H", CMAPZ_UniGB_UCS2_H)           \
    X("B5pc-H", CMAPZ_B5pc_H)                       \
    X("ETen-B5-H", CMAPZ_ETen_B5_H)                 \
    X("ETenms-B5-H", CMAPZ_ETenms_B5_H)             \
    X("UniCNS-UCS2-H", CMAPZ_UniCNS_UCS2_H)         \
    X("90ms-RKSJ-H", CMAPZ_90ms_RKSJ_H)             \
    X("90pv-RKSJ-H", CMAPZ_90pv_RKSJ_H)             \
    X("EUC-H", CMAPZ_EUC_H)                         \
    X("H", CMAPZ_H)                                 \
    X("UniJIS-UCS2-H", CMAPZ_UniJIS_UCS2_H)         \
    X("KSC-EUC-H", CMAPZ_KSC_EUC_H)                 \
    X("KSCms-UHC-H", CMAPZ_KSCms_UHC_H)             \
    X("UniKS-UCS2-H", CMAPZ_UniKS_UCS2_H)           \
    X("Adobe-GB1-UCS2", CMAPZ_Adobe_GB1_UCS2)       \
    X("Adobe-CNS1-UCS2", CMAPZ_Adobe_CNS1_UCS2)     \
    X("Adobe-Japan1-UCS2", CMAPZ_Adobe_Japan1_UCS2) \
    X("Adobe-Korea1-UCS2", CMAPZ_Adobe_Korea1_UCS2) \
    X("GBK-EUC-V", CMAPZ_GBK_EUC_V)                 \
    X("GBK2K-V", CMAPZ_GBK2K_V)                     \
    X("GB-EUC-V", CMAPZ_GB_EUC_V)                   \
    X("GBpc-EUC-V", CMAPZ_GBpc_EUC_V)               \
    X("UniGB-UCS2-V", CMAPZ_UniGB_UCS2_V)           \
    X("B5pc-V", CMAPZ_B5pc_V)                       \
    X("ETen-B5-V", CMAPZ_ETen_B5_V)                 \
    X("ETenms-B5-V", CMAPZ_ETenms_B5_V)             \
    X("UniCNS-UCS2-V", CMAPZ_UniCNS_UCS2_V)         \
    X("90ms-RKSJ-V", CMAPZ_90ms_RKSJ_V)             \
    X("90pv-RKSJ-V", CMAPZ_90pv_RKSJ_V)             \
    X("EUC-V", CMAPZ_EUC_V)                         \
    X("V", CMAPZ_V)                                 \
    X("UniJIS-UCS2-V", CMAPZ_UniJIS_UCS2_V)         \
    X("KSC-EUC-V", CMAPZ_KSC_EUC_V)                 \
    X("KSCms-UHC-V", CMAPZ_KSCms_UHC_V)             \
    X("UniKS-UCS2-V", CMAPZ_UniKS_UCS2_V)

// Each list row yields a byte array and a matching size object, both defined elsewhere, so the
// symbol names here must agree with the generated ones.
#define ZORVA_CMAP_DECLARE(name, sym) \
    extern const unsigned char sym[]; \
    extern const size_t sym##_SIZE;
ZORVA_CMAP_LIST(ZORVA_CMAP_DECLARE)
#undef ZORVA_CMAP_DECLARE

namespace {

// The size is held by address because its value is not known while this source compiles. The table
// then consists of addresses alone and does not read another source's object during start-up.
struct CMapBlob {
    const char* name;
    const unsigned char* bytes;
    const size_t* size;
};

#define ZORVA_CMAP_ROW(name, sym) {name, sym, &sym##_SIZE},
// The count must equal the number of list rows. Too many rows fail to compile, while too few leave
// entries with a null name, which GetPredefCMapZ would hand to strcmp.
const std::array<CMapBlob, 39> kIndex = {{ZORVA_CMAP_LIST(ZORVA_CMAP_ROW)}};
#undef ZORVA_CMAP_ROW

// Parents nest two deep in the built-in set; the limit only guards
// against a damaged store.
constexpr int kMaxParentDepth = 8;

// Control characters count as white space along with the blank. The cast keeps bytes from 0x80 up
// from comparing as negative, and so as white, where char is signed.
bool IsWhite(char c) { return static_cast<unsigned char>(c) < 0x21; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The first byte of an n-byte code.
uint8_t FirstByte(uint32_t value, int32_t bytes) {
    // For 0x8140 with two bytes the shift below is 8 and the result 0x81. Lengths above four
    // return 0 here because shifting a 32-bit value by 32 or more is undefined.
    if (bytes < 1 || bytes > 4) return bytes < 1 ? static_cast<uint8_t>(value & 0xFF) : 0;
    return static_cast<uint8_t>((value >> (8 * (bytes - 1))) & 0xFF);
}

// The name before the first "usecmap": "/Parent usecmap".
std::string ParentName(std::string_view text) {
    const size_t use = text.find("usecmap");
    if (use == std::string_view::npos) return {};
    // The name is found by walking back from the keyword: first over the white space before it,
    // then over the name to its slash. In "/GBK-EUC-H usecmap" this leaves start just after the
    // slash and end just after the last H.
    size_t end = use;
    while (end > 0 && IsWhite(text[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !IsWhite(text[start - 1]) && text[start - 1] != '/') --start;
    // Without a slash directly before the name, or with nothing after the slash, the text counts
    // as having no parent.
    if (start == 0 || text[start - 1] != '/' || start == end) return {};
    return std::string(text.substr(start, end - start));
}

// Appends to map.codeSpaces, so code spaces taken from a parent stay in front of the text's own. A
// missing end keyword lets the block run to the end of the text.
void ReadCodeSpace(std::string_view text, TPredefCMap& map) {
    size_t pos = text.find("begincodespacerange");
    if (pos == std::string_view::npos) return;
    pos += std::strlen("begincodespacerange");
    size_t end = text.find("endcodespacerange", pos);
    if (end == std::string_view::npos) end = text.size();
    while (pos < end) {
        uint32_t low = 0, high = 0;
        int32_t lowBytes = 0, highBytes = 0;
        if (!cmap_scan::ReadHex(text, end, pos, low, lowBytes) ||
            !cmap_scan::ReadHex(text, end, pos, high, highBytes))
            break;
        // The digits of the low bound set the length of the code. The bounds are kept whole as
        // well as by first byte, since CodeLength tests the whole code first and falls back to the
        // first byte.
        map.codeSpaces.push_back({lowBytes, FirstByte(low, lowBytes), FirstByte(high, highBytes), low, high});
    }
}

// One "<code> cid" or "<low> <high> cid" entry; false, which ends the
// block, also for a CID past 65535.
bool ReadCidEntry(std::string_view text, size_t end, size_t& pos, bool range, TCIDRange& out) {
    cmap_scan::SkipWhite(text, end, pos);
    if (pos >= end || text[pos] != '<') return false;
    int32_t bytes = 0;
    uint32_t cid = 0;
    if (!cmap_scan::ReadHex(text, end, pos, out.low, bytes)) return false;
    // A single code is stored as a range of one, so both entry forms fill the same structure.
    out.high = out.low;
    if (range && !cmap_scan::ReadHex(text, end, pos, out.high, bytes)) return false;
    if (!cmap_scan::ReadInt(text, end, pos, cid)) return false;
    // The check comes before out.cid is written. By then out.low and out.high have already
    // changed, so a caller may use out only after true.
    const std::optional<uint16_t> fits = TryCast<uint16_t>(cid);
    if (!fits) return false;
    out.cid = *fits;
    return true;
}

// Own ranges take precedence: inherited ranges keep only the codes outside
// every own range, split where an own range lies inside one.
std::vector<TCIDRange> CutInherited(const std::vector<TCIDRange>& inherited, std::vector<TCIDRange> own) {
    // own is a copy, so sorting it leaves the caller's order alone. The search for last and the
    // sweep below both need it ascending by low.
    std::sort(own.begin(), own.end(), [](const TCIDRange& a, const TCIDRange& b) { return a.low < b.low; });
    std::vector<TCIDRange> kept;
    for (const TCIDRange& r : inherited) {
        // With an inherited range 10 to 20 at CID 100 and an own range 13 to 15, the sweep keeps
        // 10 to 12 at CID 100, moves next to 16, and the tail keeps 16 to 20 at CID 100 + 6 = 106.
        uint64_t next = r.low;  // first code of r not yet decided
        // Own ranges starting at or before r.high, in ascending order.
        const auto last = std::upper_bound(own.begin(), own.end(), r.high,
                                           [](uint32_t code, const TCIDRange& o) { return code < o.low; });
        for (auto o = own.begin(); o != last; ++o) {
            // Own ranges may overlap each other or end before r begins; one that ends before next
            // has nothing left to cut.
            if (o->high < next) continue;
            if (o->low > next)
                kept.push_back(
                    {static_cast<uint32_t>(next), o->low - 1, CheckedCast<uint16_t>(r.cid + (next - r.low))});
            // The sum is taken in 64 bits because an own range may end at 0xFFFFFFFF, where a
            // 32-bit sum would wrap to 0. The maximum keeps next from moving back when a shorter
            // own range lies inside an earlier one.
            next = std::max<uint64_t>(next, static_cast<uint64_t>(o->high) + 1);
            if (next > r.high) break;
        }
        if (next <= r.high)
            kept.push_back(
                {static_cast<uint32_t>(next), r.high, CheckedCast<uint16_t>(r.cid + (next - r.low))});
    }
    return kept;
}

void ParseCMapHeader(std::string_view text, std::string& registry, std::string& ordering, int32_t& supplement,
                     int32_t& wMode, float& version) {
    registry = cmap_scan::KeyParenStr(text, "/Registry");
    ordering = cmap_scan::KeyParenStr(text, "/Ordering");
    supplement = cmap_scan::KeyNum(text, "/Supplement");
    wMode = cmap_scan::KeyNum(text, "/WMode");
    std::string v = cmap_scan::KeyParenStr(text, "/CMapVersion");
    // The version may also be written as a bare number instead of a string in parentheses; its
    // digits and dots are then gathered here.
    if (v.empty()) {
        size_t pos = text.find("/CMapVersion");
        if (pos != std::string_view::npos) {
            pos += std::strlen("/CMapVersion");
            cmap_scan::SkipWhite(text, text.size(), pos);
            while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.'))
                v += text[pos++];
        }
    }
    version = 1.0f;
    float parsed = 0;
    if (!v.empty()) {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed);
        // The number counts only if the whole string was consumed. "1.2.3" stops at the second dot
        // and so leaves the version at 1.0.
        if (ec == std::errc() && end == v.data() + v.size()) version = parsed;
    }
}

// Declared ahead because loading and parsing call each other, one level deeper for each parent.
bool ParseWithDepth(std::string_view text, std::string_view name, TPredefCMap& map, int depth);

bool LoadWithDepth(std::string_view name, TPredefCMap& map, int depth) {
    map = TPredefCMap{};
    const std::string text = DecompressName(name);
    if (text.empty()) return false;
    return ParseWithDepth(text, name, map, depth);
}

// An inherited range whose CIDs run past 65535 where an own range cuts it
// is damage: this level then loads nothing, as a parent that fails.
bool ParseWithDepth(std::string_view text, std::string_view name, TPredefCMap& map, int depth) try {
    map = TPredefCMap{};
    std::vector<TCIDRange> inherited;
    const std::string parent = ParentName(text);
    // A text that names itself as parent is read without one. A longer cycle ends at the depth
    // limit, where the text is parsed as if it had no parent.
    if (!parent.empty() && parent != name && depth < kMaxParentDepth) {
        TPredefCMap base;
        if (LoadWithDepth(parent, base, depth + 1)) {
            // Only mappings and code spaces are inherited; the header fields are read from this
            // text further down. A parent that fails to load is skipped, and the text's own
            // entries still count.
            map.codeSpaces = std::move(base.codeSpaces);
            inherited = std::move(base.cidRanges);
            map.singleCodes = std::move(base.singleCodes);
        }
    }
    // This must follow the move above, which would otherwise overwrite the code spaces read here.
    ReadCodeSpace(text, map);
    std::vector<TCIDRange> own;
    cmap_scan::ForEachBlock(text, "begincidrange", "endcidrange", [&](size_t pos, size_t end) {
        TCIDRange r;
        while (ReadCidEntry(text, end, pos, true, r)) own.push_back(r);
    });
    cmap_scan::ForEachBlock(text, "begincidchar", "endcidchar", [&](size_t pos, size_t end) {
        // Assignment lets a later entry for the same code replace an earlier one, including one
        // taken from the parent.
        TCIDRange r;
        while (ReadCidEntry(text, end, pos, false, r)) map.singleCodes[r.low] = r.cid;
    });
    if (inherited.empty()) {
        map.cidRanges = std::move(own);
    } else {
        // own is passed by copy because it is still needed for the insertion that follows. Cutting
        // comes first, so that own ranges are added whole and do not collide with inherited ones.
        map.cidRanges = CutInherited(inherited, own);
        map.cidRanges.insert(map.cidRanges.end(), own.begin(), own.end());
    }
    // CMapCodeToCID searches by halving and would miss codes if the ranges were not ascending by
    // low.
    std::sort(map.cidRanges.begin(), map.cidRanges.end(),
              [](const TCIDRange& a, const TCIDRange& b) { return a.low < b.low; });
    ParseCMapHeader(text, map.registry, map.ordering, map.supplement, map.wMode, map.version);
    // Inherited entries count too, so a text that adds little to its parent still loads. Without a
    // code space, or without any mapping, the result is false although the map keeps what was
    // read.
    map.loaded = !map.codeSpaces.empty() && (!map.cidRanges.empty() || !map.singleCodes.empty());
    return map.loaded;
} catch (const std::range_error&) {
    // The exception can arrive after code spaces and single codes were moved in, so the
    // half-filled map is cleared.
    map = TPredefCMap{};
    return false;
}

}  // namespace

namespace cmap_scan {

void SkipWhite(std::string_view text, size_t end, size_t& pos) {
    // Clamping to the text size lets callers pass an end beyond it without reading out of bounds.
    end = std::min(end, text.size());
    while (pos < end && IsWhite(text[pos])) ++pos;
}

// Reads one "<...>" token as a number and also reports its length in bytes, in which leading zeros
// count: "<0041>" gives 0x41 and 2 bytes. An odd digit count rounds up, so "<5>" is one byte. Past
// eight digits the value keeps the last 32 bits while bytes still counts them all.
bool ReadHex(std::string_view text, size_t end, size_t& pos, uint32_t& value, int32_t& bytes) {
    end = std::min(end, text.size());
    SkipWhite(text, end, pos);
    if (pos >= end || text[pos] != '<') return false;
    ++pos;
    value = 0;
    int64_t digits = 0;
    while (pos < end && text[pos] != '>') {
        const int d = HexDigit(text[pos++]);
        // Characters that are not hex digits, such as blanks inside the brackets, are passed over.
        if (d < 0) continue;
        value = (value << 4) | static_cast<uint32_t>(d);
        ++digits;
    }
    if (pos < end) ++pos;  // past '>'
    bytes = static_cast<int32_t>(std::min<int64_t>((digits + 1) / 2, INT32_MAX));
    // An empty "<>" is consumed, yet reported as a failure.
    return digits > 0;
}

// Reads a token as UTF-16 units of four digits each, so a destination can be longer than the 32
// bits ReadHex holds. "<D840DC0B>" gives the two units D840 and DC0B.
bool ReadHexUnits(std::string_view text, size_t end, size_t& pos, std::u16string& units) {
    end = std::min(end, text.size());
    SkipWhite(text, end, pos);
    if (pos >= end || text[pos] != '<') return false;
    ++pos;
    units.clear();
    uint32_t unit = 0;
    int inUnit = 0;
    while (pos < end && text[pos] != '>') {
        const int d = HexDigit(text[pos++]);
        if (d < 0) continue;
        unit = (unit << 4) | static_cast<uint32_t>(d);
        if (++inUnit == 4) {
            units += static_cast<char16_t>(unit);
            unit = 0;
            inUnit = 0;
        }
    }
    if (pos < end) ++pos;
    // Leftover digits form a last unit, so "<41>" gives 0x0041.
    if (inUnit > 0) units += static_cast<char16_t>(unit);
    return !units.empty();
}

bool ReadInt(std::string_view text, size_t end, size_t& pos, uint32_t& value) {
    end = std::min(end, text.size());
    SkipWhite(text, end, pos);
    if (pos >= end || text[pos] < '0' || text[pos] > '9') return false;
    // Once a step overflows, v stays empty but the loop goes on to consume the digits. pos then
    // stands after the whole number, and value keeps what the caller had.
    std::optional<uint32_t> v = 0u;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9') {
        const int digit = text[pos++] - '0';
        if (v) v = TryMul(*v, 10u);
        if (v) v = TryAdd<uint32_t>(*v, digit);
    }
    if (!v) return false;
    value = *v;
    return true;
}

std::string KeyParenStr(std::string_view text, std::string_view key) {
    size_t pos = text.find(key);
    if (pos == std::string_view::npos) return {};
    // The search also stops at a line end, so a key with no string on its own line does not pick
    // up one from a later line. For "/Registry (Adobe) def" the result is "Adobe"; without a
    // closing parenthesis it runs to the end of the text.
    pos = text.find_first_of("(\n\r", pos + key.size());
    if (pos == std::string_view::npos || text[pos] != '(') return {};
    const size_t close = text.find(')', pos + 1);
    return std::string(
        text.substr(pos + 1, close == std::string_view::npos ? std::string_view::npos : close - pos - 1));
}

int32_t KeyNum(std::string_view text, std::string_view key) {
    size_t pos = text.find(key);
    if (pos == std::string_view::npos) return 0;
    pos += key.size();
    SkipWhite(text, text.size(), pos);
    bool negative = false;
    // A minus sign counts only with a digit right after it; otherwise no digits are read and the
    // result is 0, the same as for a missing key.
    if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
        negative = true;
        ++pos;
    }
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capping after each digit keeps the next multiplication by ten far inside 64 bits,
        // however many digits follow.
        value = std::min<int64_t>(value * 10 + (text[pos++] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace cmap_scan

bool GetPredefCMapZ(const char* name, const unsigned char** data, int32_t* size) {
    // Outputs are cleared before any test, so they are null and zero on failure. Either pointer
    // may be null when the caller needs only the answer. The returned bytes belong to the static
    // table and must not be freed.
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!name) return false;
    for (const CMapBlob& blob : kIndex) {
        if (std::strcmp(blob.name, name) != 0) continue;
        if (data) *data = blob.bytes;
        if (size) *size = static_cast<int32_t>(*blob.size);
        return true;
    }
    return false;
}

bool HasPredefinedCMap(std::string_view name) {
    // A string_view need not end in a null character, which strcmp requires, hence the copy.
    return GetPredefCMapZ(std::string(name).c_str(), nullptr, nullptr);
}

std::string DecompressName(std::string_view name) {
    const unsigned char* data = nullptr;
    int32_t size = 0;
    // An unknown name gives an empty string, which the loading functions treat as failure.
    if (!GetPredefCMapZ(std::string(name).c_str(), &data, &size)) return {};
    return FlateDecompress(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)));
}

std::vector<std::string> PredefinedCMapNames() {
    std::vector<std::string> names;
    for (const CMapBlob& blob : kIndex) names.emplace_back(blob.name);
    return names;
}

bool LoadPredefinedCMap(std::string_view name, TPredefCMap& map) { return LoadWithDepth(name, map, 0); }

bool ParseCMapText(std::string_view text, std::string_view name, TPredefCMap& map) {
    return ParseWithDepth(text, name, map, 0);
}

bool PredefinedCMapMeta(std::string_view name, std::string& registry, std::string& ordering,
                        int32_t& supplement, int32_t& wMode, float& version) {
    // The defaults are set first, so a caller gets defined values even for an unknown name. Only
    // the header is parsed; no parent is loaded and no ranges are built.
    registry.clear();
    ordering.clear();
    supplement = wMode = 0;
    version = 1.0f;
    const std::string text = DecompressName(name);
    if (text.empty()) return false;
    ParseCMapHeader(text, registry, ordering, supplement, wMode, version);
    return true;
}

// Single codes are tried first and so win over a range covering the same code. In a range from
// 0x20 at CID 1, code 0x41 gives 0x41 - 0x20 + 1 = 34. The result is -1 when nothing covers the
// code.
int32_t CMapCodeToCID(const TPredefCMap& map, uint32_t code) {
    if (const auto it = map.singleCodes.find(code); it != map.singleCodes.end()) return it->second;
    const auto& ranges = map.cidRanges;
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(ranges.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        const TCIDRange& r = ranges[static_cast<size_t>(mid)];
        if (code < r.low)
            hi = mid - 1;
        else if (code <= r.high)
            return TryCast<int32_t>(int64_t{code} - r.low + r.cid).value_or(-1);
        else
            lo = mid + 1;
    }
    return -1;
}

namespace {

// True when every byte of the code at the start of bytes lies within the
// bytes at the same place of the range's bounds. Ranges sharing a first
// byte (the four- and two-byte ranges of GBK2K) differ in a later byte.
bool CodeFitsRange(const TCSRange& r, std::string_view bytes) {
    // The size test must precede the loop, which reads r.bytes bytes; near the end of the input
    // fewer may remain.
    if (r.bytes < 1 || r.bytes > 4 || bytes.size() < static_cast<size_t>(r.bytes)) return false;
    for (int32_t k = 0; k < r.bytes; ++k) {
        const int32_t shift = 8 * (r.bytes - 1 - k);
        const uint8_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
        // Comparing byte by byte is stricter than comparing numbers. Bytes 90 30 lie between 8140
        // and FEFE as a number, but do not fit that range because 30 is below 40.
        if (b < ((r.low >> shift) & 0xFF) || b > ((r.high >> shift) & 0xFF)) return false;
    }
    return true;
}

// Tries a full fit first, then a match on the first byte alone, so that a malformed code is still
// consumed at the length its first byte announces. Otherwise one byte is taken. bytes must not be
// empty, and the result is at least 1, which keeps the loop in CMapSplitCodes moving.
size_t CodeLength(const TPredefCMap& map, std::string_view bytes) {
    for (const TCSRange& r : map.codeSpaces)
        if (CodeFitsRange(r, bytes)) return static_cast<size_t>(r.bytes);
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    for (const TCSRange& r : map.codeSpaces)
        if (b >= r.firstLow && b <= r.firstHigh) return static_cast<size_t>(std::clamp(r.bytes, 1, 4));
    return 1;
}

}  // namespace

std::vector<uint32_t> CMapSplitCodes(const TPredefCMap& map, std::string_view bytes) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < bytes.size();) {
        // A code cut off by the end of the input is shortened to the bytes left, so a lone final
        // 81 becomes code 0x81.
        const size_t length = std::min(CodeLength(map, bytes.substr(i)), bytes.size() - i);
        uint32_t code = 0;
        // The first byte is the most significant: 81 40 gives 0x8140. CodeLength returns at most
        // 4, so no byte is shifted out.
        for (size_t k = 0; k < length; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

std::vector<uint16_t> CMapDecodeToCIDs(const TPredefCMap& map, std::string_view bytes) {
    std::vector<uint16_t> cids;
    for (uint32_t code : CMapSplitCodes(map, bytes)) {
        // A code without a CID comes back as -1, fails the cast and is dropped. The result can
        // thus be shorter than the list of codes, and positions in the two need not match.
        if (const std::optional<uint16_t> cid = TryCast<uint16_t>(CMapCodeToCID(map, code)))
            cids.push_back(*cid);
    }
    return cids;
}

}  // namespace zorva
