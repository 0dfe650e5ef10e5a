#include "render/assembly/import_composite_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "content/tounicode_map.h"
#include "fonts/cff_parser.h"
#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/type2_charstring.h"
#include "foundation/number_text.h"
#include "import/object_importer.h"
#include "render/assembly/import_simple_fonts.h"
#include "render/assembly/std_font_map.h"

namespace zorva {

namespace {

// The width table of a CID-keyed CFF font covers at least this many CIDs
// and at most every 16-bit CID.
constexpr int64_t kMinCidCount = 257;
constexpr int64_t kMaxCidCount = 65536;
// CIDs are 16-bit: vertical metrics beyond the last one are never asked for.
constexpr int64_t kLastCid = 65535;

// A name read as stored: a reference counts as missing.
std::string StoredName(const IPtr<IPdfDict>& dict, const char* key) {
    return dict ? PdfGetName(dict->Get(key)) : std::string();
}

bool IsIdentity(const std::string& encoding) { return encoding == "Identity-H" || encoding == "Identity-V"; }

// The first element of /DescendantFonts as a dictionary.
IPtr<IPdfDict> DescendantOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& font) {
    IPtr<IPdfArray> descendants = ctx.DRArr(font->Get("DescendantFonts"));
    if (!descendants || descendants->Count() < 1) return {};
    return ctx.DRDict(descendants->Items(0));
}

// A number of 1/1000 text space rounded half to even, held within int32.
int32_t RoundedMetric(double v) {
    if (!std::isfinite(v)) return 0;
    const double clamped =
        std::fmax(std::fmin(v, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
    return static_cast<int32_t>(RoundHalfEven(clamped));
}

int64_t IntAt(const PdfImpRes& ctx, const IPtr<IPdfArray>& a, int32_t i) {
    return PdfGetInt(ctx.DR(a->Items(i)), 0);
}

int32_t MetricAt(const PdfImpRes& ctx, const IPtr<IPdfArray>& a, int32_t i) {
    return RoundedMetric(PdfGetReal(ctx.DR(a->Items(i)), 0));
}

// /W of the descendant over a table of n widths. Only CIDs below n are
// visited, so a range reaching to the largest integer costs no more than
// one that reaches to n.
void ApplyCidWidths(const PdfImpRes& ctx, const IPtr<IPdfDict>& descendant, std::vector<int32_t>& widths) {
    IPtr<IPdfArray> w = ctx.DRArr(descendant->Get("W"));
    if (!w) return;
    const auto n = static_cast<int64_t>(widths.size());
    const int32_t length = w->Count();
    int32_t i = 0;
    while (i < length - 1) {
        const int64_t first = IntAt(ctx, w, i);
        if (IPtr<IPdfArray> list = ctx.DRArr(w->Items(i + 1))) {
            const int64_t count = list->Count();
            // first < n keeps first + count from overflowing; first > -count
            // keeps -first from overflowing.
            if (first < n && first > -count) {
                const int64_t from = std::max<int64_t>(0, -first);
                const int64_t to = std::min(count, n - first);
                for (int64_t k = from; k < to; ++k)
                    widths[static_cast<size_t>(first + k)] = MetricAt(ctx, list, static_cast<int32_t>(k));
            }
            i += 2;
            continue;
        }
        if (i >= length - 2) break;
        const int64_t last = IntAt(ctx, w, i + 1);
        const int32_t width = MetricAt(ctx, w, i + 2);
        const int64_t lo = std::max<int64_t>(first, 0);
        const int64_t hi = std::min(last, n - 1);
        for (int64_t cid = lo; cid <= hi; ++cid) widths[static_cast<size_t>(cid)] = width;
        i += 3;
    }
}

// /W2 of the descendant as ranges: a list form gives one range per CID it
// names, a range form one range clipped to the 16-bit CIDs, however wide.
void ReadVerticalWidths(const PdfImpRes& ctx, const IPtr<IPdfDict>& descendant, std::vector<RVMetric>& out) {
    IPtr<IPdfArray> w2 = ctx.DRArr(descendant->Get("W2"));
    if (!w2) return;
    const int32_t length = w2->Count();
    int32_t i = 0;
    while (i < length - 1) {
        const int64_t first = IntAt(ctx, w2, i);
        if (IPtr<IPdfArray> list = ctx.DRArr(w2->Items(i + 1))) {
            if (first <= kLastCid) {
                for (int32_t t = 0; t + 2 < list->Count(); t += 3) {
                    const int64_t cid = first + t / 3;
                    if (cid > kLastCid) break;
                    if (cid < 0) continue;
                    out.push_back(RVMetric{static_cast<uint32_t>(cid), static_cast<uint32_t>(cid),
                                           MetricAt(ctx, list, t), MetricAt(ctx, list, t + 1),
                                           MetricAt(ctx, list, t + 2)});
                }
            }
            i += 2;
            continue;
        }
        if (i >= length - 4) break;
        const int64_t last = IntAt(ctx, w2, i + 1);
        const int64_t lo = std::max<int64_t>(first, 0);
        const int64_t hi = std::min(last, kLastCid);
        if (lo <= hi)
            out.push_back(RVMetric{static_cast<uint32_t>(lo), static_cast<uint32_t>(hi),
                                   MetricAt(ctx, w2, i + 2), MetricAt(ctx, w2, i + 3),
                                   MetricAt(ctx, w2, i + 4)});
        i += 5;
    }
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Writing mode 1: Identity-V, a "-V" CMap name, or a loaded CMap that says
// so. Such a record takes the descendant's /DW2 and /W2.
void ApplyVerticalMetrics(const PdfImpRes& ctx, const std::string& encoding, const IPtr<IPdfDict>& descendant,
                          RFont& rec) {
    const bool vertical =
        encoding == "Identity-V" || EndsWith(encoding, "-V") || (rec.HasCMap && rec.CMap.wMode == 1);
    if (!vertical) return;
    rec.Vertical = true;
    if (IPtr<IPdfArray> dw2 = ctx.DRArr(descendant->Get("DW2")); dw2 && dw2->Count() >= 2) {
        IPtr<IPdfObj> vy = ctx.DR(dw2->Items(0));
        IPtr<IPdfObj> w1y = ctx.DR(dw2->Items(1));
        const auto isNumber = [](const IPtr<IPdfObj>& o) {
            return o && (o->Kind() == PdfObjKind::Int || o->Kind() == PdfObjKind::Real);
        };
        if (isNumber(vy) && isNumber(w1y))
            rec.DW2 = {RoundedMetric(PdfGetReal(vy, 0)), RoundedMetric(PdfGetReal(w1y, 0))};
    }
    ReadVerticalWidths(ctx, descendant, rec.W2);
}

// Host families of the four character collections, by exact ordering.
const char* CJKFamily(const std::string& ordering) {
    if (ordering == "GB1") return "SimSun";
    if (ordering == "CNS1") return "MingLiU";
    if (ordering == "Japan1") return "MS Gothic";
    if (ordering == "Korea1") return "Malgun Gothic";
    return nullptr;
}

// The font's /Encoding when it is an embedded CMap stream rather than a
// name: parsed into cmap, whose codes then lead to CIDs as a built-in
// CMap's do. False when it is no stream or holds no usable mapping.
bool LoadEmbeddedCMap(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, TPredefCMap& cmap) {
    IPtr<IPdfStreamObj> stream = ctx.DRStream(font->Get("Encoding"));
    if (!stream) return false;
    const std::string text = ctx.DecodeStream(stream);
    return !text.empty() && ParseCMapText(text, "Embedded", cmap);
}

// /DW and /W of the descendant into rec, Widths up to the highest CID /W
// names, at most every 16-bit CID.
void ReadWidthsByCID(const PdfImpRes& ctx, const IPtr<IPdfDict>& descendant, RFont& rec) {
    rec.WidthsByCID = true;
    rec.MissingWidth =
        descendant->HasKey("DW") ? RoundedMetric(PdfGetReal(ctx.DRKey(descendant, "DW"), 0)) : 1000;
    int64_t last = -1;
    if (IPtr<IPdfArray> w = ctx.DRArr(descendant->Get("W"))) {
        for (int32_t i = 0; i + 1 < w->Count();) {
            const int64_t first = IntAt(ctx, w, i);
            if (IPtr<IPdfArray> list = ctx.DRArr(w->Items(i + 1))) {
                if (first >= 0 && first <= kLastCid) last = std::max(last, first + list->Count() - 1);
                i += 2;
            } else {
                if (i + 2 >= w->Count()) break;
                last = std::max(last, std::min(IntAt(ctx, w, i + 1), kLastCid));
                i += 3;
            }
        }
    }
    if (last < 0) return;
    rec.Widths.assign(static_cast<size_t>(std::min(last, kLastCid) + 1), rec.MissingWidth);
    ApplyCidWidths(ctx, descendant, rec.Widths);
}

// The CID font program a descriptor embeds, if any.
bool EmbedsProgram(const PdfImpRes& ctx, const IPtr<IPdfDict>& descriptor) {
    if (!descriptor) return false;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
        if (ctx.DRStream(descriptor->Get(key))) return true;
    return false;
}

// The outlines of a CFF program by CID, made as each is first drawn.
class CffCidOutlines final : public RGlyphSource {
public:
    CffCidOutlines(CFFReadFont cff, bool cidKeyed) : cff_(std::move(cff)), cidKeyed_(cidKeyed) {}
    bool Make(size_t cid, RGlyphOutline& out) const override {
        const int32_t glyph = GlyphOf(cid);
        if (glyph < 0) return false;
        std::vector<CFFContour> contours;
        int32_t advance = 0;
        if (!CFFGlyphContours(cff_, glyph, contours, advance)) return false;
        out.reserve(contours.size());
        for (const CFFContour& c : contours) {
            std::vector<RGlyphPt>& pts = out.emplace_back();
            pts.reserve(c.size());
            for (const CFFPointF& p : c) pts.push_back(RGlyphPt{p.x, p.y});
        }
        return true;
    }

private:
    int32_t GlyphOf(size_t cid) const {
        if (cid > static_cast<size_t>(INT32_MAX)) return -1;
        if (cidKeyed_) return CFFGIDForCID(cff_, static_cast<int32_t>(cid));
        return cid < cff_.charStrings.size() ? static_cast<int32_t>(cid) : -1;
    }
    CFFReadFont cff_;
    bool cidKeyed_;
};

}  // namespace

bool AddImportUnicodeSubstituteFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font,
                                     const std::string& name, RenderBundle& bundle) {
    if (!font) return false;
    IPtr<IPdfDict> descendant = DescendantOf(ctx, font);
    if (!descendant || EmbedsProgram(ctx, ctx.DRKeyDict(descendant, "FontDescriptor"))) return false;
    IPtr<IPdfStreamObj> toUnicode = ctx.DRStream(font->Get("ToUnicode"));
    if (!toUnicode) return false;
    // The map is keyed by code: only through an Identity CMap are the codes
    // the CIDs themselves.
    const std::string encoding = StoredName(font, "Encoding");
    if (!IsIdentity(encoding)) return false;
    TCID2Uni map;
    for (const auto& [code, text] : ParseToUnicodeMapH(ctx.DecodeStream(toUnicode)))
        if (code <= 0xFFFF && !text.empty()) map.singleCIDs.emplace(static_cast<uint16_t>(code), text);
    if (map.singleCIDs.empty()) return false;
    map.loaded = true;
    RFont rec;
    std::string base = StoredName(font, "BaseFont");
    if (base.empty()) base = StoredName(descendant, "BaseFont");
    if (base.size() >= 8 && base[6] == '+') base.erase(0, 7);
    bool bold = false, italic = false;
    if (!MapStdFontH(base, rec.Family, bold, italic)) rec.Family = "Arial";
    rec.Bold = bold;
    rec.Italic = italic;
    rec.Name = name;
    rec.HostCIDFont = true;
    rec.UnicodeSubstitute = true;
    rec.HasCIDToUnicode = true;
    rec.CIDToUnicode = std::move(map);
    rec.UnitsPerEm = 1000;
    ReadWidthsByCID(ctx, descendant, rec);
    ApplyVerticalMetrics(ctx, encoding, descendant, rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

bool AddImportType0TrueTypeFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                                 RenderBundle& bundle) {
    if (!font) return false;
    const std::string encoding = StoredName(font, "Encoding");
    IPtr<IPdfDict> descendant = DescendantOf(ctx, font);
    if (!descendant) return false;
    IPtr<IPdfDict> descriptor = ctx.DRKeyDict(descendant, "FontDescriptor");
    std::string cidToGid;
    if (IPtr<IPdfStreamObj> map = ctx.DRStream(descendant->Get("CIDToGIDMap")))
        cidToGid = ctx.DecodeStream(map);
    if (!AddImportTrueTypeFontH(ctx, font, name, descriptor, true,
                                IsIdentity(encoding) ? std::string() : encoding, cidToGid, bundle))
        return false;
    RFont& rec = bundle.Fonts.back();
    ReadWidthsByCID(ctx, descendant, rec);
    if (encoding.empty()) {
        TPredefCMap cmap;
        if (LoadEmbeddedCMap(ctx, font, cmap)) {
            rec.CMap = std::move(cmap);
            rec.HasCMap = true;
        }
    }
    ApplyVerticalMetrics(ctx, encoding, descendant, rec);
    return true;
}

bool AddImportType0CffFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                            RenderBundle& bundle) {
    if (!font) return false;
    const std::string encoding = StoredName(font, "Encoding");
    TPredefCMap cmap;
    const bool hasCMap = !IsIdentity(encoding);
    if (encoding.empty()) {
        if (!LoadEmbeddedCMap(ctx, font, cmap)) return false;
    } else if (hasCMap && !LoadPredefinedCMap(encoding, cmap)) {
        return false;
    }
    IPtr<IPdfDict> descendant = DescendantOf(ctx, font);
    if (!descendant) return false;
    IPtr<IPdfDict> descriptor = ctx.DRKeyDict(descendant, "FontDescriptor");
    IPtr<IPdfStreamObj> program =
        descriptor ? ctx.DRStream(descriptor->Get("FontFile3")) : IPtr<IPdfStreamObj>();
    if (!program || StoredName(descendant, "Subtype") != "CIDFontType0") return false;
    const std::string data = ctx.DecodeStream(program);
    CFFReadFont cff;
    // A name-keyed program in a CID font is drawn with the CIDs as its glyph
    // ids, as writers that subset by glyph id store it.
    const bool cidKeyed = CFFParseCIDFont(data, cff);
    if (!cidKeyed) {
        cff = CFFReadFont{};
        if (!CFFParseFont(data, cff)) return false;
    }
    const size_t cids = cidKeyed ? cff.cidToGid.size() : cff.charStrings.size();
    if (cids == 0) return false;
    const auto glyphOf = [&](int32_t cid) -> int32_t {
        if (cidKeyed) return CFFGIDForCID(cff, cid);
        return cid >= 0 && static_cast<size_t>(cid) < cff.charStrings.size() ? cid : -1;
    };

    const int64_t n = std::clamp(static_cast<int64_t>(cids), kMinCidCount, kMaxCidCount);
    const int32_t defaultWidth =
        descendant->HasKey("DW") ? RoundedMetric(PdfGetReal(ctx.DRKey(descendant, "DW"), 0)) : 1000;
    std::vector<int32_t> widths(static_cast<size_t>(n), defaultWidth);
    ApplyCidWidths(ctx, descendant, widths);

    RFont rec;
    rec.Name = name;
    rec.HasOutlines = true;
    rec.UnitsPerEm = 1000;
    if (hasCMap) {
        rec.CMap = std::move(cmap);
        rec.HasCMap = true;
    }
    // The PDF's widths place the glyphs, not the program's own advances; a
    // glyph the program cannot draw advances nothing (see RGlyphTable::Made).
    rec.Advances.assign(static_cast<size_t>(n), 0);
    for (int32_t cid = 0; cid < n; ++cid)
        if (glyphOf(cid) >= 0) rec.Advances[static_cast<size_t>(cid)] = widths[static_cast<size_t>(cid)];
    rec.Glyphs = RGlyphTable::OnFirstUse(static_cast<size_t>(n),
                                         std::make_shared<const CffCidOutlines>(std::move(cff), cidKeyed));
    ApplyVerticalMetrics(ctx, encoding, descendant, rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

bool AddImportCJKHostFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                           RenderBundle& bundle) {
    if (!font) return false;
    const std::string encoding = StoredName(font, "Encoding");
    IPtr<IPdfDict> descendant = DescendantOf(ctx, font);
    if (!descendant) return false;
    IPtr<IPdfDict> info = ctx.DRKeyDict(descendant, "CIDSystemInfo");
    const std::string ordering = info ? PdfGetStr(info->Get("Ordering")) : std::string();
    // A usable TrueType program was the TrueType step's to draw.
    if (IPtr<IPdfDict> descriptor = ctx.DRKeyDict(descendant, "FontDescriptor"))
        if (IPtr<IPdfStreamObj> tt = ctx.DRStream(descriptor->Get("FontFile2"));
            tt && ctx.DecodeStream(tt).size() >= 12)
            return false;
    const char* family = CJKFamily(ordering);
    if (!family) return false;
    TCID2Uni map;
    if (!LoadCID2Unicode(ordering, map)) return false;

    RFont rec;
    rec.Name = name;
    rec.HostCIDFont = true;
    rec.HasCIDToUnicode = true;
    rec.Family = family;
    rec.CIDToUnicode = std::move(map);
    rec.UnitsPerEm = 1000;
    if (!encoding.empty() && !IsIdentity(encoding)) {
        if (LoadPredefinedCMap(encoding, rec.CMap))
            rec.HasCMap = true;
        else
            rec.CMap = TPredefCMap{};
    }
    ApplyVerticalMetrics(ctx, encoding, descendant, rec);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

}  // namespace zorva
