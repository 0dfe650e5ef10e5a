// The public records of the document's fonts and their enumeration.

#include <algorithm>

#include "fonts/font_pub.h"
#include "text/doc_fonts.h"
#include "text/program_fonts.h"

namespace zorva {

namespace {

void FillProgramMetrics(const ZorvaTTFont& program, FntPub& record) {
    record.hasTTProgram = 1;
    SetFntPubText(record.family, LowBytes(program.familyName));
    record.unitsPerEm = program.unitsPerEm != 0 ? program.unitsPerEm : 1000;
    record.ascent = program.ascender;
    record.descent = program.descender;
    record.capHeight = program.capHeight;
    uint16_t fallback = program.unitsPerEm != 0 ? static_cast<uint16_t>(program.unitsPerEm / 2) : 500;
    if (!program.advances.empty()) fallback = program.advances[0];
    for (size_t code = 0; code < 256; ++code) {
        const uint16_t glyph = code < program.charToGlyph.size() ? program.charToGlyph[code] : 0;
        record.widths[code] =
            glyph != 0 && glyph < program.advances.size() ? program.advances[glyph] : fallback;
    }
}

void FillEstimatedMetrics(const std::string& name, FntPub& record) {
    SetFntPubText(record.family, name);
    record.unitsPerEm = 1000;
    record.ascent = 718;
    record.descent = -207;
    record.capHeight = 662;
    uint16_t width = 500;
    if (name.find("Courier") != std::string::npos)
        width = 600;
    else if (name.find("Times") != std::string::npos)
        width = 444;
    std::fill(std::begin(record.widths), std::end(record.widths), width);
    record.widths[32] = 250;
}

}  // namespace

std::unique_ptr<FntPub> DocFonts::BuildFntPub(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= tables.fonts.size()) return nullptr;
    const FontEntry& entry = tables.fonts[static_cast<size_t>(position)];
    auto record = std::make_unique<FntPub>(EmptyFntPub());
    SetFntPubText(record->fontName, entry.name);
    record->fontSize = entry.size;
    record->isTrueType = entry.isTrueType ? 1 : 0;
    record->style = FntPubStyleOf(entry.name);
    const bool hasProgram =
        entry.isTrueType && entry.ttIndex >= 0 && static_cast<size_t>(entry.ttIndex) < tables.ttFonts.size();
    if (hasProgram)
        FillProgramMetrics(tables.ttFonts[static_cast<size_t>(entry.ttIndex)], *record);
    else
        FillEstimatedMetrics(entry.name, *record);
    return record;
}

int32_t DocFonts::EnumDocFontsH(void* userData, EnumDocFontsCallback callback) {
    const auto& entries = tables.fonts;
    if (!callback) return static_cast<int32_t>(entries.size());
    fontPubs.clear();
    int32_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        fontPubs.push_back(BuildFntPub(static_cast<int32_t>(i)));
        // The name is copied: the callback may change the font table.
        const FontEntry& entry = tables.fonts[i];
        const std::string name = entry.name;
        const bool trueType = entry.isTrueType;
        callback(userData, fontPubs.back().get(), trueType ? 1 : 2, name.c_str(), name.c_str(),
                 trueType ? -1 : 0, 0, 0);
        ++count;
    }
    return count;
}

}  // namespace zorva
