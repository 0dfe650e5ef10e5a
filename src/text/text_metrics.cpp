// Measuring text in the active font, and what the font table says about a font.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "document/doc.h"
#include "document/drawing.h"
#include "fonts/std14_fonts.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "text/program_fonts.h"

namespace zorva {

namespace {

// Estimated advance in 1/1000 em of a font without usable widths.
double EstimatedCharWidth(const FontEntry& entry) {
    if (entry.name.find("Courier") != std::string::npos) return 600;
    if (entry.name.find("Times") != std::string::npos) return 444;
    return 500;
}

// The standard width class that measures the entry, 0 when none does.
Std14Font MeasuringClass(const FontEntry& entry) {
    if (entry.isTrueType || entry.isCID || entry.type1Index >= 0) return 0;
    return Std14FontOf(entry.name);
}

template <class Text>
double Spacing(const DrawingState& drawing, const Text& text) {
    double extra = 0;
    const size_t n = text.size();
    if (drawing.charSpacing != 0 && n > 1) extra += drawing.charSpacing * static_cast<double>(n - 1);
    if (drawing.wordSpacing != 0)
        extra += drawing.wordSpacing * static_cast<double>(std::count(text.begin(), text.end(), 32));
    return extra;
}

uint64_t OverrideKey(int activeFont, uint32_t code) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(activeFont)) << 32) | code;
}

bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// The program of the active entry when it is a TrueType entry; measuring
// does not need the program to be loaded still, only its tables.
const ZorvaTTFont* ActiveProgram(const TRuzuvAduDoc& doc) {
    const FontEntry* entry = doc.ActiveFontEntry();
    const auto& programs = doc.content.fontTables.ttFonts;
    if (!entry || !entry->isTrueType || entry->ttIndex < 0 ||
        static_cast<size_t>(entry->ttIndex) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry->ttIndex)];
}

const ZorvaTTFont* ProgramOf(const TRuzuvAduDoc& doc, const FontEntry& entry) {
    const auto& programs = doc.content.fontTables.ttFonts;
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry.ttIndex)];
}

// Descriptor flags refined by what the program says about itself.
void RefineFromProgram(const ZorvaTTFont& p, bool& italic, bool& fixed, bool& serif, bool& symbolic) {
    if (p.italicAngle != 0 || (p.macStyle & 2) || (p.fsSelection & 1)) italic = true;
    fixed = fixed || p.isFixedPitch;
    if (p.hasPanose && p.panoseFamily == 2 && p.panoseProportion == 9) fixed = true;
    if (!p.advances.empty()) {
        uint16_t first = 0;
        bool uniform = true;
        for (uint16_t a : p.advances) {
            if (a == 0) continue;
            if (first == 0)
                first = a;
            else if (a != first)
                uniform = false;
        }
        if (first != 0 && uniform) fixed = true;
    }
    if (p.hasPanose && p.panoseFamily == 5) symbolic = true;
    if (p.hasPanose && p.panoseFamily == 2) {
        symbolic = false;
        serif = p.panoseSerif >= 2 && p.panoseSerif <= 10;
    }
}

}  // namespace

double TRuzuvAduDoc::GetTextWidthStr(std::string_view text) const {
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    // Program fonts draw 8-bit text through Windows-1252, so that is what
    // is measured, bytes 0x80 to 0x9F included.
    if (const ZorvaTTFont* program = ActiveProgram(*this))
        return CalcTextWidthTTW(*program, WinAnsiDecode(text), content.fontSize) +
               Spacing(Part<Drawing>().state, text) + CharWidthOverrideAdjustA(text);
    const Std14Font cls = MeasuringClass(*entry);
    const double w = cls != 0 ? Std14TextWidth1000(cls, text) / 1000.0 * content.fontSize
                              : GetTextWidth(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    return w + Spacing(Part<Drawing>().state, text) + CharWidthOverrideAdjustA(text);
}

double TRuzuvAduDoc::GetTextWidthStrW(std::u16string_view text) const {
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    if (const ZorvaTTFont* program = ActiveProgram(*this))
        return CalcTextWidthTTW(*program, text, content.fontSize) + Spacing(Part<Drawing>().state, text) +
               CharWidthOverrideAdjustW(text);
    const Std14Font cls = MeasuringClass(*entry);
    const double w =
        cls != 0 ? Std14TextWidth1000W(cls, text) / 1000.0 * content.fontSize
                 : static_cast<double>(text.size()) * EstimatedCharWidth(*entry) / 1000 * content.fontSize;
    return w + Spacing(Part<Drawing>().state, text) + CharWidthOverrideAdjustW(text);
}

double TRuzuvAduDoc::GetTextWidth(int32_t count) const {
    const FontEntry* entry = ActiveFontEntry();
    if (count <= 0 || !entry) return 0;
    return count * EstimatedCharWidth(*entry) / 1000 * content.fontSize;
}

bool TRuzuvAduDoc::SetCharWidthOverride(int32_t code, int32_t width) {
    if (code < 0 || code > 0xFFFF || !ActiveFontEntry()) return false;
    content.fontTables.charWidthOverrides[OverrideKey(content.currentFont, static_cast<uint32_t>(code))] =
        width;
    return true;
}

double TRuzuvAduDoc::CharWidthOverrideAdjustA(std::string_view text) const {
    std::u16string units;
    units.reserve(text.size());
    for (char c : text) units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return CharWidthOverrideAdjustW(units);
}

double TRuzuvAduDoc::CharWidthOverrideAdjustW(std::u16string_view text) const {
    const auto& overrides = content.fontTables.charWidthOverrides;
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || overrides.empty() || text.empty() || entry->isTrueType || entry->type1Index >= 0) return 0;
    const Std14Font cls = Std14FontOf(entry->name);
    if (cls == 0) return 0;
    double adjust = 0;
    for (char16_t u : text) {
        if (u > 255) continue;
        const auto it = overrides.find(OverrideKey(content.currentFont, u));
        if (it == overrides.end()) continue;
        adjust += (it->second - Std14CharWidth(cls, static_cast<uint8_t>(u))) / 1000.0 * content.fontSize;
    }
    return adjust;
}

bool TRuzuvAduDoc::GetFontInfoExH(uint32_t handle, std::string& family, std::string& psName,
                                  std::string& baseFont, std::string& path, uint32_t& vertical,
                                  uint32_t& flags, bool& trueType) const {
    const auto& fonts = content.fontTables.fonts;
    const FontEntry* entry = GetFontEntryByHandle(static_cast<int32_t>(handle));
    if (!entry && handle >= 1 && handle <= fonts.size()) entry = &fonts[handle - 1];
    if (!entry) return false;
    path = entry->filePath;
    vertical = entry->vertical ? 1 : 0;
    trueType = entry->isTrueType;
    const std::string lower = AnsiLowerCase(entry->name);
    const bool bold = ContainsAny(lower, {"bold"});
    bool italic = ContainsAny(lower, {"italic", "oblique"});
    bool serif = ContainsAny(lower, {"times", "serif", "georgia", "roman"});
    bool fixed = ContainsAny(lower, {"courier", "mono", "consol"});
    bool symbolic = ContainsAny(lower, {"symbol", "zapfdingbats", "dingbat", "wingding"});
    const ZorvaTTFont* program = ProgramOf(*this, *entry);
    if (program) RefineFromProgram(*program, italic, fixed, serif, symbolic);
    flags = (fixed ? 1u : 0u) + (serif ? 2u : 0u) + (symbolic ? 4u : 32u) + (italic ? 64u : 0u) +
            (bold ? 0x40000u : 0u);
    family = psName = baseFont = entry->name;
    if (program) {
        family = LowBytes(program->familyName);
        psName = LowBytes(program->psName.empty() ? program->familyName : program->psName);
        if (psName.empty()) psName = family;
        if (family.empty()) family = entry->name;
        if (psName.empty()) psName = entry->name;
    }
    return true;
}

bool TRuzuvAduDoc::GetFontObjFields(int32_t handle, double& ascent, double& descent, double& capHeight,
                                    std::string& name, uint32_t& value) const {
    const ZorvaTTFont* p = ResolveTTFontPtr(handle);
    if (!p) return false;
    const double u = p->unitsPerEm ? p->unitsPerEm : 1000;
    ascent = p->ascender / u;
    descent = p->descender / u;
    capHeight = p->capHeight / u;
    name = LowBytes(p->psName.empty() ? p->familyName : p->psName);
    value = 255;
    return true;
}

bool TRuzuvAduDoc::GetFontMetricsData(int32_t handle, double& ascent, double& descent, double& capHeight,
                                      double& zero1, double& underlinePos, double& underlineThick,
                                      double& lineGap, double& maxAdvance, double& italicAngle,
                                      double& zero2) const {
    ascent = descent = capHeight = zero1 = underlinePos = underlineThick = lineGap = maxAdvance =
        italicAngle = zero2 = 0;
    const ZorvaTTFont* p = ResolveTTFontPtr(handle);
    if (!p || p->unitsPerEm == 0) return false;
    const double k = 1000.0 / p->unitsPerEm;
    ascent = p->ascender * k;
    descent = p->descender * k;
    capHeight = p->capHeight * k;
    underlinePos = p->underlinePosition * k;
    underlineThick = p->underlineThickness * k;
    lineGap = p->lineGap * k;
    maxAdvance = p->advanceWidthMax * k;
    italicAngle = p->italicAngle;
    return true;
}

}  // namespace zorva
