/*
 * Writes the PostScript text of a CID font's encoding CMap: a header naming the character
 * collection, the codespace ranges, then the ranges that map codes to CIDs. Codes come from the
 * font's record of used codes, take their CID from its parsed CMap and their byte length from its
 * codespace, and are merged into runs before they are printed in hex. The same length rule serves
 * a caller that appends a single code, so a code is spelled alike in both places.
 */
#include "text/cid_encoding_cmap.h"

#include <algorithm>
#include <vector>

namespace zorva {

namespace {

void AppendHexByte(std::string& out, uint32_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(b >> 4) & 0xF];
    out += kDigits[b & 0xF];
}

// Takes the first range whose length holds the code and whose first-byte bounds hold its lead
// byte; later bytes are not compared. A code that no range takes counts as one byte below 256,
// else two. Four-byte ranges skip the shift, as shifting a 32-bit value by 32 is undefined.
int32_t CodeBytes(const TPredefCMap& cmap, uint32_t code) {
    for (const TCSRange& r : cmap.codeSpaces) {
        if (r.bytes < 1 || r.bytes > 4 || (r.bytes < 4 && code >> (8 * r.bytes) != 0)) continue;
        const uint32_t lead = (code >> (8 * (r.bytes - 1))) & 0xFF;
        if (lead >= r.firstLow && lead <= r.firstHigh) return r.bytes;
    }
    return code < 256 ? 1 : 2;
}

void AppendBytes(std::string& out, uint32_t value, int32_t bytes) {
    for (int32_t i = bytes - 1; i >= 0; --i) AppendHexByte(out, (value >> (8 * i)) & 0xFF);
}

struct CidRun {
    uint32_t low = 0;
    uint32_t high = 0;
    int32_t bytes = 0;
    int32_t cid = 0;
};

}  // namespace

// The code must fit in its length: the two-byte Shift-JIS code 967B is not
// the one-byte code 7B.
void AppendCIDCode(std::string& out, const TPredefCMap& cmap, uint32_t code) {
    AppendBytes(out, code, CodeBytes(cmap, code));
}

std::string CIDEncodingCMapText(const CIDFontEntry& font) {
    const std::string wmode = std::to_string(font.wMode == 1 ? 1 : 0);
    std::string out =
        "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n12 dict begin\n"
        "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (" +
        font.registry + ") def\n/Ordering (" + font.ordering + ") def\n/Supplement " +
        std::to_string(font.supplement) + " def\nend def\n/CMapName /" + font.cmapName +
        " def\n/CMapType 1 def\n/WMode " + wmode + " def\n";
    std::vector<const TCSRange*> spaces;
    for (const TCSRange& r : font.cmap.codeSpaces)
        if (r.bytes >= 1 && r.bytes <= 4) spaces.push_back(&r);
    // A CMap section may hold at most 100 entries and states its own count, so 250 ranges become
    // sections of 100, 100 and 50.
    for (size_t start = 0; start < spaces.size(); start += 100) {
        const size_t end = std::min(spaces.size(), start + 100);
        out += std::to_string(end - start) + " begincodespacerange\n";
        for (size_t i = start; i < end; ++i) {
            out += '<';
            AppendBytes(out, spaces[i]->low, spaces[i]->bytes);
            out += "> <";
            AppendBytes(out, spaces[i]->high, spaces[i]->bytes);
            out += ">\n";
        }
        out += "endcodespacerange\n";
    }
    // Runs of codes mapping to consecutive CIDs; a run stays within one
    // last byte so that it reads the same as a one-dimensional range.
    std::vector<CidRun> runs;
    for (uint32_t code : font.usedCodes) {
        const int32_t cid = CMapCodeToCID(font.cmap, code);
        if (cid < 0) continue;
        const int32_t bytes = CodeBytes(font.cmap, code);
        if (!runs.empty()) {
            CidRun& last = runs.back();
            // Codes 8140 and 8141 with CIDs 700 and 701 share a run, and 8142 joins only with CID
            // 702. 81FF and 8200 stay apart because their upper bytes differ. Only the last run is
            // tried, so neighbours merge only when they are visited in ascending order.
            if (last.bytes == bytes && code == last.high + 1 && (code >> 8) == (last.low >> 8) &&
                cid == last.cid + static_cast<int32_t>(code - last.low)) {
                last.high = code;
                continue;
            }
        }
        runs.push_back({code, code, bytes, cid});
    }
    for (size_t start = 0; start < runs.size(); start += 100) {
        const size_t end = std::min(runs.size(), start + 100);
        out += std::to_string(end - start) + " begincidrange\n";
        for (size_t i = start; i < end; ++i) {
            out += '<';
            AppendBytes(out, runs[i].low, runs[i].bytes);
            out += "> <";
            AppendBytes(out, runs[i].high, runs[i].bytes);
            out += "> " + std::to_string(runs[i].cid) + "\n";
        }
        out += "endcidrange\n";
    }
    return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

}  // namespace zorva
