/*
 * Picks a host font family from a font's name and reads the family name stored in an sfnt font
 * program. MapStdFontH folds the name to lower case and takes the first matching row of a fixed
 * rule table. TTNameTableFamilyH goes from the table directory to the name table and then through
 * its records, checking each range before it reads. The functions share no mutable state, so they
 * can be called in any order.
 */
#include "render/assembly/std_font_map.h"

#include <cstdint>
#include <initializer_list>

namespace zorva {

namespace {

struct FamilyRule {
    std::initializer_list<const char*> parts;
    const char* family;
};

// Order matters: "serif" must win over "sans" (MicrosoftSansSerif) and
// "mono" over "sans" (NotoSansMono).
const FamilyRule kFamilyRules[] = {
    {{"palatino", "book antiqua"}, "Palatino Linotype"},
    {{"georgia"}, "Georgia"},
    {{"cambria"}, "Cambria"},
    {{"times", "roman", "serif", "minion", "garamond"}, "Times New Roman"},
    {{"courier", "consol", "mono"}, "Courier New"},
    {{"verdana"}, "Verdana"},
    {{"tahoma"}, "Tahoma"},
    {{"calibri"}, "Calibri"},
    {{"arial", "helvetica", "sans"}, "Arial"},
    {{"symbol"}, "Symbol"},
};

// Big-endian fields of the program; the callers check the bounds first.
uint32_t U16At(std::string_view d, size_t at) {
    // Going through uint8_t keeps bytes of 0x80 and above from sign-extending where char is
    // signed; bytes 01 02 give 258.
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 8 | static_cast<uint8_t>(d[at + 1]);
}
uint32_t U32At(std::string_view d, size_t at) { return U16At(d, at) << 16 | U16At(d, at + 2); }

// True when len bytes from at lie within the data, without overflow.
bool Within(std::string_view d, uint64_t at, uint64_t len) { return at <= d.size() && len <= d.size() - at; }

}  // namespace

bool Has(const std::string& text, const char* part) {
    return text.find(std::string_view(part)) != std::string::npos;
}

bool MapStdFontH(const std::string& name, std::string& family, bool& bold, bool& italic) {
    std::string lower = name;
    // Folds ASCII letters only, independent of the locale, so the parts in kFamilyRules must be
    // lower case to match.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bold = Has(lower, "bold");
    italic = Has(lower, "italic") || Has(lower, "oblique");
    // "LiberationMono-BoldOblique" reaches the "mono" row and gives Courier New, with bold and
    // italic both set above.
    for (const FamilyRule& rule : kFamilyRules) {
        for (const char* part : rule.parts) {
            if (Has(lower, part)) {
                family = rule.family;
                return true;
            }
        }
    }
    family = name;
    return false;
}

std::string TTNameTableFamilyH(std::string_view program) {
    const std::string_view d = program;
    if (d.size() < 12) return {};
    const uint32_t numTables = U16At(d, 4);
    uint64_t table = 0;
    bool found = false;
    for (uint32_t i = 0; i < numTables; ++i) {
        // 16-byte directory records follow the 12-byte header; 64-bit sums keep large offsets from
        // wrapping before Within sees them.
        const uint64_t rec = 12 + uint64_t{16} * i;
        if (!Within(d, rec, 16)) break;
        if (d.substr(static_cast<size_t>(rec), 4) == "name") {
            table = U32At(d, static_cast<size_t>(rec) + 8);
            found = true;
            break;
        }
    }
    if (!found || !Within(d, table, 6)) return {};
    const size_t t = static_cast<size_t>(table);
    const uint32_t count = U16At(d, t + 2);
    const uint64_t storage = table + U16At(d, t + 4);
    std::string family;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = table + 6 + uint64_t{12} * i;
        if (!Within(d, rec, 12)) break;
        const size_t r = static_cast<size_t>(rec);
        const uint32_t platform = U16At(d, r);
        const uint32_t nameId = U16At(d, r + 6);
        const uint32_t length = U16At(d, r + 8);
        const uint64_t at = storage + U16At(d, r + 10);
        // An unusable record is skipped rather than ending the search, so a later one can still
        // supply the name.
        if (nameId != 1 || !Within(d, at, length)) continue;
        const std::string_view bytes = d.substr(static_cast<size_t>(at), length);
        if (platform == 1) {
            // Kept as a fallback while the loop goes on looking for a platform 3 record.
            if (family.empty()) family = std::string(bytes);
        } else if (platform == 3) {
            // UTF-16BE: the low byte of each unit, a trailing odd byte dropped.
            family.clear();
            // Bytes 00 41 00 72 give "Ar".
            for (size_t k = 0; k + 1 < bytes.size(); k += 2) family.push_back(bytes[k + 1]);
            return family;
        }
    }
    return family;
}

std::string U16Narrow(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t u : s) out.push_back(static_cast<char>(static_cast<uint8_t>(u & 0xFF)));
    return out;
}

}  // namespace zorva
