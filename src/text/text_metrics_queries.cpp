// What the active font measures vertically, its kerning, and which
// characters a font cannot show.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "text/doc_fonts.h"
#include "text/glyph_outline_query.h"
#include "text/text_output.h"

namespace zorva {

namespace {

struct VerticalMetrics {
    double ascent, descent, capHeight;  // 1/1000 em, descent positive
};

// Fonts without a program: by the first family their lookup name contains.
VerticalMetrics TableMetrics(const std::string& name) {
    struct Row {
        const char* part;
        VerticalMetrics m;
    };
    // Rows are tried in order and the first match wins. ZapfDingbats fits two rows, but both hold
    // the same numbers. Helvetica at 12 points gets an ascent of 718 / 1000 * 12 = 8.616.
    static constexpr std::array<Row, 6> kRows{{{"helvetica", {718, 207, 718}},
                                               {"times", {683, 217, 662}},
                                               {"courier", {629, 157, 562}},
                                               {"symbol", {692, 14, 673}},
                                               {"zapf", {724, 139, 692}},
                                               {"dingbat", {724, 139, 692}}}};
    const std::string lower = AnsiLowerCase(name);
    for (const Row& row : kRows)
        if (lower.find(row.part) != std::string::npos) return row.m;
    // A name without a listed family measures 0 in all three metrics.
    return {0, 0, 0};
}

// Null means the entry is not TrueType or its index is out of range. The loaded flag and
// unitsPerEm are not looked at, so callers that divide by unitsPerEm test them first. The pointer
// goes into ttFonts and holds only until that vector reallocates.
const ZorvaTTFont* ProgramOfEntry(const DocFonts& fonts, const FontEntry& entry) {
    const auto& programs = fonts.tables.ttFonts;
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry.ttIndex)];
}

// One of the three metrics in points; which = 0 ascent, 1 descent, 2 cap height.
double VerticalMetric(const DocFonts& fonts, int which) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry) return 0;
    const double size = fonts.fontSize;
    // A TrueType entry without a usable program gives 0; it does not fall back on the family
    // table.
    if (entry->isTrueType) {
        const ZorvaTTFont* p = ProgramOfEntry(fonts, *entry);
        if (!p || !p->loaded || p->unitsPerEm == 0) return 0;
        // Programs store the descender as a negative number, and abs matches it to the table. -434
        // units of 2048 at 10 points give 434 / 2048 * 10 = 2.12.
        const double units = which == 0 ? p->ascender : which == 1 ? std::abs(p->descender) : p->capHeight;
        return units / p->unitsPerEm * size;
    }
    const VerticalMetrics m = TableMetrics(entry->name);
    return (which == 0 ? m.ascent : which == 1 ? m.descent : m.capHeight) / 1000 * size;
}

// Characters every standard font shows through Windows-1252.
bool AnsiAvailable(char16_t u) {
    static constexpr std::array<char16_t, 27> kHigh{0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E,
                                                    0x0192, 0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019,
                                                    0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022,
                                                    0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};
    // 127 to 159 fail here and are not in kHigh either, so they count as missing; control
    // characters below 32 count as shown.
    if (u <= 126 || (u >= 160 && u <= 255)) return true;
    return std::find(kHigh.begin(), kHigh.end(), u) != kHigh.end();
}

}  // namespace

double TextOutput::GetFontAscent() const { return VerticalMetric(Fonts(), 0); }
double TextOutput::GetFontDescent() const { return VerticalMetric(Fonts(), 1); }
double TextOutput::GetFontCapHeight() const { return VerticalMetric(Fonts(), 2); }

// The OS/2 values of a program win over the leading set in the drawing state. The descender is
// negative, so subtracting it adds its depth: 1491 + 307 + 431 = 2229 units of 2048 at 12 points
// give 13.06. Other fonts use a positive set leading, or else the font size.
double TextOutput::GetTypoLeading() const {
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    const double leading = doc_.Part<Drawing>().state.leading;
    if (!entry) return leading > 0 ? leading : 0;
    const ZorvaTTFont* p = ProgramOfEntry(fonts, *entry);
    if (p && p->loaded && p->hasOS2 && p->unitsPerEm != 0)
        return (p->typoAscender + p->typoLineGap - p->typoDescender) / static_cast<double>(p->unitsPerEm) *
               fonts.fontSize;
    return leading > 0 ? leading : fonts.fontSize;
}

// Looks up the glyphs of the two units in the kerning pairs of the program and scales the result,
// so the font size plays no part: -150 units of 2048 give -73.24, rounded to -73.
int32_t TextOutput::GetKerningPair(std::u16string_view text) const {
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (text.size() < 2 || !entry) return 0;
    const ZorvaTTFont* p = ProgramOfEntry(fonts, *entry);
    if (!p || !p->loaded || p->unitsPerEm == 0 || p->kernPairs.empty()) return 0;
    const int k = GetKerningTTF(*p, GetCharGlyphID(*p, text[0]), GetCharGlyphID(*p, text[1]));
    if (k == 0) return 0;
    return static_cast<int32_t>(RoundHalfEven(k * 1000.0 / p->unitsPerEm));
}

bool TextOutput::GetGlyphOutlineH(uint32_t code, const float*& points, uint32_t& count, int32_t& width) {
    return ActiveType1GlyphOutline(Fonts(), code, flow.outline, points, count, width);
}

// Tests the font of the handle, which need not be the active one. The old list is cleared before
// any check, so an unknown handle leaves it empty. A missing character that occurs twice is
// recorded and counted twice.
int32_t TextOutput::TestGlyphsH(int32_t fontHandle, std::u16string_view text) {
    std::vector<uint32_t>& missing = flow.missingGlyphs;
    missing.clear();
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.GetFontEntryByHandle(fontHandle);
    if (!entry || text.empty()) return 0;
    if (const ZorvaTTFont* p = ProgramOfEntry(fonts, *entry)) {
        for (char16_t u : text)
            if (GetCharGlyphID(*p, u) == 0) missing.push_back(u);
    } else {
        // These fonts have their own character sets, so the Windows-1252 test does not apply and
        // nothing is reported.
        if (entry->name.find("Symbol") != std::string::npos ||
            entry->name.find("ZapfDingbats") != std::string::npos)
            return 0;
        for (char16_t u : text)
            if (!AnsiAvailable(u)) missing.push_back(u);
    }
    return static_cast<int32_t>(missing.size());
}

// The pointer goes into flow.missingGlyphs: the next TestGlyphsH or a reset invalidates it.
const uint32_t* TextOutput::MissingGlyphsPtr(int32_t& count) const {
    const auto& missing = flow.missingGlyphs;
    count = static_cast<int32_t>(std::min<size_t>(missing.size(), INT32_MAX));
    return missing.empty() ? nullptr : missing.data();
}

}  // namespace zorva
