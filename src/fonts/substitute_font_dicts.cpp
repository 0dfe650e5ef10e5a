// A standard font as an embedded TrueType subset of its substitute program:
// widths of the WinAnsi codes 32..255, a descriptor and the program.

#include "fonts/substitute_font_dicts.h"

#include <string>
#include <vector>

#include "fonts/std14_fonts.h"
#include "fonts/substitute_fonts.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// The product is taken in 64 bits so it cannot overflow, and the division truncates toward zero:
// -434 at 2048 units gives -211. unitsPerEm must not be 0.
int32_t Thousandths(int32_t value, uint32_t unitsPerEm) {
    return static_cast<int32_t>(static_cast<int64_t>(value) * 1000 / static_cast<int64_t>(unitsPerEm));
}

}  // namespace

// Measures the codes and collects their glyphs first, then cuts the subset, then fills the
// dictionaries, because the names and /Length1 depend on the subset. The caller still has to store
// the descriptor and the file under the numbers in out, and to write out.program as the stream's
// body.
bool BuildSubstituteFontDicts(const std::string& name, int flagsOverride, const std::function<uint32_t()>& alloc,
                              SubstituteFontDicts& out) {
    const char* file = Std14SubstituteFile(name);
    if (!file) return false;
    const std::string program = EmbeddedFontBytesForTTFile(file);
    ZorvaTTFont font;
    if (program.empty() || !LoadTTFontFromMemory(program, font)) return false;

    // Everything that can return false lies above, so a refused font uses up no object numbers and
    // leaves out untouched.
    out.descriptorNum = alloc();
    out.fileNum = alloc();
    const uint32_t upem = font.unitsPerEm ? font.unitsPerEm : 1000;
    std::string baseName;
    for (char16_t u : font.psName) baseName += static_cast<char>(u & 0xFF);
    if (baseName.empty()) baseName = name;
    const bool symbolic = dstr::SameText(name, "Symbol");

    IPtr<IPdfArray> widths = PdfArray();
    std::vector<uint16_t> glyphs;
    for (int code = 32; code <= 255; ++code) {
        uint16_t glyph = 0;
        if (symbolic) {
            if (font.symbolCmap) glyph = GetCharGlyphID(font, static_cast<uint16_t>(0xF000 + code));
            if (glyph == 0) glyph = GetCharGlyphID(font, static_cast<uint16_t>(code));
        } else {
            // Windows-1252 assigns no character to these five codes; they keep glyph 0 and so
            // width 0.
            const bool undefined =
                code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
            const char16_t unicode =
                code >= 0x80 && code <= 0x9F ? kCp1252HighTable[code - 0x80] : static_cast<char16_t>(code);
            if (!undefined) glyph = GetCharGlyphID(font, unicode);
        }
        uint32_t width = 0;
        if (glyph != 0) {
            // Adding half of upem rounds to nearest: an advance of 1366 at 2048 units gives 667,
            // where plain division would give 666.
            width = (static_cast<uint32_t>(GetGlyphAdvance(font, glyph)) * 1000 + upem / 2) / upem;
            glyphs.push_back(glyph);
        }
        // Added for missing glyphs too, so entry i always belongs to code 32 + i and the 224
        // entries match /FirstChar and /LastChar.
        widths->Add(PdfInt(width));
    }
    out.program = SubsetTrueTypeFont(program, glyphs);
    // The tag marks a subset, so it is added only when one was made; an empty result embeds the
    // whole program under its plain name. This must precede both uses of baseName, since /BaseFont
    // and /FontName have to agree.
    if (!out.program.empty())
        baseName = MakeSubsetTag(glyphs) + "+" + baseName;
    else
        out.program = program;

    out.font = PdfDict();
    out.font->Put("Type", PdfNameObj("Font"));
    out.font->Put("Subtype", PdfNameObj("TrueType"));
    out.font->Put("BaseFont", PdfNameObj(baseName));
    out.font->Put("FirstChar", PdfInt(32));
    out.font->Put("LastChar", PdfInt(255));
    out.font->Put("Widths", widths);
    if (!symbolic) out.font->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
    out.font->Put("FontDescriptor", PdfRef(out.descriptorNum, 0));

    const int32_t ascent = Thousandths(font.ascender, upem);
    const int32_t descent = Thousandths(font.descender, upem);
    const int32_t capHeight = font.capHeight ? Thousandths(font.capHeight, upem) : ascent;
    // Flag values: 1 fixed pitch, 2 serif, 4 symbolic, 32 nonsymbolic, 64 italic. "Times-Italic"
    // with a proportional program gives 32 + 2 + 64 = 98.
    int32_t flags = 4;
    if (!symbolic) {
        flags = 32 + (font.isFixedPitch ? 1 : 0) + (name.find("Times") != std::string::npos ? 2 : 0);
        if (name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos ||
            IsItalicProgram(font))
            flags += 64;
    }
    // 0 stands for no override, so a caller cannot ask for flags of 0.
    if (flagsOverride != 0) flags = flagsOverride;
    out.descriptor = PdfDict();
    out.descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    out.descriptor->Put("FontName", PdfNameObj(baseName));
    out.descriptor->Put("Flags", PdfInt(flags));
    IPtr<IPdfArray> bbox = PdfArray();
    for (int32_t v : {-200, descent, 1200, ascent}) bbox->Add(PdfInt(v));
    out.descriptor->Put("FontBBox", bbox);
    out.descriptor->Put("ItalicAngle", PdfReal(font.italicAngle));
    out.descriptor->Put("Ascent", PdfInt(ascent));
    out.descriptor->Put("Descent", PdfInt(descent));
    out.descriptor->Put("CapHeight", PdfInt(capHeight));
    out.descriptor->Put("StemV", PdfInt(80));
    out.descriptor->Put("FontFile2", PdfRef(out.fileNum, 0));

    out.file = PdfStreamObj();
    // Length1 is the size of the unfiltered program, so it stays right if the body is compressed
    // later.
    out.file->Put("Length1", PdfInt(static_cast<int64_t>(out.program.size())));
    return true;
}

}  // namespace zorva
