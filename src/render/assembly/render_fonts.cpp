/*
 * Turns the document's font table into the renderer's font records. An entry with a Type 1 program
 * gets finished outlines and advances for 256 codes, a TrueType entry with a non-empty program
 * carries its bytes, and the rest keep just a name and family. Vertical writing is a second step,
 * independent of that choice, which adds default and per-glyph vertical metrics. Those cover the
 * codes or glyphs the tables list as used at the time of the call, so uses recorded later are
 * missing.
 */
#include "render/assembly/render_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/glyph_outline_type1.h"
#include "fonts/tt_font.h"
#include "fonts/type1_program.h"
#include "render/assembly/std_font_map.h"
#include "text/cid_widths.h"
#include "text/doc_fonts.h"
#include "text/width_overrides.h"

namespace zorva {

namespace {

// Null for an index outside the list, so an entry's index can be passed unchecked. The pointer
// goes into the vector itself and dies when that reallocates.
template <typename T>
const T* At(const std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

void FillType1Outlines(const Type1FontEntry& program, const std::vector<std::string>& standard, RFont& font) {
    font.HasOutlines = true;
    RGlyphTable::Table& glyphs = font.Glyphs.Edit();
    glyphs.assign(256, {});
    font.Advances.assign(256, 0);
    for (int32_t code = 0; code < 256; ++code) {
        // Fresh for each code, so whatever a failed call left behind cannot reach the next glyph.
        std::vector<RGlyphContour> contours;
        int32_t advance = 0;
        // A glyph the program lacks keeps an empty outline and advance 0.
        if (!Type1GlyphContoursH(program.glyphNames, program.charStrings, program.subrs, program.encoding,
                                 standard, code, contours, advance))
            continue;
        font.Advances[static_cast<size_t>(code)] = advance;
        glyphs[static_cast<size_t>(code)] = std::move(contours);
    }
}

const CIDFontEntry* CIDFontOf(const FontTables& tables, const FontEntry& entry) {
    if (!entry.isCID || entry.cidIndex < 0 || static_cast<size_t>(entry.cidIndex) >= tables.cidFonts.size())
        return nullptr;
    return &tables.cidFonts[static_cast<size_t>(entry.cidIndex)];
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t Metric(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The vertical metrics a CID font that writes vertically is saved with:
// one /W2 entry per CID that text used, origins at the program's ascender.
void FillCIDVertical(const FontTables& tables, size_t index, const CIDFontEntry& font, RFont& rec) {
    const int32_t v = Metric(CIDVerticalOrigin1000(font));
    rec.DW2 = {v, -1000};
    TCID2Uni map;
    // The map is loaded only for a font with its program loaded and no ucs2 flag; otherwise
    // CIDGlyphFor gets null.
    const bool mapLoaded = font.programLoaded && !font.ucs2 && LoadCID2Unicode(font.ordering, map);
    const std::map<uint16_t, int32_t> overrides = CIDWidthOverrides(tables, index);
    std::set<int32_t> seen;
    for (uint32_t code : font.usedCodes) {
        const int32_t cid = CMapCodeToCID(font.cmap, code);
        // Several codes can lead to one CID; the first one met supplies its metrics and later ones
        // are dropped.
        if (cid < 0 || !seen.insert(cid).second) continue;
        const CIDGlyph glyph = CIDGlyphFor(font, code, cid, mapLoaded ? &map : nullptr);
        const auto overridden = overrides.find(static_cast<uint16_t>(cid));
        const int64_t width = overridden != overrides.end() ? overridden->second : glyph.width;
        // A range of one CID: the downward advance, then the origin, centred by half the width.
        // Width 500, height 1000 and v 880 give -1000, 250, 880.
        rec.W2.push_back(RVMetric{static_cast<uint32_t>(cid), static_cast<uint32_t>(cid),
                                  Metric(-glyph.height), Metric(width / 2), v});
    }
}

// The same for a TrueType or OpenType font, whose CIDs are glyph ids:
// every used glyph and glyph 0, which text shows for missing characters.
void FillGlyphVertical(const FontTables& tables, size_t index, const ZorvaTTFont& program, RFont& rec) {
    // Guards the divisions below; without it the ascender, the heights and any width lacking an
    // override become 1000.
    const bool usable = program.loaded && program.unitsPerEm != 0;
    // Font units to 1/1000 em, truncated as the saved arrays have them.
    const auto thousandths = [&](int value) -> int64_t {
        return usable ? static_cast<int64_t>(static_cast<uint32_t>(value) * 1000u / program.unitsPerEm)
                      : 1000;
    };
    // Rounded, unlike thousandths: 1802 units of 2048 are 879.88, so 880 here but 879 there.
    const int32_t v =
        usable ? Metric(std::lround(static_cast<double>(program.ascender) * 1000.0 / program.unitsPerEm))
               : 1000;
    rec.DW2 = {v, -1000};
    const auto p = static_cast<size_t>(tables.fonts[index].ttIndex);
    if (p >= tables.usedGlyphs.size() || tables.usedGlyphs[p].empty()) return;
    std::vector<uint16_t> glyphs;
    for (const auto& [g, cp] : tables.usedGlyphs[p]) glyphs.push_back(g);
    // Looking only at the front relies on the used glyphs coming in ascending order; a 0 further
    // back would be entered twice.
    if (glyphs.front() != 0) glyphs.insert(glyphs.begin(), 0);
    const std::map<uint16_t, int32_t> overrides = GlyphWidthOverrides(tables, index);
    for (uint16_t g : glyphs) {
        const auto overridden = overrides.find(g);
        const int64_t width =
            overridden != overrides.end() ? overridden->second : thousandths(GetGlyphAdvance(program, g));
        const int64_t height = usable ? thousandths(GetGlyphAdvanceV(program, g)) : 1000;
        rec.W2.push_back(RVMetric{g, g, Metric(-height), Metric(width / 2), v});
    }
}

}  // namespace

void FillRenderFontsH(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const FontTables& tables = doc.Part<DocFonts>().tables;
    std::vector<std::string> standard;  // for accented glyphs, filled on first need
    for (size_t index = 0; index < tables.fonts.size(); ++index) {
        const FontEntry& entry = tables.fonts[index];
        RFont font;
        font.Name = entry.alias;
        font.Family = entry.name;
        font.UnitsPerEm = 1000;
        // A valid Type 1 index wins over the TrueType test.
        if (const Type1FontEntry* program = At(tables.type1Fonts, entry.type1Index)) {
            if (standard.empty()) FillStandardEncoding(standard);
            FillType1Outlines(*program, standard, font);
        } else if (const ZorvaTTFont* tt = entry.isTrueType ? At(tables.ttFonts, entry.ttIndex) : nullptr;
                   tt && !tt->program.empty()) {
            font.HasProgram = true;
            font.Family = U16Narrow(tt->familyName);
            font.Program = MakeFontProgram(tt->program);
        }
        // A CID entry is tried before TrueType here. The TrueType branch does not ask for a
        // non-empty program, so a font the rasterizer substitutes can still get vertical metrics.
        if (entry.vertical) {
            font.Vertical = true;
            if (const CIDFontEntry* cid = CIDFontOf(tables, entry))
                FillCIDVertical(tables, index, *cid, font);
            else if (const ZorvaTTFont* tt = entry.isTrueType ? At(tables.ttFonts, entry.ttIndex) : nullptr)
                FillGlyphVertical(tables, index, *tt, font);
        }
        // Reached for every entry, even one with only names: record order mirrors the table, and
        // leaving one out would shift all that follow.
        bundle.Fonts.push_back(std::move(font));
    }
}

}  // namespace zorva
