// The public records of the document's fonts and their enumeration.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "fonts/cid_to_unicode.h"
#include "fonts/font_pub.h"
#include "fonts/std14_fonts.h"
#include "foundation/unicode_text.h"
#include "text/cid_widths.h"
#include "text/doc_fonts.h"
#include "text/program_fonts.h"
#include "text/width_overrides.h"

namespace zorva {

namespace {

uint16_t ClampedWidth(int64_t width) { return static_cast<uint16_t>(std::clamp<int64_t>(width, 0, 0xFFFF)); }

// Program fonts show 8-bit text as Windows-1252, so each code gets the
// advance of the glyph of its Windows-1252 character, as measurement does.
void FillProgramMetrics(const ZorvaTTFont& program, FntPub& record) {
    record.hasTTProgram = 1;
    SetFntPubText(record.family, LowBytes(program.familyName));
    record.unitsPerEm = program.unitsPerEm != 0 ? program.unitsPerEm : 1000;
    record.ascent = program.ascender;
    record.descent = program.descender;
    record.capHeight = program.capHeight;
    const uint16_t none = program.unitsPerEm != 0 ? static_cast<uint16_t>(program.unitsPerEm / 2) : 500;
    for (size_t code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const std::u16string unit = WinAnsiDecode(std::string_view(&byte, 1));
        const uint16_t glyph = GetCodePointGlyphID(program, unit.empty() ? 0 : unit[0]);
        record.widths[code] = program.advances.empty() ? none : ClampedWidth(GetGlyphAdvance(program, glyph));
    }
}

void FillType1Metrics(const Type1FontEntry& font, FntPub& record) {
    record.unitsPerEm = 1000;
    record.ascent = font.ascent;
    record.descent = font.descent;
    record.capHeight = font.capHeight;
    // A code without a width is written, and measured, as 0.
    for (size_t code = 0; code < 256; ++code) record.widths[code] = ClampedWidth(font.widths[code]);
}

// Standard fonts carry the standard metrics; names that no standard font
// answers to keep the estimate that measures them.
void FillStandardMetrics(const std::string& name, FntPub& record) {
    record.unitsPerEm = 1000;
    record.ascent = 718;
    record.descent = -207;
    record.capHeight = 662;
    const Std14Font cls = Std14FontOf(name);
    uint16_t estimate = 500;
    if (name.find("Courier") != std::string::npos)
        estimate = 600;
    else if (name.find("Times") != std::string::npos)
        estimate = 444;
    for (size_t code = 0; code < 256; ++code)
        record.widths[code] =
            cls != 0 ? ClampedWidth(Std14CharWidth(cls, static_cast<uint8_t>(code))) : estimate;
}

// A CID font's codes take two bytes each in the common CMaps and every CID
// is 1000/1000 em wide by default: half of that per byte keeps the 8-bit
// sum of a code at its default width. The 2-byte widths themselves are in
// data, as the font's /W gives them.
void FillCIDMetrics(const CIDFontEntry& font, const std::map<uint16_t, int32_t>& overrides,
                    FntPubCidData& data, FntPub& record) {
    record.unitsPerEm = 1000;
    record.ascent = 718;
    record.descent = -207;
    record.capHeight = 662;
    std::fill(std::begin(record.widths), std::end(record.widths), uint16_t{500});
    record.isCID = 1;
    record.ucs2 = font.ucs2 ? 1 : 0;
    data.cmap = &font.cmap;
    data.widths.clear();
    record.cmap = &data;
    if (!font.ucs2) record.cid2uni = &font.cid2uni;
    const bool measurable = font.programLoaded && font.ttProgram.loaded && font.ttProgram.unitsPerEm != 0;
    if (!measurable && overrides.empty()) return;
    const TCID2Uni* map = font.cid2uni.loaded ? &font.cid2uni : nullptr;
    data.widths.assign(0x10000, 1000);
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const int32_t cid = CMapCodeToCID(font.cmap, code);
        if (cid < 0 || cid > 0xFFFF) continue;
        const auto it = overrides.find(static_cast<uint16_t>(cid));
        data.widths[code] = it != overrides.end() ? ClampedWidth(it->second)
                                                  : ClampedWidth(CIDGlyphFor(font, code, cid, map).width);
    }
}

}  // namespace

std::unique_ptr<FntPub> DocFonts::BuildFntPub(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= tables.fonts.size()) return nullptr;
    const FontEntry& entry = tables.fonts[static_cast<size_t>(position)];
    auto record = std::make_unique<FntPub>(EmptyFntPub());
    SetFntPubText(record->fontName, entry.name);
    SetFntPubText(record->family, entry.name);
    record->fontSize = entry.size;
    record->isTrueType = entry.isTrueType ? 1 : 0;
    record->style = FntPubStyleOf(entry.name);
    const auto inside = [](int32_t index, size_t size) {
        return index >= 0 && static_cast<size_t>(index) < size;
    };
    // Width overrides change how a font is measured and written, so the
    // record carries them too.
    const auto index = static_cast<size_t>(position);
    if (entry.isTrueType && inside(entry.ttIndex, tables.ttFonts.size())) {
        const ZorvaTTFont& program = tables.ttFonts[static_cast<size_t>(entry.ttIndex)];
        FillProgramMetrics(program, *record);
        const std::map<uint16_t, int32_t> overrides = GlyphWidthOverrides(tables, index);
        if (!overrides.empty() && program.unitsPerEm != 0)
            for (size_t code = 0; code < 256; ++code) {
                const char byte = static_cast<char>(code);
                const std::u16string unit = WinAnsiDecode(std::string_view(&byte, 1));
                const auto it = overrides.find(GetCodePointGlyphID(program, unit.empty() ? 0 : unit[0]));
                if (it != overrides.end())
                    record->widths[code] = ClampedWidth(
                        std::llround(it->second * static_cast<double>(program.unitsPerEm) / 1000));
            }
    } else if (entry.isCID && inside(entry.cidIndex, tables.cidFonts.size())) {
        if (pubCidData.size() <= index) pubCidData.resize(index + 1);
        if (!pubCidData[index]) pubCidData[index] = std::make_unique<FntPubCidData>();
        FillCIDMetrics(tables.cidFonts[static_cast<size_t>(entry.cidIndex)], CIDWidthOverrides(tables, index),
                       *pubCidData[index], *record);
    } else {
        if (!entry.isTrueType && !entry.isCID && inside(entry.type1Index, tables.type1Fonts.size()))
            FillType1Metrics(tables.type1Fonts[static_cast<size_t>(entry.type1Index)], *record);
        else
            FillStandardMetrics(entry.name, *record);
        // Standard fonts without a standard class are measured by estimate,
        // which overrides do not change.
        if (entry.type1Index >= 0 || Std14FontOf(entry.name) != 0)
            for (const auto& [code, width] : EntryWidthOverrides(tables, index))
                if (code < 256) record->widths[code] = ClampedWidth(width);
    }
    return record;
}

int32_t DocFonts::EnumDocFontsH(void* userData, EnumDocFontsCallback callback) {
    const auto& entries = tables.fonts;
    if (!callback) return static_cast<int32_t>(entries.size());
    livePubs = 0;
    // The records of CID fonts point at their CID-to-Unicode maps, loaded
    // the first time a record needs one.
    for (CIDFontEntry& font : tables.cidFonts)
        if (!font.ucs2 && !font.cid2uniLoaded) {
            LoadCID2Unicode(font.ordering, font.cid2uni);
            font.cid2uniLoaded = true;
        }
    int32_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::unique_ptr<FntPub> fresh = BuildFntPub(static_cast<int32_t>(i));
        if (i < fontPubs.size())
            *fontPubs[i] = *fresh;
        else
            fontPubs.push_back(std::move(fresh));
        livePubs = i + 1;
        // The name is copied: the callback may change the font table.
        const FontEntry& entry = tables.fonts[i];
        const std::string name = entry.name;
        const bool trueType = entry.isTrueType;
        callback(userData, fontPubs[i].get(), trueType ? 1 : 2, name.c_str(), name.c_str(), trueType ? -1 : 0,
                 0, 0);
        ++count;
    }
    return count;
}

}  // namespace zorva
