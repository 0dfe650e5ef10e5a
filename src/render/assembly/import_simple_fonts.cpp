#include "render/assembly/import_simple_fonts.h"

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

RFont OutlineRecord(const std::string& name) {
    RFont rec;
    rec.Name = name;
    rec.HasOutlines = true;
    rec.UnitsPerEm = 1000;
    rec.Glyphs.resize(kCodes);
    rec.Advances.assign(kCodes, 0);
    return rec;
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
    std::vector<CFFContour> contours;
    for (size_t code = 0; code < kCodes; ++code) {
        if (table[code] < 0) continue;
        int32_t advance = 0;
        contours.clear();
        if (!CFFGlyphContours(cff, table[code], contours, advance)) continue;
        rec.Advances[code] = advance;
        auto& out = rec.Glyphs[code];
        out.reserve(contours.size());
        for (const CFFContour& c : contours) {
            std::vector<RGlyphPt>& pts = out.emplace_back();
            pts.reserve(c.size());
            for (const CFFPointF& p : c) pts.push_back(RGlyphPt{p.x, p.y});
        }
    }
    bundle.Fonts.push_back(std::move(rec));
    return true;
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
    std::vector<std::vector<RGlyphPt>> contours;
    for (int32_t code = 0; code < kCodes; ++code) {
        int32_t advance = 0;
        contours.clear();
        if (!Type1GlyphContoursH(names, charStrings, subrs, encoding, standard, code, contours, advance))
            continue;
        rec.Advances[static_cast<size_t>(code)] = advance;
        rec.Glyphs[static_cast<size_t>(code)] = std::move(contours);
        contours = {};
    }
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
    rec.Widths.assign(static_cast<size_t>(widths->Count()), 0);
    for (int32_t i = 0; i < widths->Count(); ++i) {
        const double w = PdfGetReal(ctx.DR(widths->Items(i)), 0);
        if (!std::isfinite(w)) continue;
        const double clamped =
            std::fmax(std::fmin(w, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
        rec.Widths[static_cast<size_t>(i)] = static_cast<int32_t>(RoundHalfEven(clamped));
    }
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
    if (cidToGid.size() >= 2) {
        rec.CIDToGID.resize(cidToGid.size() / 2);
        for (size_t i = 0; i < rec.CIDToGID.size(); ++i)
            rec.CIDToGID[i] = static_cast<uint16_t>(static_cast<uint8_t>(cidToGid[2 * i]) << 8 |
                                                    static_cast<uint8_t>(cidToGid[2 * i + 1]));
    }
    if (!cmapName.empty() && LoadPredefinedCMap(cmapName, rec.CMap)) rec.HasCMap = true;
    if (!composite) FillSimpleFontWidthsH(ctx, font, rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

}  // namespace zorva
