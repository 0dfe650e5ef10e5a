// Fonts taken from files: Type 1 programs with their metrics, replacing the
// font behind an enumerated record, and the bytes of the active program.

#include <cstring>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "fonts/afm.h"
#include "fonts/host_font_search.h"
#include "fonts/std14_fonts.h"
#include "fonts/tt_font.h"
#include "fonts/type1_program.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "text/doc_fonts.h"
#include "text/host_fonts.h"
#include "text/program_fonts.h"

namespace zorva {

namespace {

// The position of the extension's '.', npos when the last '.' is not in
// the last part of the path.
size_t ExtensionDot(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

std::string AfmPathFor(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".afm";
}

// The file name without folders (also after ':') and without extension.
std::string FileStem(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Widths go with /Encoding /WinAnsiEncoding, so each code takes the width
// of the glyph WinAnsi names there, whatever the font's own encoding says.
template <class WidthOf>
void FillWinAnsiWidths(Type1FontEntry& font, WidthOf widthOf) {
    font.widths = Type1FontEntry::MissingWidths();
    font.firstChar = 256;
    font.lastChar = -1;
    for (int code = 0; code < 256; ++code) {
        const std::string_view name = WinAnsiGlyphName(static_cast<uint8_t>(code));
        if (name.empty()) continue;
        const int32_t width = widthOf(name);
        if (width < 0) continue;
        font.widths[static_cast<size_t>(code)] = width;
        font.firstChar = std::min(font.firstChar, code);
        font.lastChar = std::max(font.lastChar, code);
    }
    if (font.lastChar < 0) font.firstChar = font.lastChar = 0;
}

void ReadAfmMetrics(const std::string& afmText, Type1FontEntry& font) {
    AFMInfo afm;
    ParseAFM(afmText, afm);
    if (afm.namedWidths.empty()) {
        // Without glyph names only the AFM's own codes can be used.
        font.widths = afm.widths;
        font.firstChar = afm.firstChar;
        font.lastChar = afm.lastChar;
    } else {
        FillWinAnsiWidths(font, [&](std::string_view name) {
            const auto it = afm.namedWidths.find(name);
            return it == afm.namedWidths.end() ? -1 : it->second;
        });
    }
    font.ascent = afm.ascender;
    font.descent = afm.descender;
    font.capHeight = afm.capHeight;
    font.italicAngle = afm.italicAngle;
    font.bbox = afm.fontBBox;
}

void ReadCharstringMetrics(std::string_view privateText, int32_t lenIV, Type1FontEntry& font) {
    std::vector<std::string> names;
    std::vector<int32_t> widths;
    if (!ParseT1CharWidths(privateText, lenIV, names, widths)) return;
    FillWinAnsiWidths(font, [&](std::string_view name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i < widths.size() ? widths[i] : -1;
        return -1;
    });
}

// The Type 1 record of the bytes of the file at path, null when they hold
// no usable program.
std::unique_ptr<Type1FontEntry> ReadType1File(const std::string& path, const std::string& file) {
    auto font = std::make_unique<Type1FontEntry>();
    const bool pfb = !file.empty() && static_cast<uint8_t>(file[0]) == 128;
    const bool parsed = pfb ? ParsePFB(file, font->program, font->length1, font->length2, font->length3)
                            : ParsePFA(file, font->program, font->length1, font->length2, font->length3);
    if (!parsed) return nullptr;
    font->fontName = ExtractType1Name(font->program);
    if (font->fontName.empty()) font->fontName = FileStem(path);
    const std::string_view program = font->program;
    const std::string_view clearText = program.substr(0, static_cast<size_t>(font->length1));
    const std::string privateText = Type1Decrypt(
        program.substr(static_cast<size_t>(font->length1), static_cast<size_t>(font->length2)), kEexecKey, 4);
    const int32_t lenIV = ReadLenIV(privateText);
    // A program whose glyphs cannot be read would embed garbage.
    if (!ParseT1CharStrings(privateText, lenIV, font->glyphNames, font->charStrings)) return nullptr;
    font->subrs = ParseT1Subrs(privateText, lenIV);
    ParseT1Encoding(clearText, font->encoding);
    std::string afmText;
    if (ReadFontFile(AfmPathFor(path), afmText) == FileReadStatus::kOk)
        ReadAfmMetrics(afmText, *font);
    else
        ReadCharstringMetrics(privateText, lenIV, *font);
    return font;
}

}  // namespace

bool IsType1Path(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    if (dot == std::string::npos) return false;
    const std::string_view ext = std::string_view(path).substr(dot);
    return dstr::SameText(ext, ".pfb") || dstr::SameText(ext, ".pfa");
}

int32_t FindLoadedProgram(const FontTables& tables, const std::string& fileName, std::string_view bytes) {
    for (size_t i = 0; i < tables.ttFonts.size(); ++i) {
        const ZorvaTTFont& program = tables.ttFonts[i];
        // Files of one name in different folders may differ: the name alone
        // does not make two programs the same.
        if (dstr::SameText(LowBytes(program.sourceName), fileName) && program.program == bytes)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t DocFonts::LoadType1FromFileH(const std::string& path, const std::string& file, double size) {
    std::unique_ptr<Type1FontEntry> font = ReadType1File(path, file);
    if (!font) return 0;
    FontEntry entry;
    entry.alias = NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size()));
    entry.name = font->fontName;
    entry.handle = tables.NextHandle();
    entry.type1Index = static_cast<int32_t>(tables.type1Fonts.size());
    if (size > 0) entry.size = size;
    tables.type1Fonts.push_back(std::move(*font));
    tables.fonts.push_back(std::move(entry));
    currentFont = static_cast<int>(tables.fonts.size()) - 1;
    fontSize = size;
    return tables.fonts.back().handle;
}

bool DocFonts::GetCurrentFontBytes(std::string& out) const {
    out.clear();
    const FontEntry* entry = ActiveFontEntry();
    const auto& programs = tables.ttFonts;
    if (!entry || !entry->isTrueType || entry->ttIndex < 0 ||
        static_cast<size_t>(entry->ttIndex) >= programs.size())
        return false;
    out = programs[static_cast<size_t>(entry->ttIndex)].program;
    return !out.empty();
}

int32_t DocFonts::ReplaceFontH(const FntPub* record, const std::string& name) {
    if (!record || name.empty()) return 0;
    size_t position = livePubs;
    for (size_t i = 0; i < livePubs && i < fontPubs.size(); ++i)
        if (fontPubs[i].get() == record) position = i;
    if (position >= livePubs || position >= tables.fonts.size()) return 0;
    FontEntry& entry = tables.fonts[position];
    const int32_t style = settings.fontStyleOverride;
    const std::string base = ResolvePdfBaseFont(name, style);
    if (IsStandardPdfFont(base)) {
        entry.name = base;
        entry.isTrueType = false;
        entry.ttIndex = -1;
        entry.type1Index = -1;
        entry.filePath.clear();
    } else {
        // The face the name and style ask for, by file name or name table;
        // a face of a collection is loaded as a program of its own.
        const HostFontFace face = FindHostFontFace(doc_.Part<HostFonts>().scan, {}, name, style);
        const std::string& path = face.path;
        int32_t program = -1;
        if (!path.empty()) {
            ProgramFontChoice choice;
            choice.path = path;
            choice.face = face.face;
            choice.collection = face.collection;
            choice.fileName = BaseFileName(path);
            if (face.collection) choice.fileName += ":" + std::to_string(face.face);
            program = ProgramIndexFor(tables, choice);
        }
        entry.name = name;
        if (program >= 0) {
            const std::string psName = LowBytes(tables.ttFonts[static_cast<size_t>(program)].psName);
            if (!psName.empty()) entry.name = psName;
            entry.isTrueType = true;
            entry.ttIndex = program;
            entry.type1Index = -1;
            entry.filePath = path;
        }
    }
    if (std::unique_ptr<FntPub> fresh = BuildFntPub(static_cast<int32_t>(position)))
        *fontPubs[position] = *fresh;
    return entry.handle;
}

}  // namespace zorva
