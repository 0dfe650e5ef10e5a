// Measuring text in the active font.

#include <algorithm>
#include <cstdint>

#include "document/doc.h"
#include "document/drawing.h"
#include "fonts/std14_fonts.h"
#include "foundation/unicode_text.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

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

}  // namespace

double TextOutput::GetTextWidthStr(std::string_view text) const {
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const DrawingState& drawing = doc_.Part<Drawing>().state;
    // Program fonts draw 8-bit text through Windows-1252, so that is what
    // is measured, bytes 0x80 to 0x9F included.
    if (const ZorvaTTFont* program = ActiveProgram(fonts))
        return CalcTextWidthTTW(*program, WinAnsiDecode(text), fonts.fontSize) + Spacing(drawing, text) +
               CharWidthOverrideAdjustA(text);
    const Std14Font cls = MeasuringClass(*entry);
    const double w = cls != 0 ? Std14TextWidth1000(cls, text) / 1000.0 * fonts.fontSize
                              : GetTextWidth(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    return w + Spacing(drawing, text) + CharWidthOverrideAdjustA(text);
}

double TextOutput::GetTextWidthStrW(std::u16string_view text) const {
    const DocFonts& fonts = Fonts();
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const DrawingState& drawing = doc_.Part<Drawing>().state;
    if (const ZorvaTTFont* program = ActiveProgram(fonts))
        return CalcTextWidthTTW(*program, text, fonts.fontSize) + Spacing(drawing, text) +
               CharWidthOverrideAdjustW(text);
    const Std14Font cls = MeasuringClass(*entry);
    const double w =
        cls != 0 ? Std14TextWidth1000W(cls, text) / 1000.0 * fonts.fontSize
                 : static_cast<double>(text.size()) * EstimatedCharWidth(*entry) / 1000 * fonts.fontSize;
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

double TextOutput::CharWidthOverrideAdjustA(std::string_view text) const {
    std::u16string units;
    units.reserve(text.size());
    for (char c : text) units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return CharWidthOverrideAdjustW(units);
}

double TextOutput::CharWidthOverrideAdjustW(std::u16string_view text) const {
    const DocFonts& fonts = Fonts();
    const auto& overrides = fonts.tables.charWidthOverrides;
    const FontEntry* entry = fonts.ActiveFontEntry();
    if (!entry || overrides.empty() || text.empty() || entry->isTrueType || entry->type1Index >= 0) return 0;
    const Std14Font cls = Std14FontOf(entry->name);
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
