// A standard font under a conformance claim: the claim needs every font
// embedded, so the font is written as a TrueType subset of its built-in
// substitute program.

#include <cstring>
#include <string>
#include <vector>

#include "document/doc.h"
#include "fonts/std14_fonts.h"
#include "fonts/substitute_fonts.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "serializer/doc_serializer.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

int32_t Thousandths(int32_t value, uint32_t unitsPerEm) {
    return static_cast<int32_t>(static_cast<int64_t>(value) * 1000 / static_cast<int64_t>(unitsPerEm));
}

}  // namespace

bool DocSerializer::WriteSubstituteFont(size_t index) {
    return WriteSubstituteProgram(fontNums_[index], doc_.Part<DocFonts>().tables.fonts[index].name);
}

bool DocSerializer::WriteSubstituteProgram(uint32_t num, const std::string& name) {
    const char* file = Std14SubstituteFile(name);
    if (!file) return false;
    const std::string program = EmbeddedFontBytesForTTFile(file);
    ZorvaTTFont font;
    if (program.empty() || !LoadTTFontFromMemory(program, font)) return false;

    const uint32_t descriptorNum = xref_.AllocObj();
    const uint32_t fileNum = xref_.AllocObj();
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
            const bool undefined =
                code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
            const char16_t unicode =
                code >= 0x80 && code <= 0x9F ? kCp1252HighTable[code - 0x80] : static_cast<char16_t>(code);
            if (!undefined) glyph = GetCharGlyphID(font, unicode);
        }
        uint32_t width = 0;
        if (glyph != 0) {
            width = (static_cast<uint32_t>(GetGlyphAdvance(font, glyph)) * 1000 + upem / 2) / upem;
            glyphs.push_back(glyph);
        }
        widths->Add(PdfInt(width));
    }
    std::string embedded = SubsetTrueTypeFont(program, glyphs);
    if (!embedded.empty())
        baseName = MakeSubsetTag(glyphs) + "+" + baseName;
    else
        embedded = program;

    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Font"));
    dict->Put("Subtype", PdfNameObj("TrueType"));
    dict->Put("BaseFont", PdfNameObj(baseName));
    dict->Put("FirstChar", PdfInt(32));
    dict->Put("LastChar", PdfInt(255));
    dict->Put("Widths", widths);
    if (!symbolic) dict->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
    dict->Put("FontDescriptor", PdfRef(descriptorNum, 0));
    WriteObj(num, dict);

    const int32_t ascent = Thousandths(font.ascender, upem);
    const int32_t descent = Thousandths(font.descender, upem);
    const int32_t capHeight = font.capHeight ? Thousandths(font.capHeight, upem) : ascent;
    int32_t flags = 4;
    if (!symbolic) {
        flags = 32 + (font.isFixedPitch ? 1 : 0) + (name.find("Times") != std::string::npos ? 2 : 0);
        if (name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos ||
            IsItalicProgram(font))
            flags += 64;
    }
    const int flagsOverride = doc_.Part<DocFonts>().settings.fontFlagsOverride;
    if (flagsOverride != 0) flags = flagsOverride;
    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(baseName));
    descriptor->Put("Flags", PdfInt(flags));
    IPtr<IPdfArray> bbox = PdfArray();
    for (int32_t v : {-200, descent, 1200, ascent}) bbox->Add(PdfInt(v));
    descriptor->Put("FontBBox", bbox);
    descriptor->Put("ItalicAngle", PdfReal(font.italicAngle));
    descriptor->Put("Ascent", PdfInt(ascent));
    descriptor->Put("Descent", PdfInt(descent));
    descriptor->Put("CapHeight", PdfInt(capHeight));
    descriptor->Put("StemV", PdfInt(80));
    descriptor->Put("FontFile2", PdfRef(fileNum, 0));
    WriteObj(descriptorNum, descriptor);

    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("Length1", PdfInt(static_cast<int64_t>(embedded.size())));
    WriteStream(fileNum, stream, embedded, true);
    return true;
}

}  // namespace zorva
