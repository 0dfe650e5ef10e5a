#include "render/assembly/import_simple_fonts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/cmap_predefined.h"
#include "fonts/glyph_names.h"
#include "fonts/glyph_outline_type1.h"
#include "fonts/sfnt_repair.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "fonts/type1_program.h"
#include "fonts/type2_charstring.h"
#include "foundation/codepage.h"
#include "foundation/number_text.h"
#include "import/object_importer.h"
#include "render/assembly/std_font_map.h"
#include "render/glyph_rasterizer.h"

namespace zorva {

namespace {

constexpr int kCodes = 256;
// A family of at most this many characters still fits a six-letter tag
// and '+' within the 31 characters a name record may carry.
constexpr size_t kMaxRetagFamily = 24;

// The one place the program bytes enter a record.
void SetProgramBytes(RFont& rec, std::string bytes) { rec.Program = MakeFontProgram(std::move(bytes)); }

// A name read as stored: a reference counts as missing.
std::string StoredName(const IPtr<IPdfDict>& dict, const char* key) {
    return dict ? PdfGetName(dict->Get(key)) : std::string();
}

// The code a /Differences number sets; a real counts by its integer part.
// Values far outside 0 to 255 collapse to -1, which names no code.
int64_t DifferencesCode(const IPtr<IPdfObj>& obj) {
    if (obj->Kind() == PdfObjKind::Int) return PdfGetInt(obj, -1);
    const double v = std::trunc(PdfGetReal(obj, -1));
    return v >= 0 && v < kCodes ? static_cast<int64_t>(v) : -1;
}

// The one UTF-16 unit a code of code page 1252 stands for, or 0.
char16_t WinAnsiUnit(int code) {
    const char byte = static_cast<char>(code);
    char16_t units[2] = {0, 0};
    return ZorvaMultiByteToWideChar(1252, 0, &byte, 1, units, 2) == 1 ? units[0] : 0;
}

// First glyph (index into names) whose name maps to unicode; -1 for none.
int32_t FirstGlyphFor(const std::vector<std::string>& names, uint32_t unicode) {
    if (unicode == 0) return -1;
    for (size_t g = 0; g < names.size(); ++g)
        if (GlyphNameToUnicode(names[g]) == unicode) return static_cast<int32_t>(g);
    return -1;
}

// Applies the font's /Encoding to a code table of glyph numbers: a
// WinAnsi or MacRoman base remaps codes 32 to 255 by Unicode, then
// /Differences names glyphs. byName finds a glyph by its exact name.
template <class ByName>
void ApplyPdfEncoding(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::vector<std::string>& names,
                      ByName&& byName, std::array<int32_t, kCodes>& table) {
    IPtr<IPdfObj> encoding = ctx.DRKey(font, "Encoding");
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(encoding);
    const std::string base = dict ? StoredName(dict, "BaseEncoding") : PdfGetName(encoding);
    if (base == "WinAnsiEncoding" || base == "MacRomanEncoding") {
        for (int code = 32; code < kCodes; ++code) {
            const char16_t unit = WinAnsiUnit(code);
            const int32_t g = unit ? FirstGlyphFor(names, unit) : -1;
            if (g >= 0) table[static_cast<size_t>(code)] = g;
        }
    }
    IPtr<IPdfArray> differences = dict ? ctx.DRArr(dict->Get("Differences")) : IPtr<IPdfArray>();
    if (!differences) return;
    int64_t code = 0;
    for (int32_t i = 0; i < differences->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(differences->Items(i));
        if (!item) continue;
        if (item->Kind() == PdfObjKind::Int || item->Kind() == PdfObjKind::Real) {
            code = DifferencesCode(item);
        } else if (item->Kind() == PdfObjKind::Name) {
            if (code < 0 || code >= kCodes) continue;
            const std::string name = PdfGetName(item);
            int32_t g = byName(name);
            if (g < 0) g = FirstGlyphFor(names, GlyphNameToUnicode(name));
            if (g >= 0) table[static_cast<size_t>(code)] = g;
            ++code;
        }
    }
}

// A width of 1/1000 text space rounded half to even, held within int32;
// 0 for what is no finite number.
int32_t RoundedWidth(double w) {
    if (!std::isfinite(w)) return 0;
    const double clamped =
        std::fmax(std::fmin(w, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
    return static_cast<int32_t>(RoundHalfEven(clamped));
}

// Characters of the codes 128 to 255 in MacRomanEncoding (0: none).
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x0020, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0x0000, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

uint32_t MacRomanUnicode(int code) {
    if (code < 32 || code >= kCodes) return 0;
    return code < 128 ? (code == 127 ? 0 : static_cast<uint32_t>(code)) : kMacRomanHigh[code - 128];
}

uint32_t MacRomanCode(uint32_t unicode) {
    if (unicode >= 32 && unicode < 127) return unicode;
    for (int i = 0; i < 128; ++i)
        if (unicode != 0 && kMacRomanHigh[i] == unicode) return static_cast<uint32_t>(128 + i);
    return 0;
}

// What a simple TrueType font's encoding gives each code. A named base
// encoding, or a font not flagged symbolic (whose base is then WinAnsi),
// names every code; /Differences names codes in any case. A symbolic font
// without a named base encoding leaves its other codes to the program's
// own character maps; when the program has none of its own (ownCmap
// false), the codes take the names of the standard encoding, which reach
// the glyphs through the post table as readers reach them, before a code
// is taken for a glyph number.
std::vector<SimpleCodeName> TrueTypeCodeNames(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, bool ownCmap) {
    IPtr<IPdfDict> descriptor = ctx.DRKeyDict(font, "FontDescriptor");
    const int64_t flags = descriptor ? PdfGetInt(ctx.DRKey(descriptor, "Flags"), 0) : 0;
    const bool symbolic = (flags & 4) != 0;
    IPtr<IPdfObj> encoding = ctx.DRKey(font, "Encoding");
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(encoding);
    const std::string base = dict ? StoredName(dict, "BaseEncoding") : PdfGetName(encoding);
    const bool mac = base == "MacRomanEncoding";
    const bool named = mac || base == "WinAnsiEncoding" || base == "StandardEncoding";
    std::vector<SimpleCodeName> codes(kCodes);
    if (named || !symbolic || !ownCmap) {
        for (int code = 0; code < kCodes; ++code) {
            SimpleCodeName& c = codes[static_cast<size_t>(code)];
            const auto byte = static_cast<uint8_t>(code);
            if (mac) {
                c.unicode = MacRomanUnicode(code);
            } else {
                c.name = base == "StandardEncoding" || (symbolic && !named)
                             ? std::string(StandardEncodingName(byte))
                             : std::string(WinAnsiGlyphName(byte));
            }
        }
    }
    IPtr<IPdfArray> differences = dict ? ctx.DRArr(dict->Get("Differences")) : IPtr<IPdfArray>();
    int64_t code = 0;
    for (int32_t i = 0; differences && i < differences->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(differences->Items(i));
        if (!item) continue;
        if (item->Kind() == PdfObjKind::Int || item->Kind() == PdfObjKind::Real) {
            code = DifferencesCode(item);
        } else if (item->Kind() == PdfObjKind::Name) {
            if (code >= 0 && code < kCodes)
                codes[static_cast<size_t>(code)] = SimpleCodeName{PdfGetName(item)};
            ++code;
        }
    }
    for (SimpleCodeName& c : codes) {
        if (c.unicode == 0 && !c.name.empty()) c.unicode = GlyphNameToUnicode(c.name);
        c.macCode = MacRomanCode(c.unicode);
    }
    return codes;
}

// Whether the table directory of a TrueType program lists a cmap table.
bool HasCmapTable(std::string_view program) {
    if (program.size() < 12) return false;
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(program[at]); };
    const size_t count = size_t{byte(4)} << 8 | byte(5);
    for (size_t i = 0; i < count && 12 + 16 * i + 4 <= program.size(); ++i)
        if (program.substr(12 + 16 * i, 4) == "cmap") return true;
    return false;
}

RFont OutlineRecord(const std::string& name) {
    RFont rec;
    rec.Name = name;
    rec.HasOutlines = true;
    rec.UnitsPerEm = 1000;
    rec.Glyphs.resize(kCodes);
    rec.Advances.assign(kCodes, 0);
    return rec;
}

// Maps every outline of an outline record by m, from glyph units to
// 1/1000 em: x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.
void TransformOutlines(RFont& rec, const std::array<double, 6>& m) {
    for (RGlyphOutline& glyph : rec.Glyphs.Edit())
        for (RGlyphContour& contour : glyph)
            for (RGlyphPt& p : contour) {
                const double x = p.x, y = p.y;
                p.x = static_cast<float>(m[0] * x + m[2] * y + m[4]);
                p.y = static_cast<float>(m[1] * x + m[3] * y + m[5]);
            }
}

bool FiniteMatrix(const std::array<double, 6>& m) {
    for (double v : m)
        if (!std::isfinite(v) || std::fabs(v) > 1e6) return false;
    return true;
}

// The /Widths of the font dictionary place the glyphs wherever it has
// them, the program's own advances only where it has none.
void ApplyDictionaryWidths(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec) {
    FillSimpleFontWidthsH(ctx, font, rec);
    if (rec.Widths.empty()) return;
    for (size_t code = 0; code < rec.Advances.size(); ++code)
        rec.Advances[code] = SimpleFontWidth(rec, static_cast<uint32_t>(code));
}

// Filled text of an outline font is drawn from its program when the
// rasterizer opened it and finds a glyph for some code; otherwise the
// program is dropped and the outlines draw everything.
void UseProgramForFills(RFont& rec) {
    const bool found =
        rec.CodeToGID.size() == static_cast<size_t>(kCodes) &&
        std::any_of(rec.CodeToGID.begin(), rec.CodeToGID.end(), [](uint16_t g) { return g != 0; });
    rec.FillsByIndex = found;
    if (!found) {
        rec.CodeToGID.clear();
        rec.Program = FontProgram{};
    }
}

bool AddCffFont(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                const std::string& data, RenderBundle& bundle) {
    CFFReadFont cff;
    if (!CFFParseFont(data, cff)) return false;
    std::array<int32_t, kCodes> table = cff.encoding;
    ApplyPdfEncoding(
        ctx, font, cff.glyphNames, [&](const std::string& glyph) { return CFFGIDForName(cff, glyph); },
        table);
    RFont rec = OutlineRecord(name);
    RGlyphTable::Table& glyphs = rec.Glyphs.Edit();
    std::vector<CFFContour> contours;
    for (size_t code = 0; code < kCodes; ++code) {
        if (table[code] < 0) continue;
        int32_t advance = 0;
        contours.clear();
        if (!CFFGlyphContours(cff, table[code], contours, advance)) continue;
        rec.Advances[code] = advance;
        auto& out = glyphs[code];
        out.reserve(contours.size());
        for (const CFFContour& c : contours) {
            std::vector<RGlyphPt>& pts = out.emplace_back();
            pts.reserve(c.size());
            for (const CFFPointF& p : c) pts.push_back(RGlyphPt{p.x, p.y});
        }
    }
    // The contours come scaled by the matrix's first entry; a skew, an
    // unequal vertical scale or an offset is applied here.
    const std::array<double, 6>& fm = cff.fontMatrix;
    if (fm[0] > 0 && FiniteMatrix(fm) &&
        (fm[1] != 0 || fm[2] != 0 || fm[3] != fm[0] || fm[4] != 0 || fm[5] != 0))
        TransformOutlines(rec, {1, fm[1] / fm[0], fm[2] / fm[0], fm[3] / fm[0], fm[4] * 1000, fm[5] * 1000});
    ApplyDictionaryWidths(ctx, font, rec);
    // The rasterizer numbers the glyphs of a CFF program as it does.
    SetProgramBytes(rec, data);
    if (ProgramOpens(rec.Program)) {
        rec.CodeToGID.assign(kCodes, 0);
        for (size_t code = 0; code < kCodes; ++code)
            if (table[code] > 0 && table[code] <= 0xFFFF)
                rec.CodeToGID[code] = static_cast<uint16_t>(table[code]);
    }
    UseProgramForFills(rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

// The /FontMatrix of a Type 1 program's clear text; false when it names
// none or not six numbers.
bool Type1FontMatrix(std::string_view clear, std::array<double, 6>& m) {
    const size_t key = clear.find("/FontMatrix");
    if (key == std::string_view::npos) return false;
    size_t at = key + 11;
    while (at < clear.size() && (static_cast<unsigned char>(clear[at]) <= 32)) ++at;
    if (at >= clear.size() || (clear[at] != '[' && clear[at] != '{')) return false;
    ++at;
    for (double& v : m) {
        while (at < clear.size() && static_cast<unsigned char>(clear[at]) <= 32) ++at;
        const size_t start = at;
        while (at < clear.size() && static_cast<unsigned char>(clear[at]) > 32 && clear[at] != ']' &&
               clear[at] != '}')
            ++at;
        if (at == start || !TryStrToFloatInv(clear.substr(start, at - start), v)) return false;
    }
    return FiniteMatrix(m);
}

// lenIV of a decrypted private part: the number after the first /lenIV,
// else 4.
int32_t LenIVOf(std::string_view priv) {
    constexpr std::string_view kKey = "/lenIV";
    if (priv.size() < kKey.size()) return 4;
    size_t at = priv.find(kKey);
    if (at == std::string_view::npos) return 4;
    at += kKey.size();
    while (at < priv.size() && static_cast<unsigned char>(priv[at]) <= 32) ++at;
    const size_t start = at;
    if (at < priv.size() && (priv[at] == '+' || priv[at] == '-')) ++at;
    const size_t digits = at;
    while (at < priv.size() && priv[at] >= '0' && priv[at] <= '9') ++at;
    if (at == digits) return 4;
    int32_t value = 4;
    const char* first = priv.data() + start + (priv[start] == '+' ? 1 : 0);
    if (std::from_chars(first, priv.data() + at, value).ec != std::errc()) return 4;
    return value;
}

bool AddType1Font(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                  const IPtr<IPdfDict>& descriptor, RenderBundle& bundle) {
    IPtr<IPdfStreamObj> program = ctx.DRStream(descriptor->Get("FontFile"));
    if (!program) return false;
    const int64_t l1 = program->Get("Length1") ? PdfGetInt(program->Get("Length1"), 0) : 0;
    const int64_t l2 = program->Get("Length2") ? PdfGetInt(program->Get("Length2"), 0) : 0;
    if (l1 <= 0 || l2 <= 0) return false;
    const std::string data = ctx.DecodeStream(program);
    if (l1 > static_cast<int64_t>(data.size()) || l2 > static_cast<int64_t>(data.size()) - l1) return false;
    const std::string_view all(data);
    const std::string_view clear = all.substr(0, static_cast<size_t>(l1));
    const std::string priv =
        Type1Decrypt(all.substr(static_cast<size_t>(l1), static_cast<size_t>(l2)), 55665, 4);
    const int32_t lenIV = LenIVOf(priv);
    std::vector<std::string> names, charStrings;
    ParseT1CharStrings(priv, lenIV, names, charStrings);
    if (names.empty()) return false;
    const std::vector<std::string> subrs = ParseT1Subrs(priv, lenIV);
    std::vector<std::string> encoding;
    ParseT1Encoding(clear, encoding);
    encoding.resize(kCodes);
    // The font's /Encoding and /Differences apply over the program's own
    // encoding, as for CFF programs.
    std::array<int32_t, kCodes> table;
    table.fill(-1);
    auto byName = [&](const std::string& glyph) -> int32_t {
        for (size_t g = 0; g < names.size(); ++g)
            if (names[g] == glyph) return static_cast<int32_t>(g);
        return -1;
    };
    ApplyPdfEncoding(ctx, font, names, byName, table);
    for (size_t code = 0; code < kCodes; ++code)
        if (table[code] >= 0) encoding[code] = names[static_cast<size_t>(table[code])];
    std::vector<std::string> standard;
    FillStandardEncoding(standard);
    RFont rec = OutlineRecord(name);
    RGlyphTable::Table& glyphs = rec.Glyphs.Edit();
    std::vector<std::vector<RGlyphPt>> contours;
    for (int32_t code = 0; code < kCodes; ++code) {
        int32_t advance = 0;
        contours.clear();
        if (!Type1GlyphContoursH(names, charStrings, subrs, encoding, standard, code, contours, advance))
            continue;
        rec.Advances[static_cast<size_t>(code)] = advance;
        glyphs[static_cast<size_t>(code)] = std::move(contours);
        contours = {};
    }
    std::array<double, 6> fm{};
    if (Type1FontMatrix(clear, fm) && fm[0] > 0 &&
        (fm[0] != 0.001 || fm[1] != 0 || fm[2] != 0 || fm[3] != 0.001 || fm[4] != 0 || fm[5] != 0)) {
        TransformOutlines(
            rec, {fm[0] * 1000, fm[1] * 1000, fm[2] * 1000, fm[3] * 1000, fm[4] * 1000, fm[5] * 1000});
        for (int32_t& advance : rec.Advances) advance = RoundedWidth(advance * fm[0] * 1000);
    }
    ApplyDictionaryWidths(ctx, font, rec);
    // The rasterizer numbers the glyphs of a Type 1 program its own way:
    // they are found by name.
    SetProgramBytes(rec, data);
    rec.CodeToGID = GlyphIndicesByName(rec.Program, encoding);
    UseProgramForFills(rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

}  // namespace

void FillSimpleFontWidthsH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec) {
    if (!font || StoredName(font, "Subtype") == "Type0") return;
    IPtr<IPdfArray> widths = ctx.DRArr(font->Get("Widths"));
    if (!widths || widths->Count() == 0) return;
    const int64_t first = PdfGetInt(ctx.DR(font->Get("FirstChar")), 0);
    rec.FirstChar = first < std::numeric_limits<int32_t>::min() || first > std::numeric_limits<int32_t>::max()
                        ? 0
                        : static_cast<int32_t>(first);
    if (IPtr<IPdfDict> descriptor = ctx.DRKeyDict(font, "FontDescriptor"))
        rec.MissingWidth = RoundedWidth(PdfGetReal(ctx.DRKey(descriptor, "MissingWidth"), 0));
    rec.Widths.assign(static_cast<size_t>(widths->Count()), 0);
    for (int32_t i = 0; i < widths->Count(); ++i)
        rec.Widths[static_cast<size_t>(i)] = RoundedWidth(PdfGetReal(ctx.DR(widths->Items(i)), 0));
}

bool AddImportEmbeddedType1FontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                                 RenderBundle& bundle) {
    if (!font) return false;
    IPtr<IPdfDict> descriptor = ctx.DRKeyDict(font, "FontDescriptor");
    if (!descriptor) return false;
    if (IPtr<IPdfStreamObj> cff = ctx.DRStream(descriptor->Get("FontFile3")))
        return AddCffFont(ctx, font, name, ctx.DecodeStream(cff), bundle);
    return AddType1Font(ctx, font, name, descriptor, bundle);
}

bool AddImportTrueTypeFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                            const IPtr<IPdfDict>& descriptor, bool composite, const std::string& cmapName,
                            std::string_view cidToGid, RenderBundle& bundle) {
    if (!descriptor) return false;
    IPtr<IPdfStreamObj> stream = ctx.DRStream(descriptor->Get("FontFile2"));
    if (!stream) return false;
    std::string data = ctx.DecodeStream(stream);
    if (data.size() < 12) return false;

    std::string family;
    ZorvaTTFont parsed;
    if (LoadTTFontFromMemory(data, parsed)) family = U16Narrow(parsed.familyName);
    if (family.empty()) family = TTNameTableFamilyH(data);
    if (family.empty()) {
        family = StoredName(font, "BaseFont");
        if (family.size() >= 8 && family[6] == '+') family.erase(0, 7);
    }
    const std::string own = TTNameTableFamilyH(data);
    if (!own.empty() && own.find('+') == std::string::npos && own.size() <= kMaxRetagFamily) {
        std::string retagged = RetagTTFFamily(data, MakeSubsetTagFromBytes(data));
        std::string newFamily = TTNameTableFamilyH(retagged);
        if (!newFamily.empty() && newFamily != own) {
            data = std::move(retagged);
            family = std::move(newFamily);
        }
    }
    const bool ownCmap = HasCmapTable(data);
    data = EnsureTTFCmap(data);

    RFont rec;
    rec.Name = name;
    rec.HasProgram = true;
    rec.SingleByte = !composite;
    rec.UnitsPerEm = 1000;
    if (!TTNameTableFamilyH(data).empty()) {
        rec.Family = family;
    } else {
        bool bold = false, italic = false;
        std::string mapped;
        MapStdFontH(family, mapped, bold, italic);  // unmatched names come back as they are
        rec.Family = mapped;
        rec.Bold = bold;
        rec.Italic = italic;
    }
    SetProgramBytes(rec, std::move(data));
    // A simple font whose program does not open is drawn by a substitute
    // placed by its /Widths, as readers draw it, rather than not at all.
    if (!composite && !ProgramOpens(rec.Program)) return false;
    if (cidToGid.size() >= 2) {
        rec.CIDToGID.resize(cidToGid.size() / 2);
        for (size_t i = 0; i < rec.CIDToGID.size(); ++i)
            rec.CIDToGID[i] = static_cast<uint16_t>(static_cast<uint8_t>(cidToGid[2 * i]) << 8 |
                                                    static_cast<uint8_t>(cidToGid[2 * i + 1]));
    }
    if (!cmapName.empty() && LoadPredefinedCMap(cmapName, rec.CMap)) rec.HasCMap = true;
    if (!composite) {
        FillSimpleFontWidthsH(ctx, font, rec);
        rec.CodeToGID = SimpleTrueTypeGlyphs(rec.Program, TrueTypeCodeNames(ctx, font, ownCmap));
    }
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

}  // namespace zorva
