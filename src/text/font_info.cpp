// What the font table says about a font: names, descriptor flags and the
// metrics of program fonts.

#include <initializer_list>
#include <string>

#include "foundation/strings.h"
#include "text/doc_fonts.h"
#include "text/program_fonts.h"

namespace zorva {

namespace {

// Answers questions about a font of the document from its table entry and, for a TrueType entry,
// from the loaded program behind it. Descriptor flags begin as guesses from words in the entry
// name and are then refined by what the program states. The two metric queries need a resolved
// program and scale its font units. Results go out through reference parameters, and false means
// that no usable font was found.
bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// Null for an entry of another kind or an index outside the list. The sign is tested before the
// cast, which would turn -1 into a huge size. The pointer goes into a vector, so adding a program
// may invalidate it.
const ZorvaTTFont* ProgramOf(const FontTables& tables, const FontEntry& entry) {
    const auto& programs = tables.ttFonts;
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry.ttIndex)];
}

// Descriptor flags refined by what the program says about itself.
void RefineFromProgram(const ZorvaTTFont& p, bool& italic, bool& fixed, bool& serif, bool& symbolic) {
    // One sign is enough, and nothing here clears italic, so a match in the name stands.
    if (p.italicAngle != 0 || (p.macStyle & 2) || (p.fsSelection & 1)) italic = true;
    fixed = fixed || p.isFixedPitch;
    if (p.hasPanose && p.panoseFamily == 2 && p.panoseProportion == 9) fixed = true;
    if (!p.advances.empty()) {
        uint16_t first = 0;
        bool uniform = true;
        // Zero advances, as combining marks have, do not count: 0, 600, 600 is fixed pitch, while
        // 600, 0, 500 is not. If all are zero, first stays 0 and nothing is concluded.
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
    // PANOSE family 2 is Latin text, so it overrules the name both ways: serif style 11 clears a
    // serif guess made from "times".
    if (p.hasPanose && p.panoseFamily == 2) {
        symbolic = false;
        serif = p.panoseSerif >= 2 && p.panoseSerif <= 10;
    }
}

}  // namespace

bool DocFonts::GetFontInfoExH(uint32_t handle, std::string& family, std::string& psName,
                              std::string& baseFont, std::string& path, uint32_t& vertical, uint32_t& flags,
                              bool& trueType) const {
    const auto& fonts = tables.fonts;
    const FontEntry* entry = GetFontEntryByHandle(static_cast<int32_t>(handle));
    // A number that no entry carries as its handle is taken as a 1-based table position.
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
    const ZorvaTTFont* program = ProgramOf(tables, *entry);
    if (program) RefineFromProgram(*program, italic, fixed, serif, symbolic);
    // Exactly one of symbolic (4) and nonsymbolic (32) is set. "Times-BoldItalic" without a
    // program gives 2 + 32 + 64 + 0x40000.
    flags = (fixed ? 1u : 0u) + (serif ? 2u : 0u) + (symbolic ? 4u : 32u) + (italic ? 64u : 0u) +
            (bold ? 0x40000u : 0u);
    family = psName = baseFont = entry->name;
    // baseFont keeps the entry name; the other two prefer the program's names, and the entry name
    // fills whatever is still empty.
    if (program) {
        family = LowBytes(program->familyName);
        psName = LowBytes(program->psName.empty() ? program->familyName : program->psName);
        if (psName.empty()) psName = family;
        if (family.empty()) family = entry->name;
        if (psName.empty()) psName = entry->name;
    }
    return true;
}

bool DocFonts::GetFontObjFields(int32_t handle, double& ascent, double& descent, double& capHeight,
                                std::string& name, uint32_t& value) const {
    const ZorvaTTFont* p = ResolveTTFontPtr(handle);
    if (!p) return false;
    // Results are fractions of an em: an ascender of 1854 at 2048 units gives about 0.905. A
    // program with 0 units is read as 1000.
    const double u = p->unitsPerEm ? p->unitsPerEm : 1000;
    ascent = p->ascender / u;
    descent = p->descender / u;
    capHeight = p->capHeight / u;
    name = LowBytes(p->psName.empty() ? p->familyName : p->psName);
    value = 255;
    return true;
}

bool DocFonts::GetFontMetricsData(int32_t handle, double& ascent, double& descent, double& capHeight,
                                  double& zero1, double& underlinePos, double& underlineThick,
                                  double& lineGap, double& maxAdvance, double& italicAngle,
                                  double& zero2) const {
    // Cleared first, so a failing call leaves zeros; zero1 and zero2 get no other value.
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
    // An angle, not a length, so it is not scaled.
    italicAngle = p->italicAngle;
    return true;
}

}  // namespace zorva
