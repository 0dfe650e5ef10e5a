// Measuring text in the active font.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "fonts/std14_fonts.h"
#include "fonts/tt_font.h"
#include "foundation/unicode_text.h"
#include "text/cid_widths.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "text/width_overrides.h"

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
    // Text is measured line after line in one font: the class of the last
    // name saves scanning it again.
    thread_local std::string lastName;
    thread_local Std14Font lastClass = 0;
    if (entry.name != lastName || lastName.empty()) {
        lastClass = Std14FontOf(entry.name);
        lastName = entry.name;
    }
    return lastClass;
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

// The program of the active entry when it is a TrueType entry; measuring
// does not need the program to be loaded still, only its tables.
const ZorvaTTFont* ActiveProgram(const DocFonts& fonts) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    const auto& programs = fonts.tables.ttFonts;
    if (!entry || !entry->isTrueType || entry->ttIndex < 0 ||
        static_cast<size_t>(entry->ttIndex) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry->ttIndex)];
}

// The Type 1 program of the active entry, null for other kinds.
const Type1FontEntry* ActiveType1(const DocFonts& fonts) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    const auto& programs = fonts.tables.type1Fonts;
    if (!entry || entry->isTrueType || entry->isCID || entry->type1Index < 0 ||
        static_cast<size_t>(entry->type1Index) >= programs.size())
        return nullptr;
    return &programs[static_cast<size_t>(entry->type1Index)];
}

// The CID font of the active entry, null for other kinds. Measuring may
// load its CID-to-Unicode map, which is why it is not const.
CIDFontEntry* ActiveCIDFont(DocFonts& fonts) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    auto& cidFonts = fonts.tables.cidFonts;
    if (!entry || !entry->isCID || entry->cidIndex < 0 ||
        static_cast<size_t>(entry->cidIndex) >= cidFonts.size())
        return nullptr;
    return &cidFonts[static_cast<size_t>(entry->cidIndex)];
}

// A Type 1 font is written with its widths by WinAnsi code; a code without
// one is drawn with width 0, so it measures 0 too.
double Type1Width1000(const Type1FontEntry& font, std::string_view codes) {
    double sum = 0;
    for (char c : codes) sum += std::max(0, font.widths[static_cast<uint8_t>(c)]);
    return sum;
}

std::string BigEndianUnits(std::u16string_view text) {
    std::string out;
    out.reserve(2 * text.size());
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// Type 1 and CID fonts: the codes as they are shown.
double OverrideAdjustCodes(DocFonts& fonts, std::string_view codes) {
    const auto index = static_cast<size_t>(fonts.currentFont);
    if (CIDFontEntry* cid = ActiveCIDFont(fonts))
        return static_cast<double>(
                   CIDOverrideAdjust1000(*cid, codes, CIDWidthOverrides(fonts.tables, index))) /
               1000.0 * fonts.fontSize;
    const Type1FontEntry* type1 = ActiveType1(fonts);
    if (!type1) return 0;
    const std::map<uint32_t, int32_t> overrides = EntryWidthOverrides(fonts.tables, index);
    double adjust = 0;
    for (char c : codes) {
        const auto code = static_cast<uint8_t>(c);
        const auto it = overrides.find(code);
        if (it != overrides.end()) adjust += it->second - std::max(0, type1->widths[code]);
    }
    return adjust / 1000.0 * fonts.fontSize;
}

}  // namespace

// Each kind is measured with the widths it is written with: programs by
// their advances, Type 1 fonts by their /Widths, CID fonts by their /W and
// standard fonts by the standard metrics. Only names without any of these
// are estimated.
double TextOutput::GetTextWidthStr(std::string_view text) const {
    DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const DrawingState& drawing = doc_.Part<Drawing>().state;
    // Program fonts draw 8-bit text through Windows-1252, so that is what
    // is measured, bytes 0x80 to 0x9F included.
    if (const ZorvaTTFont* program = ActiveProgram(fonts))
        return CalcTextWidthTTW(*program, WinAnsiDecode(text), fonts.fontSize) + Spacing(drawing, text) +
               CharWidthOverrideAdjustA(text);
    double w = 0;
    if (const Type1FontEntry* type1 = ActiveType1(fonts))
        w = Type1Width1000(*type1, text) / 1000.0 * fonts.fontSize;
    else if (CIDFontEntry* cid = ActiveCIDFont(fonts))
        w = static_cast<double>(CIDTextWidth1000(*cid, text)) / 1000.0 * fonts.fontSize;
    else if (const Std14Font cls = MeasuringClass(*entry); cls != 0)
        w = Std14TextWidth1000(cls, text) / 1000.0 * fonts.fontSize;
    else
        w = GetTextWidth(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    return w + Spacing(drawing, text) + CharWidthOverrideAdjustA(text);
}

double TextOutput::GetTextWidthStrW(std::u16string_view text) const {
    DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const DrawingState& drawing = doc_.Part<Drawing>().state;
    if (const ZorvaTTFont* program = ActiveProgram(fonts))
        return CalcTextWidthTTW(*program, text, fonts.fontSize) + Spacing(drawing, text) +
               CharWidthOverrideAdjustW(text);
    // Type 1 fonts and CID fonts other than UCS2 ones show UTF-16 text as
    // its Windows-1252 bytes, UCS2 CID fonts as its units.
    double w = 0;
    if (const Type1FontEntry* type1 = ActiveType1(fonts)) {
        w = Type1Width1000(*type1, WinAnsiEncode(text)) / 1000.0 * fonts.fontSize;
    } else if (CIDFontEntry* cid = ActiveCIDFont(fonts)) {
        const std::string codes = cid->ucs2 ? BigEndianUnits(text) : WinAnsiEncode(text);
        w = static_cast<double>(CIDTextWidth1000(*cid, codes)) / 1000.0 * fonts.fontSize;
    } else if (const Std14Font cls = MeasuringClass(*entry); cls != 0) {
        w = Std14TextWidth1000W(cls, text) / 1000.0 * fonts.fontSize;
    } else {
        w = static_cast<double>(text.size()) * EstimatedCharWidth(*entry) / 1000 * fonts.fontSize;
    }
    return w + Spacing(drawing, text) + CharWidthOverrideAdjustW(text);
}

double TextOutput::GetTextWidth(int32_t count) const {
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (count <= 0 || !entry) return 0;
    return count * EstimatedCharWidth(*entry) / 1000 * fonts.fontSize;
}

bool TextOutput::SetCharWidthOverride(int32_t code, int32_t width) {
    DocFonts& fonts = Fonts();
    if (code < 0 || code > 0xFFFF || !fonts.ActiveFontEntry()) return false;
    fonts.tables.charWidthOverrides[OverrideKey(fonts.currentFont, static_cast<uint32_t>(code))] = width;
    return true;
}

// The overrides of the active entry replace the widths it is measured
// with, by the same keys its width arrays are written by: glyphs of a
// program font, CIDs of a CID font, codes of a simple font.
double TextOutput::CharWidthOverrideAdjustA(std::string_view text) const {
    DocFonts& fonts = Fonts();
    // Most documents set no overrides: then there is nothing to look up.
    if (fonts.tables.charWidthOverrides.empty() || text.empty() || !fonts.ActiveFontEntry()) return 0;
    // Program fonts show 8-bit text as Windows-1252 characters; Type 1 and
    // CID fonts show the bytes themselves.
    if (ActiveProgram(fonts)) return CharWidthOverrideAdjustW(WinAnsiDecode(text));
    if (ActiveType1(fonts) || ActiveCIDFont(fonts)) return OverrideAdjustCodes(fonts, text);
    std::u16string units;
    units.reserve(text.size());
    for (char c : text) units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return CharWidthOverrideAdjustW(units);
}

double TextOutput::CharWidthOverrideAdjustW(std::u16string_view text) const {
    DocFonts& fonts = Fonts();
    const auto& overrides = fonts.tables.charWidthOverrides;
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || overrides.empty() || text.empty()) return 0;
    const auto index = static_cast<size_t>(fonts.currentFont);
    if (const ZorvaTTFont* program = ActiveProgram(fonts)) {
        if (!program->loaded || program->unitsPerEm == 0) return 0;
        const std::map<uint16_t, int32_t> glyphs = GlyphWidthOverrides(fonts.tables, index);
        if (glyphs.empty()) return 0;
        double adjust = 0;
        for (size_t i = 0; i < text.size();) {
            const uint16_t g = GetCodePointGlyphID(*program, NextCodePoint(text, i));
            const auto it = glyphs.find(g);
            if (it == glyphs.end()) continue;
            adjust += it->second - GetGlyphAdvance(*program, g) * 1000.0 / program->unitsPerEm;
        }
        return adjust / 1000.0 * fonts.fontSize;
    }
    if (ActiveType1(fonts)) return OverrideAdjustCodes(fonts, WinAnsiEncode(text));
    if (CIDFontEntry* cid = ActiveCIDFont(fonts))
        return OverrideAdjustCodes(fonts, cid->ucs2 ? BigEndianUnits(text) : WinAnsiEncode(text));
    const Std14Font cls = MeasuringClass(*entry);
    if (cls == 0) return 0;
    double adjust = 0;
    for (char16_t u : text) {
        if (u > 255) continue;
        const auto it = overrides.find(OverrideKey(fonts.currentFont, u));
        if (it == overrides.end()) continue;
        adjust += (it->second - Std14CharWidth(cls, static_cast<uint8_t>(u))) / 1000.0 * fonts.fontSize;
    }
    return adjust;
}

}  // namespace zorva
