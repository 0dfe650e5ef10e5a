// Writing text with the active font onto the current page or canvas.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/codepage.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 8-bit codes of a standard or Type 1 font: Windows-1252, with "?" for
// characters it cannot hold.
std::string AnsiFromU16(std::u16string_view text) {
    if (text.empty()) return {};
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX / 4));
    const int need = ZorvaWideCharToMultiByte(0, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return {};
    std::string out(static_cast<size_t>(need), '\0');
    const int got = ZorvaWideCharToMultiByte(0, 0, text.data(), len, out.data(), need, nullptr, nullptr);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

bool IsProgramFont(const TRuzuvAduDoc& doc, const FontEntry& entry) {
    return entry.isTrueType && entry.ttIndex >= 0 &&
           static_cast<size_t>(entry.ttIndex) < doc.content.fontTables.ttFonts.size();
}

// A CID font whose CMap takes UTF-16 units as codes shows UTF-16 text
// directly; other CID fonts show 8-bit codes.
bool IsUcs2CIDFont(const TRuzuvAduDoc& doc, const FontEntry& entry) {
    const auto& fonts = doc.content.fontTables.cidFonts;
    return entry.isCID && entry.cidIndex >= 0 && static_cast<size_t>(entry.cidIndex) < fonts.size() &&
           fonts[static_cast<size_t>(entry.cidIndex)].ucs2;
}

// Codes of UTF-16 text in a font that shows it directly, recorded as used.
std::string WideCodes(TRuzuvAduDoc& doc, const FontEntry& entry, std::u16string_view text) {
    return entry.isCID ? doc.CIDTextCodes(entry, text, {}) : doc.EncodeGIDs(entry.ttIndex, text);
}

bool SynthBold(const FontEntry& entry) { return entry.name.find("-SynBold") != std::string::npos; }
bool SynthItalic(const FontEntry& entry) { return entry.name.find("-SynItal") != std::string::npos; }

// The surface to write text on, prepared and naming the active font; null
// when a precondition fails.
TRuzuvAduPage* PrepareTextSurface(TRuzuvAduDoc& doc, const FontEntry*& entry, bool emptyText) {
    entry = doc.ActiveFontEntry();
    if (!doc.content.open || doc.content.currentPage < 0 || !entry || emptyText) return nullptr;
    TRuzuvAduPage* surface = doc.CurrentSurface();
    if (!surface || !doc.EnsureCurrentContent()) return nullptr;
    surface->UseFont(entry->alias);
    return surface;
}

// One line of text: program fonts show glyph ids of the UTF-16 text,
// other fonts the 8-bit codes. Measured as drawn.
bool WriteTextLine(TRuzuvAduDoc& doc, double x, double y, std::u16string_view wide, std::string_view bytes) {
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(doc, entry, wide.empty() && bytes.empty());
    if (!surface) return false;
    const bool program = IsProgramFont(doc, *entry);
    const bool cid = entry->isCID;
    if (doc.Part<Drawing>().state.pageCoordMode == 1) y += doc.content.fontSize;
    const bool shaded = doc.BeginTextShaderFill(surface);
    RuzuvAduContent* writer = surface->Content();
    if (program)
        writer->WriteTextBlockGID(x, y, doc.content.fontSize, entry->alias,
                                  doc.EncodeGIDs(entry->ttIndex, wide), SynthBold(*entry),
                                  SynthItalic(*entry));
    else if (cid)
        writer->WriteTextBlockGID(x, y, doc.content.fontSize, entry->alias, doc.CIDTextCodes(*entry, wide, bytes),
                                  false, false);
    else
        writer->WriteTextBlock(x, y, doc.content.fontSize, entry->alias, bytes);
    doc.content.lastTextOffset = static_cast<int>(std::min<size_t>(writer->Buffer().size(), INT32_MAX));
    const double width = wide.empty() ? doc.GetTextWidthStr(bytes) : doc.GetTextWidthStrW(wide);
    doc.content.lastTextX = x + width;
    doc.content.lastTextY = y;
    doc.EmitUnderline(writer, x, y, width);
    if (shaded) doc.EndTextShaderFill(surface);
    return true;
}

bool ActiveIsProgramFont(const TRuzuvAduDoc& doc) {
    const FontEntry* entry = doc.ActiveFontEntry();
    return entry && IsProgramFont(doc, *entry);
}

bool ActiveShowsWideText(const TRuzuvAduDoc& doc) {
    const FontEntry* entry = doc.ActiveFontEntry();
    return entry && (IsProgramFont(doc, *entry) || IsUcs2CIDFont(doc, *entry));
}

// 8-bit text in a CID font is its codes; they are recorded as used.
void MarkIfCID(TRuzuvAduDoc& doc, const FontEntry& entry, std::string_view bytes) {
    if (entry.isCID) doc.MarkCIDCodes(entry.cidIndex, bytes);
}

}  // namespace

bool TRuzuvAduDoc::WriteTextA(double x, double y, std::string_view text) {
    if (text.empty()) return false;
    if (ActiveIsProgramFont(*this)) return WriteTextLine(*this, x, y, WinAnsiDecode(text), text);
    return WriteTextLine(*this, x, y, {}, text);
}

bool TRuzuvAduDoc::WriteTextW(double x, double y, std::u16string_view text) {
    if (text.empty()) return false;
    if (ActiveShowsWideText(*this)) return WriteTextLine(*this, x, y, text, {});
    return WriteTextLine(*this, x, y, {}, AnsiFromU16(text));
}

bool TRuzuvAduDoc::WriteAngleTextA(double x, double y, double angle, std::string_view text) {
    if (ActiveIsProgramFont(*this)) return WriteAngleTextW(x, y, angle, WinAnsiDecode(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(*this, entry, text.empty());
    if (!surface) return false;
    MarkIfCID(*this, *entry, text);
    surface->Content()->WriteAngleTextBlock(x, y, content.fontSize, angle, entry->alias, text);
    content.lastTextX = x;
    content.lastTextY = y;
    return true;
}

bool TRuzuvAduDoc::WriteAngleTextW(double x, double y, double angle, std::u16string_view text) {
    if (text.empty()) return false;
    if (!ActiveShowsWideText(*this)) return WriteAngleTextA(x, y, angle, AnsiFromU16(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(*this, entry, false);
    if (!surface) return false;
    surface->Content()->WriteAngleTextBlockGID(x, y, content.fontSize, angle, entry->alias,
                                               WideCodes(*this, *entry, text));
    content.lastTextX = x;
    content.lastTextY = y;
    return true;
}

bool TRuzuvAduDoc::DrawTextArcW(double x, double y, double radius, double startAngle,
                                std::u16string_view text, int32_t /*alignment*/) {
    if (!content.open || !(radius > 0) || !ActiveFontEntry() || text.empty()) return false;
    double a = startAngle * kPi / 180;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::u16string_view unit = text.substr(i, 1);
        const double w = GetTextWidthStrW(unit);
        WriteAngleTextW(x + radius * std::cos(a), y + radius * std::sin(a), a * 180 / kPi + 90, unit);
        a += w / radius;
    }
    return true;
}

bool TRuzuvAduDoc::WriteTextMatrix(double a, double b, double c, double d, double e, double f,
                                   std::string_view text) {
    if (ActiveIsProgramFont(*this)) return WriteTextMatrixW(a, b, c, d, e, f, WinAnsiDecode(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(*this, entry, text.empty());
    if (!surface) return false;
    MarkIfCID(*this, *entry, text);
    surface->Content()->WriteTextMatrixBlock(a, b, c, d, e, f, content.fontSize, entry->alias, text);
    return true;
}

bool TRuzuvAduDoc::WriteTextMatrixW(double a, double b, double c, double d, double e, double f,
                                    std::u16string_view text) {
    if (text.empty()) return false;
    if (!ActiveShowsWideText(*this)) return WriteTextMatrix(a, b, c, d, e, f, AnsiFromU16(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(*this, entry, false);
    if (!surface) return false;
    surface->Content()->WriteTextMatrixBlock(a, b, c, d, e, f, content.fontSize, entry->alias,
                                             WideCodes(*this, *entry, text));
    return true;
}

bool TRuzuvAduDoc::WriteTextJustifiedA(double x, double y, const std::vector<std::string>& words,
                                       double gap) {
    if (words.empty() || !(content.fontSize > 0)) return false;
    const FontEntry* entry = nullptr;
    const FontEntry* active = ActiveFontEntry();
    if (active && active->isCID) return false;
    TRuzuvAduPage* surface = PrepareTextSurface(*this, entry, false);
    if (!surface) return false;
    const double size = content.fontSize;
    if (Part<Drawing>().state.pageCoordMode == 1) y += size;
    RuzuvAduContent* writer = surface->Content();
    const bool program = IsProgramFont(*this, *entry);
    std::vector<std::string> pieces;
    if (program)
        for (const std::string& word : words)
            pieces.push_back(EncodeGIDs(entry->ttIndex, WinAnsiDecode(word)));
    // A TJ displacement in thousandths of the size moves right when negative.
    writer->WriteTextBlockTJ(x, y, size, entry->alias, program ? pieces : words, -1000 * gap / size, false,
                             program && SynthBold(*entry), program && SynthItalic(*entry));
    content.lastTextOffset = static_cast<int>(std::min<size_t>(writer->Buffer().size(), INT32_MAX));
    double total = gap * static_cast<double>(words.size() - 1);
    for (const std::string& word : words) total += GetTextWidthStr(word);
    content.lastTextX = x + total;
    content.lastTextY = y;
    EmitUnderline(writer, x, y, total);
    return true;
}

bool TRuzuvAduDoc::BeginTextShaderFill(TRuzuvAduPage* surface) {
    const std::string& name = fonts.textShaderName;
    if (!surface || name.empty()) return false;
    GraphicsTables& g = Part<GraphicsResources>().graphics;
    int32_t shading = -1;
    for (size_t i = 0; i < g.shadings.size() && shading < 0; ++i)
        if (g.shadings[i].alias == name) shading = static_cast<int32_t>(i);
    int64_t handle = 0;
    if (shading < 0 && TryStrToInt64(name, handle) && handle > 0 && handle <= INT32_MAX)
        shading = Part<GraphicsResources>().FindShByHandle(static_cast<int32_t>(handle));
    if (shading < 0) return false;

    // One shading pattern per shading, made on first use.
    const int32_t shadingHandle = g.shadings[shading].handle;
    const PatternEntry* pattern = nullptr;
    for (const PatternEntry& p : g.patterns)
        if (p.shadingHandle == shadingHandle) pattern = &p;
    if (!pattern) {
        PatternEntry p;
        p.handle = g.nextPattern++;
        p.alias = Part<GraphicsResources>().NextFreePatternAlias(p.handle);
        p.shadingHandle = shadingHandle;
        g.patterns.push_back(std::move(p));
        pattern = &g.patterns.back();
    }
    surface->UsePattern(pattern->alias);
    RuzuvAduContent* writer = surface->EnsureContent();
    writer->WriteSaveGS();
    writer->WriteRaw("/Pattern cs /" + pattern->alias + " scn");
    return true;
}

void TRuzuvAduDoc::EndTextShaderFill(TRuzuvAduPage* surface) {
    if (surface && surface->Content()) surface->Content()->WriteRestoreGS();
}

}  // namespace zorva
