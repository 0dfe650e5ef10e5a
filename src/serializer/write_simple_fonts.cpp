// Font objects of the font table: standard fonts as references to the
// viewer's built-in fonts, Type 1 programs embedded whole.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "document/doc.h"
#include "document/page.h"
#include "fonts/std14_fonts.h"
#include "foundation/number_text.h"
#include "serializer/doc_serializer.h"
#include "text/doc_fonts.h"
#include "text/width_overrides.h"

namespace zorva {

namespace {

// Symbol and ZapfDingbats name their glyphs outside the Latin set, so a
// WinAnsi base encoding would leave readers looking for glyphs they lack.
bool UsesBuiltinEncoding(const FontEntry& entry) {
    return entry.name == "Symbol" || entry.name == "ZapfDingbats";
}

// /Encoding of a simple font: WinAnsi (or, for the symbolic fonts, their
// own), with a /Differences array when any code has a glyph name of its
// own; null for a symbolic font without differences.
IPtr<IPdfObj> SimpleFontEncoding(const FontEntry& entry) {
    IPtr<IPdfArray> differences = PdfArray();
    int previous = -2;
    for (int code = 0; code < 256; ++code) {
        const std::string& glyph = entry.differences[static_cast<size_t>(code)];
        if (glyph.empty()) continue;
        if (code != previous + 1) differences->Add(PdfInt(code));
        differences->Add(PdfNameObj(glyph));
        previous = code;
    }
    const bool builtin = UsesBuiltinEncoding(entry);
    if (differences->Count() == 0) return builtin ? IPtr<IPdfObj>() : PdfNameObj("WinAnsiEncoding");
    IPtr<IPdfDict> encoding = PdfDict();
    encoding->Put("Type", PdfNameObj("Encoding"));
    if (!builtin) encoding->Put("BaseEncoding", PdfNameObj("WinAnsiEncoding"));
    encoding->Put("Differences", differences);
    return encoding;
}

// The slant of a Type 1 program: its metrics' angle, else the /ItalicAngle
// of the program's FontInfo (a program loaded without metrics has only
// that); 0 when neither gives a usable one.
double Type1ItalicAngle(const Type1FontEntry& font) {
    if (font.italicAngle != 0) return font.italicAngle;
    const std::string_view clear =
        std::string_view(font.program).substr(0, static_cast<size_t>(std::max(font.length1, 0)));
    const size_t key = clear.find("/ItalicAngle");
    if (key == std::string_view::npos) return 0;
    size_t at = key + 12;
    while (at < clear.size() && (clear[at] == ' ' || clear[at] == '\t')) ++at;
    size_t end = at;
    while (end < clear.size() && std::strchr("+-.0123456789", clear[end]) && clear[end] != '\0') ++end;
    double angle = 0;
    if (!TryStrToFloatInv(clear.substr(at, end - at), angle) || !std::isfinite(angle) ||
        std::fabs(angle) >= 90)
        return 0;
    return angle;
}

IPtr<IPdfArray> IntArray(std::initializer_list<int64_t> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int64_t v : values) array->Add(PdfInt(v));
    return array;
}

}  // namespace

void DocSerializer::NumberFonts() {
    const auto& fonts = doc_.Part<DocFonts>().tables.fonts;
    fontNums_.reserve(fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) fontNums_.push_back(xref_.AllocObj());
}

void DocSerializer::WriteFonts() {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    for (size_t i = 0; i < tables.fonts.size(); ++i) {
        const FontEntry& entry = tables.fonts[i];
        if (fontNums_[i] == 0) continue;
        // Program fonts (TrueType, CID-keyed) are written by their own writers.
        if (entry.isTrueType || entry.isCID) continue;
        const bool type1 =
            entry.type1Index >= 0 && static_cast<size_t>(entry.type1Index) < tables.type1Fonts.size();
        if (type1)
            WriteType1Font(i);
        else
            WriteStandardFont(i);
    }
}

void DocSerializer::WriteStandardFont(size_t index) {
    if (doc_.content.conformanceTarget >= 0 && WriteSubstituteFont(index)) return;
    const FontEntry& entry = doc_.Part<DocFonts>().tables.fonts[index];
    IPtr<IPdfDict> font = PdfDict();
    font->Put("Type", PdfNameObj("Font"));
    font->Put("Subtype", PdfNameObj("Type1"));
    font->Put("BaseFont", PdfNameObj(entry.name));
    if (IPtr<IPdfObj> encoding = SimpleFontEncoding(entry)) font->Put("Encoding", encoding);
    // Readers draw a standard font with its own metrics unless the font
    // gives widths: with overrides it gives all of them, as measured.
    const std::map<uint32_t, int32_t> overrides = EntryWidthOverrides(doc_.Part<DocFonts>().tables, index);
    const Std14Font cls = Std14FontOf(entry.name);
    const auto firstOverride = overrides.begin();
    if (cls != 0 && firstOverride != overrides.end() && firstOverride->first <= 255) {
        const uint32_t first = std::min<uint32_t>(32, firstOverride->first);
        IPtr<IPdfArray> widths = PdfArray();
        for (uint32_t code = first; code <= 255; ++code) {
            const auto it = overrides.find(code);
            widths->Add(
                PdfInt(it != overrides.end() ? it->second : Std14CharWidth(cls, static_cast<uint8_t>(code))));
        }
        font->Put("FirstChar", PdfInt(first));
        font->Put("LastChar", PdfInt(255));
        font->Put("Widths", widths);
    }
    WriteObj(fontNums_[index], font);
}

void DocSerializer::WriteType1Font(size_t index) {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    const FontEntry& entry = tables.fonts[index];
    const Type1FontEntry& t1 = tables.type1Fonts[static_cast<size_t>(entry.type1Index)];
    const uint32_t descriptorNum = xref_.AllocObj();
    const uint32_t fileNum = xref_.AllocObj();

    IPtr<IPdfDict> font = PdfDict();
    font->Put("Type", PdfNameObj("Font"));
    font->Put("Subtype", PdfNameObj("Type1"));
    font->Put("BaseFont", PdfNameObj(t1.fontName));
    // Width overrides are what text was measured with; the range grows to
    // take in the codes they name.
    const std::map<uint32_t, int32_t> overrides = EntryWidthOverrides(tables, index);
    int64_t firstChar = t1.firstChar;
    int64_t lastChar = t1.lastChar;
    for (const auto& [code, width] : overrides) {
        if (code > 255) break;
        firstChar = std::min<int64_t>(firstChar, code);
        lastChar = std::max<int64_t>(lastChar, code);
    }
    font->Put("FirstChar", PdfInt(firstChar));
    font->Put("LastChar", PdfInt(lastChar));
    IPtr<IPdfArray> widths = PdfArray();
    for (int64_t code = firstChar; code <= lastChar; ++code) {
        const auto it = overrides.find(static_cast<uint32_t>(code));
        const bool known = code >= 0 && code <= 255 && t1.widths[static_cast<size_t>(code)] > 0;
        if (it != overrides.end())
            widths->Add(PdfInt(it->second));
        else
            widths->Add(PdfInt(known ? t1.widths[static_cast<size_t>(code)] : 0));
    }
    font->Put("Widths", widths);
    font->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
    font->Put("FontDescriptor", PdfRef(descriptorNum, 0));
    WriteObj(fontNums_[index], font);

    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(t1.fontName));
    const int flagsOverride = doc_.Part<DocFonts>().settings.fontFlagsOverride;
    // A slanted program is italic, whatever its name says.
    const double angle = Type1ItalicAngle(t1);
    const int italic = angle != 0 ? 64 : 0;
    descriptor->Put("Flags", PdfInt(flagsOverride != 0 ? flagsOverride : 32 + italic));
    descriptor->Put("FontBBox", IntArray({t1.bbox[0], t1.bbox[1], t1.bbox[2], t1.bbox[3]}));
    if (angle == std::trunc(angle))
        descriptor->Put("ItalicAngle", PdfInt(static_cast<int64_t>(angle)));
    else
        descriptor->Put("ItalicAngle", PdfReal(angle));
    descriptor->Put("Ascent", PdfInt(t1.ascent));
    descriptor->Put("Descent", PdfInt(t1.descent));
    descriptor->Put("CapHeight", PdfInt(t1.capHeight));
    descriptor->Put("StemV", PdfInt(80));
    descriptor->Put("FontFile", PdfRef(fileNum, 0));
    WriteObj(descriptorNum, descriptor);

    // The program goes in as it is, parts and all, unfiltered.
    IPtr<IPdfStreamObj> file = PdfStreamObj();
    file->Put("Length1", PdfInt(t1.length1));
    file->Put("Length2", PdfInt(t1.length2));
    file->Put("Length3", PdfInt(t1.length3));
    file->SetData(t1.program.data(), t1.program.size());
    WriteObj(fileNum, file);
}

void DocSerializer::AddFontResources(IPdfDict& resources, const TRuzuvAduPage& page) const {
    const auto& fonts = doc_.Part<DocFonts>().tables.fonts;
    IPtr<IPdfDict> fontDict = PdfDict();
    for (const std::string& alias : page.fontAliases) {
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i].alias != alias || fontNums_[i] == 0) continue;
            fontDict->Put(alias, PdfRef(fontNums_[i], 0));
            break;
        }
    }
    if (fontDict->Count() > 0) resources.Put("Font", fontDict);
}

}  // namespace zorva
