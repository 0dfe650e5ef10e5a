#include "content/page_text_area.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "content/font_text_cache.h"
#include "content/imported_fonts.h"
#include "content/line_assembly.h"
#include "content/shown_text_decode.h"
#include "content/template_forms.h"
#include "content/tounicode_map.h"
#include "content/visual_order.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/work_report.h"
#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/glyph_names.h"
#include "fonts/std14_fonts.h"
#include "fonts/symbol_encodings.h"
#include "fonts/type1_program.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "images/page_render_seam.h"
#include "import/object_importer.h"
#include "reader/psr_content.h"
#include "reader/source_doc.h"
#include "text/text_output.h"

namespace zorva {

namespace {

using Matrix6 = std::array<double, 6>;
constexpr Matrix6 kIdentity{1, 0, 0, 1, 0, 0};

// Nested resources of the import file are followed this deep at most.
constexpr int kResourceDepthLimit = 8;
// Operators of the forms run in one call: forms drawing forms many times
// over multiply the work at every level, so past this bound a Do draws
// nothing.
constexpr size_t kFormWorkBudget = 2'000'000;

// The characters of the Mac OS Roman bytes 0x80 to 0xFF; the bytes below
// are ASCII.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Ligature characters as the letters they join, as readers give them.
void AppendUnit(std::u16string& out, char16_t c) {
    switch (c) {
        case 0xFB00:
            out += u"ff";
            break;
        case 0xFB01:
            out += u"fi";
            break;
        case 0xFB02:
            out += u"fl";
            break;
        case 0xFB03:
            out += u"ffi";
            break;
        case 0xFB04:
            out += u"ffl";
            break;
        default:
            out += c;
    }
}

struct FormEntry {
    std::vector<PsrOp> program;
    Matrix6 matrix = kIdentity;
};

// Metrics of the last font measured, shared by every copy of one advance
// provider: one comparison per string while the font stays the same.
struct AdvMemo {
    std::string alias = std::string(1, '\x01');
    int32_t kind = 2;  // 0 imported Type0, 1 simple font with a record, 2 anything else
    int32_t dw = 1000;
    const CidWidthMap* widths = nullptr;
    const FntPub* record = nullptr;
};

// Base encodings of a simple font of the import file, for codes its
// /Differences leave unnamed.
enum class BaseEnc { ByteValue, WinAnsi, Standard, MacRoman, Symbol, Dingbats };

}  // namespace

// Everything known about one font of an import-file page or an imported
// form, read once per document (FontTextCache) and shared by its pages.
struct SourceFont {
    bool hasToUnicode = false;
    int32_t codeLength = 1;
    std::shared_ptr<const ToUnicodeMap> toUnicode;  // set with hasToUnicode
    // Codes read as their own Unicode values (/ToUnicode /Identity-H, or a
    // composite font nothing else tells of), with toUnicode empty; only the
    // named map makes code 32 a space.
    bool identityText = false;
    bool identityNamed = false;
    bool hasDiffs = false;
    GlyphNameTable256 diffs;
    // Type 3 glyph names are the font's own: a name without a meaning
    // falls back to the code's WinAnsi character.
    bool type3 = false;
    bool hasCid = false;
    TCID2Uni cid;
    bool hasCMap = false;
    TPredefCMap cmap;
    BaseEnc base = BaseEnc::ByteValue;
    // Metrics: Type0 fonts by /DW and /W, simple ones by /Widths over the
    // standard-14 widths of their /BaseFont, else half an em.
    bool type0 = false;
    int32_t dw = 1000;
    CidWidthMap cidWidths;
    std::array<double, 256> widths{};
    // Codes whose width the font gives (or its standard-14 metrics do).
    std::bitset<256> widthKnown;
    // The width of the glyph the space character is shown with, in
    // thousandths of an em; 0 when the font shows no space.
    double spaceWidth = 0;
};

namespace {

struct Tables {
    AdvMemo memo;
    std::map<std::string, FormEntry> forms;
    // Fonts come from the document's cache when there is one.
    FontTextCache* cache = nullptr;
    std::map<std::string, std::shared_ptr<const SourceFont>> sourceFonts;
    // Form XObjects of the import file met in the page's resources and in
    // those of its forms, by name (the first of a name), for Do operators
    // the page's forms as the render seam gives them do not answer.
    std::map<std::string, IPtr<IPdfObj>> sourceForms;
    // The dictionary behind each name of sourceFonts. A form whose own
    // resources give a name of the page another font reads that name under
    // a name of its own, kept here per form and put into its Tf operators.
    std::map<std::string, const void*> sourceFontDicts;
    std::map<std::string, std::map<std::string, std::string>> formFontNames;
    // The same for the forms a form draws.
    std::map<std::string, const void*> sourceFormStreams;
    std::map<std::string, std::map<std::string, std::string>> formFormNames;
    size_t formWork = 0;
};

// The name a form reads one of its own resources under.
std::string ScopedName(const std::string& form, const std::string& name) {
    return "\x02" + form + "/" + name;
}

// The program of the form of that name with its fonts and forms under the
// names they are read under.
void ScopeFormFonts(const Tables& tables, const std::string& form, std::vector<PsrOp>& program) {
    const auto fonts = tables.formFontNames.find(form);
    const auto forms = tables.formFormNames.find(form);
    if (fonts == tables.formFontNames.end() && forms == tables.formFormNames.end()) return;
    for (PsrOp& op : program) {
        const bool tf = op.op == "Tf", draw = op.op == "Do";
        if ((!tf && !draw) || op.operands.empty() || op.operands.front().kind != kPsrName) continue;
        const auto& names = tf ? fonts : forms;
        if (names == (tf ? tables.formFontNames.end() : tables.formFormNames.end())) continue;
        if (auto hit = names->second.find(op.operands.front().str); hit != names->second.end())
            op.operands.front().str = hit->second;
    }
}

// Counts a form about to run against the budget of the call.
bool WithinFormBudget(Tables& tables, const std::vector<PsrOp>& program) {
    size_t cost = 1;
    for (const PsrOp& op : program) cost += 1 + op.operands.size();
    if (tables.formWork + cost > kFormWorkBudget) {
        WorkReport::Cut(WorkReport::FormBudgetCut(static_cast<int64_t>(kFormWorkBudget)));
        return false;
    }
    tables.formWork += cost;
    return true;
}

Matrix6 MatrixOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict) {
    Matrix6 m = kIdentity;
    IPtr<IPdfArray> a = ctx.DRArr(ctx.DRKey(dict, "Matrix"));
    if (a && a->Count() >= 6) {
        for (int32_t i = 0; i < 6; ++i) {
            const double v = PdfGetReal(ctx.DR(a->Items(i)), 0);
            m[static_cast<size_t>(i)] = std::isfinite(v) ? v : 0;
        }
    }
    return m;
}

uint32_t BigEndianCode(const std::string& bytes, size_t pos, size_t length) {
    uint32_t code = 0;
    for (size_t k = 0; k < length; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[pos + k]);
    return code;
}

void CollectSourceResources(const PdfImpRes& ctx, Tables& tables, const IPtr<IPdfDict>& resources, int depth,
                            std::set<const void*>& seen, const std::string& form = {});
std::u16string DecodeViaSourceFonts(const Tables& tables, const std::string& font, const std::string& bytes);
std::u16string DecodeInSourceFont(const SourceFont& f, const std::string& bytes);

// ---- Document pages -------------------------------------------------------

// Fonts of imported forms read as the import file's own; the document's
// own fonts through their records.
std::u16string DecodeViaFormFonts(TRuzuvAduDoc& doc, int32_t page, const Tables& tables,
                                  const std::string& font, const std::string& bytes) {
    if (tables.sourceFonts.count(font)) return DecodeViaSourceFonts(tables, font, bytes);
    return DecodeGIDString(doc, font, bytes, page);
}

bool LookupDocForm(TRuzuvAduDoc& doc, int32_t page, Tables& tables, const std::string& name,
                   std::vector<PsrOp>& program, Matrix6& matrix) {
    matrix = kIdentity;
    if (auto it = tables.forms.find(name); it != tables.forms.end()) {
        program = it->second.program;
        matrix = it->second.matrix;
        return true;
    }
    if (name.empty()) return false;
    std::string content;
    GraphicsResources& graphics = doc.Part<GraphicsResources>();
    auto& templates = graphics.graphics.templates;
    // Templates the document drew itself on canvases.
    for (TemplateEntry& t : templates) {
        if (t.deleted || !t.canvas || t.alias != name) continue;
        MaterializeImportedPage(&doc, t.canvas);
        if (!t.canvas->Content() || t.canvas->Content()->Buffer().empty()) continue;
        content = t.canvas->Content()->Buffer();
        if (t.hasMatrix) matrix = t.matrix;
        break;
    }
    // Imported templates read as the renderer reads them; their fonts then
    // decode their text as the import file's own do, and the forms they
    // hold answer the Do operators inside them.
    if (content.empty()) {
        const int32_t count = graphics.RenderTemplateCountH();
        for (int32_t i = 0; i < count; ++i) {
            if (templates[static_cast<size_t>(i)].alias != name) continue;
            ImportedTemplateForm form;
            if (!ReadImportedTemplate(doc, i, form, content)) continue;
            matrix = form.matrix;
            const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
            std::set<const void*> seen;
            CollectSourceResources(ctx, tables, form.resources, 0, seen);
            break;
        }
    }
    // Forms held by the imported templates met so far.
    if (content.empty()) {
        if (auto nested = tables.sourceForms.find(name); nested != tables.sourceForms.end()) {
            const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
            content = DecodedStream(ctx, nested->second);
            if (!content.empty()) matrix = MatrixOf(ctx, ctx.DRDict(nested->second));
        }
    }
    // The forms of an imported page's own resources.
    if (content.empty() && page >= 0 && static_cast<size_t>(page) < doc.content.pages.size()) {
        TRuzuvAduPage* p = doc.content.pages[static_cast<size_t>(page)].get();
        const ImportedObjects& pool = doc.Part<ImportedObjects>();
        if (p && p->imported) {
            const uint32_t resObj = p->ImportedResLocal();
            if (resObj > 0 && resObj <= pool.PoolSize()) {
                const PdfImpRes ctx(nullptr, &pool);
                IPtr<IPdfDict> xobjects = ctx.DRKeyDict(ctx.DRDict(pool.PoolAt(resObj)), "XObject");
                IPtr<IPdfObj> entry = xobjects ? xobjects->Get(name) : IPtr<IPdfObj>();
                IPtr<IPdfStreamObj> stream = ctx.DRStream(entry);
                if (stream && PdfGetName(ctx.DRKey(stream, "Subtype")) == "Form") {
                    content = DecodedStream(ctx, entry);
                    if (!content.empty()) {
                        matrix = MatrixOf(ctx, stream);
                        std::set<const void*> seen;
                        CollectSourceResources(ctx, tables, ctx.DRKeyDict(stream, "Resources"), 0, seen,
                                               name);
                    }
                }
            }
        }
    }
    if (content.empty()) {
        matrix = kIdentity;
        return false;
    }
    FormEntry& stored = tables.forms[name];
    stored.program = PsrContentParser(content).Parse();
    ScopeFormFonts(tables, name, stored.program);
    stored.matrix = matrix;
    program = stored.program;
    return true;
}

// ---- Pages of the import file -------------------------------------------

BaseEnc BaseEncodingOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& font) {
    IPtr<IPdfObj> enc = ctx.DRKey(font, "Encoding");
    std::string name = PdfGetName(enc);
    if (IPtr<IPdfDict> d = ctx.DRDict(enc)) name = PdfGetName(ctx.DRKey(d, "BaseEncoding"));
    if (name == "WinAnsiEncoding") return BaseEnc::WinAnsi;
    if (name == "StandardEncoding") return BaseEnc::Standard;
    if (name == "MacRomanEncoding") return BaseEnc::MacRoman;
    if (!name.empty()) return BaseEnc::ByteValue;
    // The two standard symbolic fonts read their codes in their own
    // built-in encodings, as the readers read them.
    std::string base = PdfGetName(ctx.DRKey(font, "BaseFont"));
    if (base.size() > 7 && base[6] == '+') base.erase(0, 7);
    if (base == "Symbol") return BaseEnc::Symbol;
    if (base == "ZapfDingbats") return BaseEnc::Dingbats;
    // Without a base encoding a non-symbolic Type 1 font reads its codes
    // in the standard encoding, a TrueType font in Windows-1252.
    const std::string subtype = PdfGetName(ctx.DRKey(font, "Subtype"));
    IPtr<IPdfDict> descriptor = ctx.DRKeyDict(font, "FontDescriptor");
    const int64_t flags = descriptor ? PdfGetInt(ctx.DRKey(descriptor, "Flags"), 32) : 32;
    if (flags & 4) return BaseEnc::ByteValue;  // symbolic: its own encoding
    if (subtype == "TrueType") return BaseEnc::WinAnsi;
    if (subtype == "Type1" || subtype == "MMType1") return BaseEnc::Standard;
    return BaseEnc::ByteValue;
}

void ReadSourceMetrics(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, SourceFont& out) {
    if (out.type0) {
        IPtr<IPdfArray> descendants = ctx.DRArr(ctx.DRKey(font, "DescendantFonts"));
        IPtr<IPdfDict> cid =
            descendants && descendants->Count() > 0 ? ctx.DRDict(descendants->Items(0)) : IPtr<IPdfDict>();
        if (!cid) return;
        if (cid->HasKey("DW"))
            out.dw = static_cast<int32_t>(
                std::clamp<int64_t>(PdfGetInt(ctx.DRKey(cid, "DW"), 1000), -100000, 100000));
        IPtr<IPdfArray> w = ctx.DRArr(ctx.DRKey(cid, "W"));
        if (!w) return;
        // Same reading as the imported-page fonts: c [w...] and c last w.
        const int32_t count = w->Count();
        constexpr size_t kMaxEntries = size_t{1} << 20;
        auto rounded = [&](const IPtr<IPdfObj>& v) {
            return RoundHalfEven(std::clamp(PdfGetReal(ctx.DR(v), 0), -2147483648.0, 2147483647.0));
        };
        int32_t i = 0;
        while (i < count - 1 && out.cidWidths.size() < kMaxEntries) {
            const auto c = static_cast<uint32_t>(rounded(w->Items(i)));
            IPtr<IPdfObj> next = ctx.DR(w->Items(i + 1));
            if (IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(next)) {
                for (int32_t j = 0; j < list->Count() && out.cidWidths.size() < kMaxEntries; ++j)
                    out.cidWidths[c + static_cast<uint32_t>(j)] =
                        static_cast<int32_t>(rounded(list->Items(j)));
                i += 2;
            } else if (i + 2 < count) {
                const auto last = static_cast<uint32_t>(rounded(next));
                const auto width = static_cast<int32_t>(rounded(w->Items(i + 2)));
                i += 3;
                if (last < c || last - c > 65535) continue;
                for (uint64_t code = c; code <= last; ++code)
                    out.cidWidths[static_cast<uint32_t>(code)] = width;
            } else {
                break;
            }
        }
        return;
    }
    out.widths.fill(500);
    const Std14Font std = Std14FontOf(PdfGetName(ctx.DRKey(font, "BaseFont")));
    if (std != 0) {
        for (int c = 0; c < 256; ++c)
            out.widths[static_cast<size_t>(c)] = Std14CharWidth(std, static_cast<uint8_t>(c));
        out.widthKnown.set();
    }
    IPtr<IPdfArray> widths = ctx.DRArr(ctx.DRKey(font, "Widths"));
    const int64_t first = PdfGetInt(ctx.DRKey(font, "FirstChar"), 0);
    if (!widths || first > 255 || first < -(int64_t{1} << 32)) return;
    // A Type 3 font's widths are in glyph space, scaled by its matrix.
    double scale = 1;
    if (PdfGetName(ctx.DRKey(font, "Subtype")) == "Type3") {
        IPtr<IPdfArray> fm = ctx.DRArr(ctx.DRKey(font, "FontMatrix"));
        if (fm && fm->Count() >= 1) scale = std::fabs(PdfGetReal(ctx.DR(fm->Items(0)), 0.001)) * 1000;
        if (!std::isfinite(scale) || scale <= 0 || scale > 1e6) scale = 1;
    }
    for (int32_t i = 0; i < widths->Count(); ++i) {
        const int64_t code = first + i;
        if (code > 255) break;
        if (code < 0) continue;
        const double w = PdfGetReal(ctx.DR(widths->Items(i)), 0) * scale;
        if (std::isfinite(w) && w > 0) {
            out.widths[static_cast<size_t>(code)] = std::min(w, 100000.0);
            out.widthKnown.set(static_cast<size_t>(code));
        }
    }
}

// Which glyph sits at byte 0x20 says nothing about spaces in subset fonts
// that number their glyphs from 1: word gaps are measured against the glyph
// the space character is shown with. A font without one (TeX fonts, subsets
// whose words are parted by positioning alone) has none: 0, and gaps are
// then measured against the font size as readers measure them.
double SpaceWidthOf(const SourceFont& f) {
    if (f.type0) {
        const auto widthOf = [&](uint32_t code) {
            const int32_t cid = f.hasCMap ? CMapCodeToCID(f.cmap, code) : static_cast<int32_t>(code);
            auto hit = cid >= 0 ? f.cidWidths.find(static_cast<uint32_t>(cid)) : f.cidWidths.end();
            return hit != f.cidWidths.end() ? hit->second : f.dw;
        };
        if (f.identityText) return f.identityNamed ? std::max(0.0, static_cast<double>(widthOf(0x20))) : 0.0;
        if (f.hasToUnicode) {
            for (const auto& [code, text] : *f.toUnicode) {
                if (text != u" ") continue;
                if (const double w = widthOf(code); w > 0) return w;
            }
        }
        return 0;
    }
    // The space code first, then any other code that shows a space.
    for (int c = -1; c < 256; ++c) {
        const uint8_t b = static_cast<uint8_t>(c < 0 ? 32 : c);
        if (!f.widthKnown.test(b) || !(f.widths[b] > 0)) continue;
        if (DecodeInSourceFont(f, std::string(1, static_cast<char>(b))) == u" ") return f.widths[b];
    }
    return 0;
}

// The encoding a Type 1 program (/FontFile) declares in its clear-text
// part, as /Differences over no base encoding.
void ReadBuiltInEncoding(const PdfImpRes& ctx, const IPtr<IPdfDict>& descriptor, SourceFont& entry) {
    if (!ProgramEncodingNames(ctx, descriptor, entry.diffs)) return;
    entry.hasDiffs = true;
    entry.base = BaseEnc::ByteValue;
}

SourceFont ReadSourceFont(const PdfImpRes& ctx, FontTextCache* cache, const IPtr<IPdfDict>& font) {
    SourceFont entry;
    entry.type0 = PdfGetName(ctx.DRKey(font, "Subtype")) == "Type0";
    // A Type0 font's codes are as long as its CMap's codespace ranges say:
    // an embedded CMap may use one-byte codes; a predefined one keeps its
    // own ranges; Identity and unreadable CMaps read byte pairs.
    if (entry.type0) {
        IPtr<IPdfObj> encoding = font->Get("Encoding");
        const std::string encodingName = PdfGetName(ctx.DR(encoding));
        if (ctx.DRStream(encoding)) {
            const std::string text = DecodedStream(ctx, encoding);
            entry.hasCMap =
                !text.empty() && ParseCMapText(text, "", entry.cmap) && !entry.cmap.codeSpaces.empty();
        } else if (!encodingName.empty() && encodingName != "Identity-H" && encodingName != "Identity-V") {
            entry.hasCMap = LoadPredefinedCMap(encodingName, entry.cmap) && !entry.cmap.codeSpaces.empty();
        }
        if (!entry.hasCMap) entry.cmap = TPredefCMap{};
    }
    IPtr<IPdfObj> toUni = font->Get("ToUnicode");
    const std::string toUniName = PdfGetName(ctx.DR(toUni));
    if (toUniName == "Identity-H" || toUniName == "Identity-V") {
        entry.toUnicode = std::make_shared<const ToUnicodeMap>();
        entry.identityText = entry.identityNamed = entry.hasToUnicode = true;
        entry.codeLength = entry.type0 ? 2 : 1;
    } else if (ctx.DRStream(toUni)) {
        if (cache) {
            entry.toUnicode = cache->ToUnicode(ctx, toUni);
        } else if (const std::string data = DecodedStream(ctx, toUni); !data.empty()) {
            entry.toUnicode = std::make_shared<const ToUnicodeMap>(ParseToUnicodeMapH(data));
        }
        if (entry.toUnicode) {
            entry.hasToUnicode = true;
            entry.codeLength = entry.type0 ? 2 : 1;
        }
    }
    // A simple font's encoding also serves the codes its ToUnicode map
    // leaves out (often the space).
    if (!entry.type0) {
        entry.base = BaseEncodingOf(ctx, font);
        IPtr<IPdfDict> enc = ctx.DRKeyDict(font, "Encoding");
        IPtr<IPdfArray> diffs = enc ? ctx.DRArr(ctx.DRKey(enc, "Differences")) : IPtr<IPdfArray>();
        if (diffs) {
            int64_t code = 0;
            bool named = false;
            for (int32_t i = 0; i < diffs->Count(); ++i) {
                IPtr<IPdfObj> item = ctx.DR(diffs->Items(i));
                if (item && item->Kind() == PdfObjKind::Name) {
                    if (code >= 0 && code <= 255) entry.diffs[static_cast<size_t>(code)] = PdfGetName(item);
                    if (code < (int64_t{1} << 40)) ++code;
                    named = true;
                } else {
                    code = PdfGetInt(item, code);
                }
            }
            entry.hasDiffs = named;
        }
        const std::string subtype = PdfGetName(ctx.DRKey(font, "Subtype"));
        entry.type3 = subtype == "Type3";
        // An embedded Type 1 program without /Encoding reads its codes
        // through the encoding the program itself declares.
        if (!font->HasKey("Encoding") && (subtype == "Type1" || subtype == "MMType1"))
            ReadBuiltInEncoding(ctx, ctx.DRKeyDict(font, "FontDescriptor"), entry);
    }
    if (!entry.hasToUnicode && entry.type0) {
        IPtr<IPdfArray> descendants = ctx.DRArr(ctx.DRKey(font, "DescendantFonts"));
        IPtr<IPdfDict> cid =
            descendants && descendants->Count() > 0 ? ctx.DRDict(descendants->Items(0)) : IPtr<IPdfDict>();
        IPtr<IPdfDict> info = cid ? ctx.DRKeyDict(cid, "CIDSystemInfo") : IPtr<IPdfDict>();
        const std::string ordering = info ? PdfGetStr(ctx.DRKey(info, "Ordering")) : std::string();
        if ((ordering == "GB1" || ordering == "CNS1" || ordering == "Japan1" || ordering == "Korea1") &&
            LoadCID2Unicode(ordering, entry.cid))
            entry.hasCid = true;
        // Nothing else says what the codes stand for: they are read as
        // their own values, as pdftotext reads them, not byte by byte.
        if (!entry.hasCid) {
            entry.toUnicode = std::make_shared<const ToUnicodeMap>();
            entry.identityText = entry.hasToUnicode = true;
            entry.codeLength = 2;
        }
    }
    ReadSourceMetrics(ctx, font, entry);
    entry.spaceWidth = SpaceWidthOf(entry);
    return entry;
}

void AddSourceFont(const PdfImpRes& ctx, Tables& tables, const std::string& name, const IPtr<IPdfDict>& font,
                   const std::string& form) {
    std::string key = name;
    if (auto known = tables.sourceFontDicts.find(name); known != tables.sourceFontDicts.end()) {
        if (known->second == font.get() || form.empty()) return;
        key = ScopedName(form, name);
        tables.formFontNames[form][name] = key;
        if (tables.sourceFonts.count(key)) return;
    }
    tables.sourceFontDicts.emplace(key, font.get());
    auto read = [&] { return std::make_shared<const SourceFont>(ReadSourceFont(ctx, tables.cache, font)); };
    tables.sourceFonts.emplace(key, tables.cache ? tables.cache->Font(font, read) : read());
}

// The fonts of a resources dictionary, then of the forms it holds, nested
// forms included; the first font of a name serves the page, and a form
// whose own font of that name is another reads it under a name of its own.
void CollectSourceResources(const PdfImpRes& ctx, Tables& tables, const IPtr<IPdfDict>& resources, int depth,
                            std::set<const void*>& seen, const std::string& form) {
    if (!resources || depth > kResourceDepthLimit || !seen.insert(resources.get()).second) return;
    if (IPtr<IPdfDict> fonts = ctx.DRKeyDict(resources, "Font")) {
        for (int32_t i = 0; i < fonts->Count(); ++i)
            if (IPtr<IPdfDict> font = ctx.DRDict(fonts->ValAt(i)))
                AddSourceFont(ctx, tables, fonts->KeyAt(i), font, form);
    }
    IPtr<IPdfDict> xobjects = ctx.DRKeyDict(resources, "XObject");
    if (!xobjects) return;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfObj> value = xobjects->ValAt(i);
        IPtr<IPdfStreamObj> stream = ctx.DRStream(value);
        if (!stream || PdfGetName(ctx.DRKey(stream, "Subtype")) != "Form") continue;
        // A form drawing another form of its own name (each its own
        // object) draws that one, not itself.
        std::string key = xobjects->KeyAt(i);
        if (auto known = tables.sourceFormStreams.find(key); known != tables.sourceFormStreams.end()) {
            if (known->second == stream.get()) continue;
            if (form.empty()) {
                // Two templates of the page naming two forms alike: the
                // first of the name is drawn, the fonts of both are read.
                CollectSourceResources(ctx, tables, ctx.DRKeyDict(stream, "Resources"), depth + 1, seen, {});
                continue;
            }
            const std::string scoped = ScopedName(form, key);
            tables.formFormNames[form][key] = scoped;
            if (tables.sourceFormStreams.count(scoped)) continue;
            key = scoped;
        }
        tables.sourceFormStreams.emplace(key, stream.get());
        tables.sourceForms.emplace(key, value);
        CollectSourceResources(ctx, tables, ctx.DRKeyDict(stream, "Resources"), depth + 1, seen, key);
    }
}

void AppendNamed(std::u16string& out, const std::string& name) {
    const uint32_t cp = GlyphNameToText(name);
    if (cp >= 0xFB00 && cp <= 0xFB04) {
        AppendUnit(out, static_cast<char16_t>(cp));
    } else {
        AppendGlyphChar(out, cp);
    }
}

// One byte of a simple font through its /Differences names, else its base
// encoding.
void AppendByEncoding(std::u16string& out, const SourceFont& f, uint8_t b) {
    if (f.hasDiffs && !f.diffs[b].empty()) {
        if (!f.type3 || GlyphNameToText(f.diffs[b]) != 0) {
            AppendNamed(out, f.diffs[b]);
            return;
        }
        AppendWinAnsiGlyph(out, b);
        return;
    }
    switch (f.base) {
        case BaseEnc::WinAnsi:
            AppendWinAnsiGlyph(out, b);
            break;
        case BaseEnc::MacRoman:
            if (b < 0x80) {
                AppendGlyphChar(out, b);
            } else {
                AppendUnit(out, kMacRomanHigh[b - 0x80]);
            }
            break;
        case BaseEnc::Standard:
            if (const std::string_view n = StandardEncodingName(b); !n.empty()) {
                AppendNamed(out, std::string(n));
            } else {
                AppendGlyphChar(out, b);
            }
            break;
        case BaseEnc::Symbol:
        case BaseEnc::Dingbats:
            if (const uint16_t u =
                    f.base == BaseEnc::Symbol ? SymbolEncodingUnicode(b) : DingbatsEncodingUnicode(b))
                AppendUnit(out, u);
            break;
        default:
            AppendGlyphChar(out, b);
    }
}

// A code as its own Unicode value: the BMP outside the surrogates and NUL.
bool AppendIdentityCode(std::u16string& out, uint32_t code) {
    if (code == 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    out.push_back(static_cast<char16_t>(code));
    return true;
}

std::u16string DecodeInSourceFont(const SourceFont& f, const std::string& bytes) {
    std::u16string out;
    if (f.hasToUnicode && f.hasCMap) {
        for (uint32_t code : CMapSplitCodes(f.cmap, bytes)) {
            if (f.identityText) {
                AppendIdentityCode(out, code);
            } else if (auto hit = f.toUnicode->find(code); hit != f.toUnicode->end()) {
                out += hit->second;
            }
        }
        return out;
    }
    if (f.hasToUnicode) {
        const size_t length = static_cast<size_t>(std::max(f.codeLength, 1));
        for (size_t pos = 0; pos + length <= bytes.size(); pos += length) {
            const uint32_t code = BigEndianCode(bytes, pos, length);
            if (f.identityText) {
                if (!AppendIdentityCode(out, code) && length == 1)
                    AppendByEncoding(out, f, static_cast<uint8_t>(bytes[pos]));
            } else if (auto hit = f.toUnicode->find(code); hit != f.toUnicode->end()) {
                out += hit->second;
            } else if (length == 1) {
                AppendByEncoding(out, f, static_cast<uint8_t>(bytes[pos]));
            }
        }
        return out;
    }
    if (f.hasCid) {
        std::vector<uint16_t> cids;
        if (f.hasCMap) {
            cids = CMapDecodeToCIDs(f.cmap, bytes);
        } else {
            for (size_t pos = 0; pos + 2 <= bytes.size(); pos += 2)
                cids.push_back(static_cast<uint16_t>(BigEndianCode(bytes, pos, 2)));
        }
        for (uint16_t cid : cids) {
            const int32_t u = CID2Uni(f.cid, cid);
            if (u > 0) out += static_cast<char16_t>(u);
        }
        return out;
    }
    for (char ch : bytes) AppendByEncoding(out, f, static_cast<uint8_t>(ch));
    return out;
}

std::u16string DecodeViaSourceFonts(const Tables& tables, const std::string& font, const std::string& bytes) {
    auto it = tables.sourceFonts.find(font);
    if (it != tables.sourceFonts.end()) return DecodeInSourceFont(*it->second, bytes);
    std::u16string out;
    for (char ch : bytes) AppendGlyphChar(out, static_cast<uint8_t>(ch));
    return out;
}

double SourceAdvance(const SourceFont& f, const std::string& bytes) {
    double sum = 0;
    if (f.type0 && f.hasCMap) {
        for (uint32_t code : CMapSplitCodes(f.cmap, bytes)) {
            const int32_t cid = CMapCodeToCID(f.cmap, code);
            auto hit = cid >= 0 ? f.cidWidths.find(static_cast<uint32_t>(cid)) : f.cidWidths.end();
            sum += hit != f.cidWidths.end() ? hit->second : f.dw;
        }
        return sum / 1000.0;
    }
    if (f.type0) {
        for (size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
            const uint32_t code = BigEndianCode(bytes, pos, 2);
            auto hit = f.cidWidths.find(code);
            sum += hit != f.cidWidths.end() ? hit->second : f.dw;
        }
        return sum / 1000.0;
    }
    for (char ch : bytes) sum += f.widths[static_cast<uint8_t>(ch)];
    return sum / 1000.0;
}

bool LookupResourceForm(const PdfImpRes& ctx, Tables& tables, const std::string& name,
                        std::vector<PsrOp>& program, Matrix6& matrix);

// Forms inside forms are not among the page's own; they are parsed on
// first use, through the import file.
bool LookupSourceForm(TRuzuvAduDoc& doc, Tables& tables, const std::string& name, std::vector<PsrOp>& program,
                      Matrix6& matrix) {
    PdfSourceDoc* source = OpenImportSource(doc);
    if (!source && !tables.forms.count(name)) {
        matrix = kIdentity;
        return false;
    }
    return LookupResourceForm(PdfImpRes(source, nullptr), tables, name, program, matrix);
}

// ---- Shared ---------------------------------------------------------------

double AdvanceForPage(TRuzuvAduDoc& doc, int32_t page, Tables& tables, const std::string& font,
                      const std::string& bytes) {
    if (auto src = tables.sourceFonts.find(font); src != tables.sourceFonts.end())
        return SourceAdvance(*src->second, bytes);
    AdvMemo& memo = tables.memo;
    if (font != memo.alias) {
        memo = AdvMemo{};
        memo.alias = font;
        std::string toUnicode;
        if (GetImportCidMetricsH(doc, page, font, memo.dw, memo.widths, toUnicode)) {
            memo.kind = 0;
        } else {
            memo.record = BuildImportFntPubH(doc, page, font);
            if (!memo.record) memo.record = ImportFntPubForPageH(doc, page, font);
            if (memo.record && memo.record->unitsPerEm > 0) memo.kind = 1;
        }
    }
    if (memo.kind == 1) {
        double sum = 0;
        for (char ch : bytes) sum += memo.record->widths[static_cast<uint8_t>(ch)];
        return bytes.empty() ? 0 : sum / memo.record->unitsPerEm;
    }
    if (memo.kind == 0) {
        double sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const uint32_t code = BigEndianCode(bytes, i, 2);
            int32_t w = memo.dw;
            if (memo.widths) {
                if (auto it = memo.widths->find(code); it != memo.widths->end()) w = it->second;
            }
            sum += w;
        }
        return sum / 1000.0;
    }
    return AdvanceEmForAliasH(doc, font, bytes);
}

// A form of an appearance's resources, read through the context the
// appearance is read through.
bool LookupResourceForm(const PdfImpRes& ctx, Tables& tables, const std::string& name,
                        std::vector<PsrOp>& program, Matrix6& matrix) {
    matrix = kIdentity;
    if (auto it = tables.forms.find(name); it != tables.forms.end()) {
        program = it->second.program;
        matrix = it->second.matrix;
        return true;
    }
    auto nested = tables.sourceForms.find(name);
    if (nested == tables.sourceForms.end()) return false;
    FormEntry& stored = tables.forms[name];
    stored.program = PsrContentParser(DecodedStream(ctx, nested->second)).Parse();
    ScopeFormFonts(tables, name, stored.program);
    stored.matrix = MatrixOf(ctx, ctx.DRDict(nested->second));
    program = stored.program;
    matrix = stored.matrix;
    return true;
}

// Appends the runs of the page's displayed annotation appearances, as
// readers show them after the page's own text. Each appearance reads its
// fonts from its own resources, whose names often repeat those of the page
// with other fonts behind them, so its runs name their fonts under a prefix
// of their own in tables, where line assembly measures them. Show indices
// continue after those already in runs, keeping every appearance a group of
// its own.
void AppendAnnotationRuns(TRuzuvAduDoc& doc, int32_t page, bool importFile, Tables& tables,
                          std::vector<PsrTextRun>& runs) {
    std::vector<PageAnnotAppearance> appearances;
    render_seam::GetPageAnnotAppearancesH(doc, page, importFile, appearances);
    if (appearances.empty()) return;
    int32_t shown = 0;
    for (const PsrTextRun& run : runs) shown = std::max(shown, run.showIndex);
    PdfSourceDoc* source = OpenImportSource(doc);
    const ImportedObjects* pool = &doc.Part<ImportedObjects>();
    TRuzuvAduDoc* d = &doc;
    for (size_t n = 0; n < appearances.size(); ++n) {
        PageAnnotAppearance& ap = appearances[n];
        if (ap.content.empty() || (!ap.pool && ap.resources && !source)) continue;
        std::vector<PsrOp> program = PsrContentParser(ap.content).Parse();
        if (!WithinFormBudget(tables, program)) break;
        // The placement as the first operator: the runs come out in page
        // space, their advances and boxes with them.
        PsrOp place;
        place.op = "cm";
        for (const double v : ap.placement) {
            PsrOperand operand;
            operand.kind = kPsrNumber;
            operand.num = v;
            place.operands.push_back(operand);
        }
        program.insert(program.begin(), std::move(place));

        auto local = std::make_shared<Tables>();
        local->cache = tables.cache;
        local->formWork = tables.formWork;
        const PdfImpRes ctx(ap.pool ? nullptr : source, ap.pool ? pool : nullptr);
        std::set<const void*> seen;
        CollectSourceResources(ctx, *local, ap.resources, 0, seen);
        TextProviders providers;
        providers.decodeInFont = [local](const std::string& font, const std::string& bytes) {
            return DecodeViaSourceFonts(*local, font, bytes);
        };
        providers.advanceInFont = [d, page, local](const std::string& font, const std::string& bytes) {
            return AdvanceForPage(*d, page, *local, font, bytes);
        };
        providers.lookupForm = [ctx, local](const std::string& name, std::vector<PsrOp>& form, double& a,
                                            double& b, double& c, double& dd, double& e, double& f) {
            Matrix6 m = kIdentity;
            const bool found =
                LookupResourceForm(ctx, *local, name, form, m) && WithinFormBudget(*local, form);
            a = m[0], b = m[1], c = m[2], dd = m[3], e = m[4], f = m[5];
            return found;
        };
        std::vector<PsrTextRun> added = ExtractRuns(program, providers);
        tables.formWork = local->formWork;
        const std::string prefix = std::string("\x01") + "annot" + std::to_string(n) + "/";
        int32_t top = shown;
        for (PsrTextRun& run : added) {
            run.showIndex = run.showIndex > INT32_MAX - shown ? INT32_MAX : run.showIndex + shown;
            top = std::max(top, run.showIndex);
            run.font = prefix + run.font;
            runs.push_back(std::move(run));
        }
        for (auto& [name, font] : local->sourceFonts) tables.sourceFonts.emplace(prefix + name, font);
        shown = top;
    }
}

}  // namespace

void TurnRunsUpright(int64_t rotate, double llx, double lly, double urx, double ury,
                     std::vector<PsrTextRun>& runs) {
    const int64_t r = ((rotate % 360) + 360) % 360;
    if (r != 90 && r != 180 && r != 270) return;
    const double w = urx - llx;
    const double h = ury - lly;
    for (PsrTextRun& run : runs) {
        const double rx = run.x - llx;
        const double ry = run.y - lly;
        const double dx = run.dirX, dy = run.dirY, ux = run.upX, uy = run.upY;
        if (r == 90) {
            run.x = ry;
            run.y = w - rx;
            run.dirX = dy;
            run.dirY = -dx;
            run.upX = uy;
            run.upY = -ux;
        } else if (r == 180) {
            run.x = w - rx;
            run.y = h - ry;
            run.dirX = -dx;
            run.dirY = -dy;
            run.upX = -ux;
            run.upY = -uy;
        } else {
            run.x = h - ry;
            run.y = rx;
            run.dirX = -dy;
            run.dirY = dx;
            run.upX = -uy;
            run.upY = ux;
        }
    }
}

bool ExtractPageTextAreaH(TRuzuvAduDoc& doc, int32_t page, bool useArea, double x1, double y1, double x2,
                          double y2, std::u16string& text) {
    text.clear();
    const bool docPage = page >= 0 && static_cast<size_t>(page) < doc.content.pages.size();
    std::string content;
    PdfSourceDoc* source = nullptr;
    if (docPage) {
        (void)GetPageContentBytes(doc, page, content);
    } else {
        source = OpenImportSource(doc);
        if (!source || page < 0 || !source->GetPageContentDecoded(page, content)) return false;
    }
    auto tables = std::make_shared<Tables>();
    tables->cache = &doc.Part<FontTextCache>();
    TRuzuvAduDoc* d = &doc;
    TextProviders providers;
    providers.advanceInFont = [d, page, tables](const std::string& font, const std::string& bytes) {
        return AdvanceForPage(*d, page, *tables, font, bytes);
    };
    std::vector<PsrTextRun> runs;
    if (docPage) {
        providers.decodeInFont = [d, page, tables](const std::string& font, const std::string& bytes) {
            return DecodeViaFormFonts(*d, page, *tables, font, bytes);
        };
        providers.lookupForm = [d, page, tables](const std::string& name, std::vector<PsrOp>& program,
                                                 double& a, double& b, double& c, double& dd, double& e,
                                                 double& f) {
            Matrix6 m = kIdentity;
            const bool found =
                LookupDocForm(*d, page, *tables, name, program, m) && WithinFormBudget(*tables, program);
            a = m[0], b = m[1], c = m[2], dd = m[3], e = m[4], f = m[5];
            return found;
        };
        runs = ExtractRuns(PsrContentParser(content).Parse(), providers);
        AppendAnnotationRuns(doc, page, false, *tables, runs);
    } else {
        const PdfImpRes ctx(source, nullptr);
        IPtr<IPdfDict> pageDict = source->GetPage(page);
        std::set<const void*> seen;
        if (pageDict) CollectSourceResources(ctx, *tables, ctx.DRKeyDict(pageDict, "Resources"), 0, seen);
        const int32_t formCount = render_seam::GetImportPageFormCountH(doc, page);
        for (int32_t i = 0; i < formCount; ++i) {
            PageForm form;
            if (!render_seam::GetImportPageFormH(doc, page, i, form) || form.content.empty()) continue;
            FormEntry& entry = tables->forms[form.name];
            entry.program = PsrContentParser(form.content).Parse();
            ScopeFormFonts(*tables, form.name, entry.program);
            entry.matrix = form.matrix;
        }
        providers.decodeInFont = [tables](const std::string& font, const std::string& bytes) {
            return DecodeViaSourceFonts(*tables, font, bytes);
        };
        providers.lookupForm = [d, tables](const std::string& name, std::vector<PsrOp>& program, double& a,
                                           double& b, double& c, double& dd, double& e, double& f) {
            Matrix6 m = kIdentity;
            const bool found =
                LookupSourceForm(*d, *tables, name, program, m) && WithinFormBudget(*tables, program);
            a = m[0], b = m[1], c = m[2], dd = m[3], e = m[4], f = m[5];
            return found;
        };
        runs = ExtractRuns(PsrContentParser(content).Parse(), providers);
        AppendAnnotationRuns(doc, page, true, *tables, runs);
        if (pageDict) {
            double llx = 0, lly = 0, urx = 0, ury = 0;
            const double rotate = PdfGetReal(ctx.DRKey(pageDict, "Rotate"), 0);
            if (std::isfinite(rotate) && std::fabs(rotate) < 1e9 &&
                source->GetPageMediaBox(page, llx, lly, urx, ury))
                TurnRunsUpright(static_cast<int64_t>(rotate), llx, lly, urx, ury, runs);
        }
    }

    const TextSettings& settings = doc.Part<TextOutput>().settings;
    const double wordGap = settings.extractWordGap;
    const double factor = settings.spaceWidthFactor;
    const double spaceFactor = (factor > 0 && std::fabs(factor - 1) > 1e-9) ? factor : 0;
    if (useArea) {
        std::vector<PsrTextRun> kept;
        for (PsrTextRun& run : runs)
            if (x1 <= run.x && run.x <= x2 && y1 <= run.y && run.y <= y2) kept.push_back(std::move(run));
        runs = std::move(kept);
    }
    // Word gaps are measured against the font's real space (see
    // SpaceWidthOf); without one, line assembly takes a quarter em.
    const AdvanceInFontFn spaceAware = [d, page, tables](const std::string& font, const std::string& bytes) {
        if (bytes == " ") {
            auto it = tables->sourceFonts.find(font);
            if (it != tables->sourceFonts.end()) return it->second->spaceWidth / 1000.0;
        }
        return AdvanceForPage(*d, page, *tables, font, bytes);
    };
    text = VisualToLogicalLines(TefAssembleRunsH(runs, spaceAware, wordGap, spaceFactor));
    // The text goes out zero-terminated: a U+0000 that a font's codes gave
    // (bytes of a Type0 font read one by one, a map entry of 0) would cut it.
    std::erase(text, u'\0');
    return true;
}

struct TemplateFontDecoder::Impl {
    Tables tables;
};

TemplateFontDecoder::TemplateFontDecoder(TRuzuvAduDoc& doc, int32_t page) : impl_(std::make_unique<Impl>()) {
    impl_->tables.cache = &doc.Part<FontTextCache>();
    if (page < 0 || static_cast<size_t>(page) >= doc.content.pages.size()) return;
    const TRuzuvAduPage* p = doc.content.pages[static_cast<size_t>(page)].get();
    if (!p) return;
    const int32_t count = doc.Part<GraphicsResources>().RenderTemplateCountH();
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    std::set<const void*> seen;
    for (int32_t i = 0; i < count; ++i) {
        ImportedTemplateForm form;
        if (!doc.Part<GraphicsResources>().GetImportedTemplateFormH(i, form)) continue;
        const auto& used = p->templateAliases;
        if (std::find(used.begin(), used.end(), form.alias) == used.end()) continue;
        CollectSourceResources(ctx, impl_->tables, form.resources, 0, seen);
    }
}

TemplateFontDecoder::~TemplateFontDecoder() = default;

bool TemplateFontDecoder::Decode(const std::string& font, const std::string& bytes,
                                 std::u16string& text) const {
    auto it = impl_->tables.sourceFonts.find(font);
    if (it == impl_->tables.sourceFonts.end()) return false;
    text = DecodeInSourceFont(*it->second, bytes);
    return true;
}

bool TemplateFontDecoder::Advance(const std::string& font, const std::string& bytes, double& advance) const {
    auto it = impl_->tables.sourceFonts.find(font);
    if (it == impl_->tables.sourceFonts.end()) return false;
    advance = SourceAdvance(*it->second, bytes);
    return true;
}

std::u16string ExtractPageTextH(TRuzuvAduDoc& doc, int32_t page) {
    std::u16string text;
    (void)ExtractPageTextAreaH(doc, page, false, 0, 0, 0, 0, text);
    return text;
}

}  // namespace zorva
