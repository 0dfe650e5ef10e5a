// Writing text with the active font onto the current page or canvas.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "fonts/tt_font.h"
#include "foundation/codepage.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "text/cid_widths.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 8-bit codes of a standard or Type 1 font: Windows-1252, with "?" for
// characters it cannot hold.
std::string AnsiFromU16(std::u16string_view text) {
    if (text.empty()) return {};
    // The cap keeps the byte count within an int even at four bytes a unit.
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX / 4));
    // The first call, without a buffer, only asks for the size; the second fills a string of that
    // size.
    const int need = ZorvaWideCharToMultiByte(0, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return {};
    std::string out(static_cast<size_t>(need), '\0');
    const int got = ZorvaWideCharToMultiByte(0, 0, text.data(), len, out.data(), need, nullptr, nullptr);
    // A failed conversion ends as an empty string, which PrepareTextSurface turns into a refused
    // write.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// The range check here is what allows ttFonts to be indexed with ttIndex later on. It does not ask
// whether the program is loaded.
bool IsProgramFont(const DocFonts& fonts, const FontEntry& entry) {
    return entry.isTrueType && entry.ttIndex >= 0 &&
           static_cast<size_t>(entry.ttIndex) < fonts.tables.ttFonts.size();
}

// A CID font whose CMap takes UTF-16 units as codes shows UTF-16 text
// directly; other CID fonts show 8-bit codes.
bool IsUcs2CIDFont(const DocFonts& fonts, const FontEntry& entry) {
    const auto& cidFonts = fonts.tables.cidFonts;
    return entry.isCID && entry.cidIndex >= 0 && static_cast<size_t>(entry.cidIndex) < cidFonts.size() &&
           cidFonts[static_cast<size_t>(entry.cidIndex)].ucs2;
}

// Codes of UTF-16 text in a font that shows it directly, recorded as used.
std::string WideCodes(DocFonts& fonts, const FontEntry& entry, std::u16string_view text) {
    // Callers test ActiveShowsWideText first: an entry that is not a CID font must be a program
    // font here, or ttIndex would not name a program.
    return entry.isCID ? fonts.CIDTextCodes(entry, text, {}) : fonts.EncodeGIDs(entry.ttIndex, text);
}

// The synthetic styles are known only by these marks in the entry name; the writer is told of them
// for program fonts and gets false for CID fonts.
bool SynthBold(const FontEntry& entry) { return entry.name.find("-SynBold") != std::string::npos; }
bool SynthItalic(const FontEntry& entry) { return entry.name.find("-SynItal") != std::string::npos; }

// How far shown codes move down in a font that writes vertically, in 1/1000
// em: the vertical advances the font's /W2 array gives them.
int64_t VerticalTextHeight(DocFonts& fonts, const FontEntry& entry, std::string_view codes) {
    auto& cidFonts = fonts.tables.cidFonts;
    if (entry.isCID) {
        if (entry.cidIndex < 0 || static_cast<size_t>(entry.cidIndex) >= cidFonts.size()) return 0;
        return CIDTextHeight1000(cidFonts[static_cast<size_t>(entry.cidIndex)], codes);
    }
    // Not range-checked: an entry that is not a CID font must have passed IsProgramFont, as
    // WriteTextLine sees to.
    const ZorvaTTFont& program = fonts.tables.ttFonts[static_cast<size_t>(entry.ttIndex)];
    const bool usable = program.loaded && program.unitsPerEm != 0;
    int64_t sum = 0;
    // Codes of a program font are glyph ids of two bytes, high byte first. An advance of 2100 in
    // 2048 units adds 2100 * 1000 / 2048 = 1025; without a usable program a glyph counts as one
    // em, 1000.
    for (size_t i = 0; i + 1 < codes.size(); i += 2) {
        const uint16_t glyph =
            static_cast<uint16_t>(static_cast<uint8_t>(codes[i]) << 8 | static_cast<uint8_t>(codes[i + 1]));
        // Truncated per glyph, as the array is written.
        sum += usable ? static_cast<uint32_t>(GetGlyphAdvanceV(program, glyph)) * 1000u / program.unitsPerEm
                      : 1000;
    }
    return sum;
}

// The surface to write text on, prepared and naming the active font; null
// when a precondition fails.
TRuzuvAduPage* PrepareTextSurface(TRuzuvAduDoc& doc, const FontEntry*& entry, bool emptyText) {
    // The entry is set even when null is returned, so callers test the surface before they go on.
    entry = doc.Part<DocFonts>().ActiveFontEntry();
    if (!doc.content.open || doc.content.currentPage < 0 || !entry || emptyText) return nullptr;
    TRuzuvAduPage* surface = doc.CurrentSurface();
    // Content must exist before the font is named on the surface and before callers write through
    // Content(), which they do without a null check.
    if (!surface || !doc.EnsureCurrentContent()) return nullptr;
    surface->UseFont(entry->alias);
    return surface;
}

// One line of text: program fonts show glyph ids of the UTF-16 text,
// other fonts the 8-bit codes. Measured as drawn.
bool WriteTextLine(TRuzuvAduDoc& doc, TextOutput& out, double x, double y, std::u16string_view wide,
                   std::string_view bytes) {
    DocFonts& fonts = doc.Part<DocFonts>();
    const FontEntry* entry = nullptr;
    // Either form of the text is enough. Program fonts take their codes from wide, standard and
    // Type 1 fonts from bytes, and CID fonts are handed both.
    TRuzuvAduPage* surface = PrepareTextSurface(doc, entry, wide.empty() && bytes.empty());
    if (!surface) return false;
    const bool program = IsProgramFont(fonts, *entry);
    const bool cid = entry->isCID;
    // The vertical flag counts only for program and CID fonts; a simple font is laid out
    // horizontally whatever its entry says.
    const bool vertical = entry->vertical && (program || cid);
    // With size 12, a top-down y of 100 becomes a baseline of 112 for horizontal text.
    const bool topDown = doc.Part<Drawing>().state.pageCoordMode == 1;
    // A vertical line hangs from y already; a horizontal one in top-down
    // coordinates has its baseline one size below the given top.
    if (topDown && !vertical) y += fonts.fontSize;
    // The fill opens a saved graphics state and must come before the text operators. It is closed
    // after the underline, which is therefore drawn inside the same state.
    const bool shaded = out.BeginTextShaderFill(surface);
    RuzuvAduContent* writer = surface->Content();
    std::string codes;
    if (program) {
        codes = fonts.EncodeGIDs(entry->ttIndex, wide);
        writer->WriteTextBlockGID(x, y, fonts.fontSize, entry->alias, codes, SynthBold(*entry),
                                  SynthItalic(*entry));
    } else if (cid) {
        codes = fonts.CIDTextCodes(*entry, wide, bytes);
        writer->WriteTextBlockGID(x, y, fonts.fontSize, entry->alias, codes, false, false);
    } else {
        writer->WriteTextBlock(x, y, fonts.fontSize, entry->alias, bytes);
    }
    // Taken straight after the text, so the offset lies before the underline and the restore that
    // may follow.
    out.lastTextOffset = static_cast<int>(std::min<size_t>(writer->Buffer().size(), INT32_MAX));
    if (vertical) {
        // The line ends below its start; a horizontal underline would cross it.
        const double height = VerticalTextHeight(fonts, *entry, codes) * fonts.fontSize / 1000;
        // Three glyphs with an advance of 1000 at 12 points have a height of 36, so text begun at
        // y = 700 ends at 664, or at 736 in top-down mode.
        out.lastTextX = x;
        out.lastTextY = topDown ? y + height : y - height;
    } else {
        // The width comes from the same form of the text that was drawn. In top-down mode y is
        // already the baseline here, and that is what lastTextY keeps.
        const double width = wide.empty() ? out.GetTextWidthStr(bytes) : out.GetTextWidthStrW(wide);
        out.lastTextX = x + width;
        out.lastTextY = y;
        out.EmitUnderline(writer, x, y, width);
    }
    if (shaded) out.EndTextShaderFill(surface);
    return true;
}

bool ActiveIsProgramFont(const DocFonts& fonts) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    return entry && IsProgramFont(fonts, *entry);
}

// Decides whether UTF-16 text goes out as it is or is first turned into 8-bit codes.
bool ActiveShowsWideText(const DocFonts& fonts) {
    const FontEntry* entry = fonts.ActiveFontEntry();
    return entry && (IsProgramFont(fonts, *entry) || IsUcs2CIDFont(fonts, *entry));
}

// 8-bit text in a CID font is its codes; they are recorded as used.
void MarkIfCID(DocFonts& fonts, const FontEntry& entry, std::string_view bytes) {
    // Needed where bytes go straight to the writer; WriteTextLine gets its CID codes from
    // CIDTextCodes instead.
    if (entry.isCID) fonts.MarkCIDCodes(entry.cidIndex, bytes);
}

}  // namespace

bool TextOutput::WriteTextA(double x, double y, std::string_view text) {
    if (text.empty()) return false;
    // The decoded text supplies both glyph ids and width for a program font.
    if (ActiveIsProgramFont(Fonts())) return WriteTextLine(doc_, *this, x, y, WinAnsiDecode(text), text);
    return WriteTextLine(doc_, *this, x, y, {}, text);
}

bool TextOutput::WriteTextW(double x, double y, std::u16string_view text) {
    if (text.empty()) return false;
    if (ActiveShowsWideText(Fonts())) return WriteTextLine(doc_, *this, x, y, text, {});
    return WriteTextLine(doc_, *this, x, y, {}, AnsiFromU16(text));
}

// The A and W forms hand over to each other without looping: A passes on only program fonts, and W
// passes back only fonts that do not show wide text, which program fonts do.
bool TextOutput::WriteAngleTextA(double x, double y, double angle, std::string_view text) {
    DocFonts& fonts = Fonts();
    if (ActiveIsProgramFont(fonts)) return WriteAngleTextW(x, y, angle, WinAnsiDecode(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(doc_, entry, text.empty());
    if (!surface) return false;
    // Codes are marked only once the surface is ready, so a refused write records nothing.
    MarkIfCID(fonts, *entry, text);
    surface->Content()->WriteAngleTextBlock(x, y, fonts.fontSize, angle, entry->alias, text);
    // Angled text leaves the last position at its start, not its end. It also gets no underline,
    // shader fill or top-down shift here.
    lastTextX = x;
    lastTextY = y;
    return true;
}

bool TextOutput::WriteAngleTextW(double x, double y, double angle, std::u16string_view text) {
    if (text.empty()) return false;
    DocFonts& fonts = Fonts();
    if (!ActiveShowsWideText(fonts)) return WriteAngleTextA(x, y, angle, AnsiFromU16(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(doc_, entry, false);
    if (!surface) return false;
    surface->Content()->WriteAngleTextBlockGID(x, y, fonts.fontSize, angle, entry->alias,
                                               WideCodes(fonts, *entry, text));
    lastTextX = x;
    lastTextY = y;
    return true;
}

bool TextOutput::DrawTextArcW(double x, double y, double radius, double startAngle, std::u16string_view text,
                              int32_t /*alignment*/) {
    // Written as a negation, the radius test refuses NaN as well as 0 and negative values, which
    // keeps w / radius defined.
    if (!doc_.content.open || !(radius > 0) || !Fonts().ActiveFontEntry() || text.empty()) return false;
    // The angle is kept in radians, so that an advance along the arc is simply width / radius.
    double a = startAngle * kPi / 180;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::u16string_view unit = text.substr(i, 1);
        const double w = GetTextWidthStrW(unit);
        // The baseline is turned 90 degrees from the radius and follows the tangent. With radius
        // 100 and start angle 0, the first unit stands at (x + 100, y) turned by 90 degrees; if it
        // is 10 wide, the next one sits 0.1 radians, or 5.73 degrees, further on.
        WriteAngleTextW(x + radius * std::cos(a), y + radius * std::sin(a), a * 180 / kPi + 90, unit);
        a += w / radius;
    }
    return true;
}

// Hands over to the W form as the angled writers do. The matrix alone places the text: y is not
// shifted for top-down mode, and lastTextX and lastTextY stay as they were.
bool TextOutput::WriteTextMatrix(double a, double b, double c, double d, double e, double f,
                                 std::string_view text) {
    DocFonts& fonts = Fonts();
    if (ActiveIsProgramFont(fonts)) return WriteTextMatrixW(a, b, c, d, e, f, WinAnsiDecode(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(doc_, entry, text.empty());
    if (!surface) return false;
    MarkIfCID(fonts, *entry, text);
    surface->Content()->WriteTextMatrixBlock(a, b, c, d, e, f, fonts.fontSize, entry->alias, text);
    return true;
}

bool TextOutput::WriteTextMatrixW(double a, double b, double c, double d, double e, double f,
                                  std::u16string_view text) {
    if (text.empty()) return false;
    DocFonts& fonts = Fonts();
    if (!ActiveShowsWideText(fonts)) return WriteTextMatrix(a, b, c, d, e, f, AnsiFromU16(text));
    const FontEntry* entry = nullptr;
    TRuzuvAduPage* surface = PrepareTextSurface(doc_, entry, false);
    if (!surface) return false;
    surface->Content()->WriteTextMatrixBlock(a, b, c, d, e, f, fonts.fontSize, entry->alias,
                                             WideCodes(fonts, *entry, text));
    return true;
}

bool TextOutput::WriteTextJustifiedA(double x, double y, const std::vector<std::string>& words, double gap) {
    DocFonts& fonts = Fonts();
    // The gap is divided by the size below, so a size of 0 cannot be accepted. The test for an
    // empty list also keeps words.size() - 1 from wrapping around.
    if (words.empty() || !(fonts.fontSize > 0)) return false;
    const FontEntry* entry = nullptr;
    const FontEntry* active = fonts.ActiveFontEntry();
    // The pieces below are either glyph ids or plain bytes; CID codes are not prepared here, so
    // such fonts are refused.
    if (active && active->isCID) return false;
    TRuzuvAduPage* surface = PrepareTextSurface(doc_, entry, false);
    if (!surface) return false;
    const double size = fonts.fontSize;
    if (doc_.Part<Drawing>().state.pageCoordMode == 1) y += size;
    RuzuvAduContent* writer = surface->Content();
    const bool program = IsProgramFont(fonts, *entry);
    // Filled only for program fonts, one encoded piece per word; other fonts show the words as
    // they are. A gap of 3 points at size 12 is written as -1000 * 3 / 12 = -250.
    std::vector<std::string> pieces;
    if (program)
        for (const std::string& word : words)
            pieces.push_back(fonts.EncodeGIDs(entry->ttIndex, WinAnsiDecode(word)));
    // A TJ displacement in thousandths of the size moves right when negative.
    writer->WriteTextBlockTJ(x, y, size, entry->alias, program ? pieces : words, -1000 * gap / size, false,
                             program && SynthBold(*entry), program && SynthItalic(*entry));
    lastTextOffset = static_cast<int>(std::min<size_t>(writer->Buffer().size(), INT32_MAX));
    // Words of 20, 30 and 25 points with a gap of 4 give 75 + 2 * 4 = 83, which places lastTextX
    // and sets the underline length.
    double total = gap * static_cast<double>(words.size() - 1);
    for (const std::string& word : words) total += GetTextWidthStr(word);
    lastTextX = x + total;
    lastTextY = y;
    EmitUnderline(writer, x, y, total);
    return true;
}

// True means a graphics state was saved and the caller must finish with EndTextShaderFill; false
// means nothing was written to the content.
bool TextOutput::BeginTextShaderFill(TRuzuvAduPage* surface) {
    const std::string& name = Fonts().settings.textShaderName;
    if (!surface || name.empty()) return false;
    GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    int32_t shading = -1;
    // The name is first compared with the shading aliases; only if none matches is it read as a
    // positive handle number.
    for (size_t i = 0; i < g.shadings.size() && shading < 0; ++i)
        if (g.shadings[i].alias == name) shading = static_cast<int32_t>(i);
    int64_t handle = 0;
    if (shading < 0 && TryStrToInt64(name, handle) && handle > 0 && handle <= INT32_MAX)
        shading = doc_.Part<GraphicsResources>().FindShByHandle(static_cast<int32_t>(handle));
    if (shading < 0) return false;

    // One shading pattern per shading, made on first use.
    const int32_t shadingHandle = g.shadings[shading].handle;
    const PatternEntry* pattern = nullptr;
    for (const PatternEntry& p : g.patterns)
        if (p.shadingHandle == shadingHandle) pattern = &p;
    if (!pattern) {
        PatternEntry p;
        // The handle is taken first because the alias is derived from it, and the shading handle
        // is what lets later calls find this pattern again.
        p.handle = g.nextPattern++;
        p.alias = doc_.Part<GraphicsResources>().NextFreePatternAlias(p.handle);
        p.shadingHandle = shadingHandle;
        g.patterns.push_back(std::move(p));
        // The address is taken after push_back, which may move the whole vector.
        pattern = &g.patterns.back();
    }
    // The pattern is named on the surface under the alias that the scn operator below refers to.
    surface->UsePattern(pattern->alias);
    RuzuvAduContent* writer = surface->EnsureContent();
    // Saving before the colour space changes lets the restore bring back the previous fill colour.
    writer->WriteSaveGS();
    writer->WriteRaw("/Pattern cs /" + pattern->alias + " scn");
    return true;
}

// Call it only after BeginTextShaderFill returned true, since the restore must pair with the save
// made there.
void TextOutput::EndTextShaderFill(TRuzuvAduPage* surface) {
    if (surface && surface->Content()) surface->Content()->WriteRestoreGS();
}

}  // namespace zorva
