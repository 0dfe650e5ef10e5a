// Measuring text in the active font, and what the font table says about a font.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "document/doc.h"
#include "fonts/std14_fonts.h"
#include "foundation/strings.h"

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

}  // namespace

double TRuzuvAduDoc::GetTextWidthStr(std::string_view text) const {
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const Std14Font cls = MeasuringClass(*entry);
    const double w = cls != 0 ? Std14TextWidth1000(cls, text) / 1000.0 * content.fontSize
                              : GetTextWidth(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    return w + Spacing(drawing, text) + CharWidthOverrideAdjustA(text);
}

double TRuzuvAduDoc::GetTextWidthStrW(std::u16string_view text) const {
    const FontEntry* entry = ActiveFontEntry();
    if (!entry || text.empty()) return 0;
    const Std14Font cls = MeasuringClass(*entry);
    const double w =
        cls != 0 ? Std14TextWidth1000W(cls, text) / 1000.0 * content.fontSize
                 : static_cast<double>(text.size()) * EstimatedCharWidth(*entry) / 1000 * content.fontSize;
    return w + Spacing(drawing, text) + CharWidthOverrideAdjustW(text);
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
    const bool italic = ContainsAny(lower, {"italic", "oblique"});
    const bool serif = ContainsAny(lower, {"times", "serif", "georgia", "roman"});
    const bool fixed = ContainsAny(lower, {"courier", "mono", "consol"});
    const bool symbolic = ContainsAny(lower, {"symbol", "zapfdingbats", "dingbat", "wingding"});
    flags = (fixed ? 1u : 0u) + (serif ? 2u : 0u) + (symbolic ? 4u : 32u) + (italic ? 64u : 0u) +
            (bold ? 0x40000u : 0u);
    family = psName = baseFont = entry->name;
    return true;
}

}  // namespace zorva
