/*
 * Turns the bfchar and bfrange blocks of CMap text into a map from character code to UTF-16 text.
 * The parser makes two passes over the same text, single codes first and ranges second, and both
 * write into one map, so the pass order decides which entry wins. The block readers move a shared
 * position through TuReadHex, and each stops its block at the first token it cannot use, keeping
 * what it has stored so far.
 */
#include "content/tounicode_map.h"

#include "fonts/cmap_predefined.h"

namespace zorva {

namespace {

int Nibble(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Ranges expand into one entry per code; a map of real fonts stays far
// below this, and hostile text cannot grow it without bound.
constexpr size_t kMaxMapEntries = size_t{1} << 18;

// Only the last four bytes count, so <41> and <0041> are one code.
uint32_t CodeOf(std::string_view bytes) {
    uint32_t code = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended, which would set all the higher
    // bits of the code.
    for (char ch : bytes) code = (code << 8) | static_cast<uint8_t>(ch);
    return code;
}

void ReadCharBlock(std::string_view text, size_t pos, size_t end, ToUnicodeMap& map) {
    std::string source;
    std::string target;
    while (pos < end) {
        if (!TuReadHex(text, pos, source) || pos >= end) return;
        if (!TuReadHex(text, pos, target)) return;
        // An empty target is stored too, so the code is known but has no text.
        map[CodeOf(source)] = TuToUni(target);
    }
}

void ReadRangeBlock(std::string_view text, size_t pos, size_t end, ToUnicodeMap& map) {
    std::string bytes;
    while (pos < end) {
        cmap_scan::SkipWhite(text, end, pos);
        if (pos >= end || text[pos] != '<') return;
        // The bounds are inclusive: <0010> <0012> <0041> maps 0x10 to A, 0x11 to B and 0x12 to C.
        const uint32_t low = TuReadHex(text, pos, bytes) ? CodeOf(bytes) : 0;
        const uint32_t high = TuReadHex(text, pos, bytes) ? CodeOf(bytes) : 0;
        cmap_scan::SkipWhite(text, end, pos);
        if (pos >= end) return;
        if (text[pos] == '<') {
            if (!TuReadHex(text, pos, bytes)) return;
            const std::u16string first = TuToUni(bytes);
            // A range may add up to 65,536 entries; reversed or longer ones
            // add none.
            if (high < low || high - low > 65535 || first.empty()) continue;
            if (map.size() + (high - low) >= kMaxMapEntries) continue;
            // The counter is 64 bits wide because a 32-bit one would wrap at high = 0xFFFFFFFF and
            // never end the loop.
            for (uint64_t c = low; c <= high; ++c) {
                std::u16string value = first;
                // Only the last unit steps, modulo 65,536; units before it, such as a high
                // surrogate, stay the same.
                value.back() = static_cast<char16_t>(value.back() + static_cast<uint16_t>(c - low));
                map[static_cast<uint32_t>(c)] = std::move(value);
            }
        } else if (text[pos] == '[') {
            ++pos;
            uint32_t code = low;
            // The number of strings in the array decides how many codes are set; high is not
            // consulted.
            while (true) {
                cmap_scan::SkipWhite(text, end, pos);
                if (pos >= end) break;
                if (text[pos] == ']') {
                    ++pos;
                    break;
                }
                if (text[pos] != '<' || !TuReadHex(text, pos, bytes)) break;
                // A full map still reads on to the closing bracket, so the next range starts at
                // the right place.
                if (map.size() >= kMaxMapEntries) continue;
                map[code++] = TuToUni(bytes);
            }
        } else {
            return;
        }
    }
}

}  // namespace

bool TuReadHex(std::string_view text, size_t& pos, std::string& out) {
    out.clear();
    while (pos < text.size() && static_cast<uint8_t>(text[pos]) <= 0x20) ++pos;
    if (pos >= text.size() || text[pos] != '<') return false;
    ++pos;
    // -1 means no first nibble is waiting; it survives skipped bytes, so <4 1> still gives 0x41.
    int high = -1;
    while (pos < text.size() && text[pos] != '>') {
        const int v = Nibble(text[pos++]);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    if (pos < text.size()) ++pos;
    return true;
}

std::u16string TuToUni(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                            static_cast<uint8_t>(bytes[i + 1])));
    return out;
}

ToUnicodeMap ParseToUnicodeMapH(std::string_view text) {
    ToUnicodeMap map;
    cmap_scan::ForEachBlock(text, "beginbfchar", "endbfchar",
                            [&](size_t pos, size_t end) { ReadCharBlock(text, pos, end, map); });
    cmap_scan::ForEachBlock(text, "beginbfrange", "endbfrange",
                            [&](size_t pos, size_t end) { ReadRangeBlock(text, pos, end, map); });
    return map;
}

}  // namespace zorva
