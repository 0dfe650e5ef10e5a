// Turning UTF-16 text into the glyph ids of a program font and recording
// the glyphs used, for subsetting and for the /ToUnicode map.

#include "text/doc_fonts.h"

namespace zorva {

namespace {

std::map<uint16_t, uint32_t>& UsedGlyphsOf(FontTables& tables, size_t program) {
    if (tables.usedGlyphs.size() <= program) tables.usedGlyphs.resize(program + 1);
    return tables.usedGlyphs[program];
}

}  // namespace

std::string DocFonts::EncodeGIDs(int32_t program, std::u16string_view text) {
    if (program < 0 || static_cast<size_t>(program) >= tables.ttFonts.size()) return {};
    const ZorvaTTFont& font = tables.ttFonts[static_cast<size_t>(program)];
    auto& used = UsedGlyphsOf(tables, static_cast<size_t>(program));
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodePoint(text, i);
        const uint16_t g = GetCodePointGlyphID(font, cp);
        // .notdef stands for no character at all; mapping it would hand
        // text extraction whichever character happened to miss last.
        if (g != 0) used[g] = cp;
        out += static_cast<char>(g >> 8);
        out += static_cast<char>(g & 0xFF);
    }
    return out;
}

int32_t DocFonts::UpdateCurrentSubset(std::u16string_view text) {
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || !entry->isTrueType || entry->ttIndex < 0 ||
        static_cast<size_t>(entry->ttIndex) >= tables.ttFonts.size() || text.empty())
        return 0;
    const ZorvaTTFont& font = tables.ttFonts[static_cast<size_t>(entry->ttIndex)];
    auto& used = UsedGlyphsOf(tables, static_cast<size_t>(entry->ttIndex));
    int32_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const uint32_t cp = NextCodePoint(text, i);
        const uint16_t g = GetCodePointGlyphID(font, cp);
        if (g == 0) continue;
        used[g] = cp;
        count += static_cast<int32_t>(i - start);
    }
    return count;
}

}  // namespace zorva
