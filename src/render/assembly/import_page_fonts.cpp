#include "render/assembly/import_page_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/work_report.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_composite_fonts.h"
#include "render/assembly/import_font_memo.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/import_simple_fonts.h"
#include "render/assembly/import_type3_fonts.h"
#include "render/assembly/std_font_map.h"
#include "render/substitute_programs.h"

namespace zorva {

namespace {

// A name read as stored: a reference counts as missing.
std::string StoredName(const IPtr<IPdfDict>& dict, const char* key) {
    return dict ? PdfGetName(dict->Get(key)) : std::string();
}

bool IsDingbatsName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("dingbat") != std::string::npos;
}

// The glyph names /Differences gives the codes (empty: none).
std::vector<std::string> DifferencesNames(const PdfImpRes& ctx, const IPtr<IPdfDict>& font) {
    IPtr<IPdfDict> encoding = ctx.DRKeyDict(font, "Encoding");
    IPtr<IPdfArray> differences = encoding ? ctx.DRArr(encoding->Get("Differences")) : IPtr<IPdfArray>();
    if (!differences) return {};
    std::vector<std::string> names(256);
    int64_t code = -1;
    for (int32_t i = 0; i < differences->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(differences->Items(i));
        if (!item) continue;
        if (item->Kind() == PdfObjKind::Int) {
            code = PdfGetInt(item, -1);
        } else if (item->Kind() == PdfObjKind::Real) {
            const double v = std::trunc(PdfGetReal(item, -1));
            code = v >= 0 && v < 256 ? static_cast<int64_t>(v) : -1;
        } else if (item->Kind() == PdfObjKind::Name) {
            if (code >= 0 && code < 256) names[static_cast<size_t>(code)] = PdfGetName(item);
            if (code >= 0) ++code;
        }
    }
    return names;
}

// A symbol set drawn by the host's program: the codes /Differences names
// take the glyphs of those names, the others stay with the program's own
// encoding. Without /Differences the renderer finds every glyph by code.
void UseSymbolSetDifferences(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec) {
    const std::vector<std::string> names = DifferencesNames(ctx, font);
    if (names.empty()) return;
    const SubstituteProgram host = SubstituteProgramFor(rec.Family, 0);
    if (!host.rawCodes || host.program.Empty()) return;
    std::vector<uint16_t> glyphs = GlyphIndicesByRawCode(host.program);
    const std::vector<uint16_t> named = GlyphIndicesByName(host.program, names);
    if (glyphs.size() != 256 || named.size() != 256) return;
    for (size_t code = 0; code < glyphs.size(); ++code)
        if (!names[code].empty()) glyphs[code] = named[code];
    rec.HasProgram = true;
    rec.Program = host.program;
    rec.CodeToGID = std::move(glyphs);
}

// No program to draw with: the rasterizer takes a host family chosen from
// the font's name, without its subset tag.
void AddHostSubstitute(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                       RenderBundle& bundle) {
    std::string base = StoredName(font, "BaseFont");
    if (base.empty())
        if (IPtr<IPdfArray> descendants = ctx.DRArr(font->Get("DescendantFonts"));
            descendants && descendants->Count() >= 1)
            base = StoredName(ctx.DRDict(descendants->Items(0)), "BaseFont");
    if (base.size() >= 8 && base[6] == '+') base.erase(0, 7);
    const bool type0 = StoredName(font, "Subtype") == "Type0";
    RFont rec;
    rec.Name = name;
    rec.SingleByte = true;
    bool bold = false, italic = false;
    // A dingbats font keeps its name: the renderer draws it through the
    // host's dingbats program by code, where Arial would show digits and
    // letters instead of check marks and crosses.
    if (!MapStdFontH(base, rec.Family, bold, italic) && !IsDingbatsName(base)) rec.Family = "Arial";
    rec.Bold = bold;
    rec.Italic = italic;
    rec.UnitsPerEm = 1000;
    FillSimpleFontWidthsH(ctx, font, rec);
    if (!type0) UseSymbolSetDifferences(ctx, font, rec);
    bundle.Fonts.push_back(std::move(rec));
}

}  // namespace

void AddImportFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                    RenderBundle& bundle) {
    if (!font) return;
    const std::string subtype = StoredName(font, "Subtype");
    const bool type0 = subtype == "Type0";
    if (subtype == "Type1" && AddImportEmbeddedType1FontH(ctx, font, name, bundle)) return;
    if (type0 && AddImportType0TrueTypeFontH(ctx, font, name, bundle)) return;
    if (subtype == "TrueType" &&
        AddImportTrueTypeFontH(ctx, font, name, ctx.DRKeyDict(font, "FontDescriptor"), false, std::string(),
                               std::string_view(), bundle))
        return;
    if (type0 && AddImportType0CffFontH(ctx, font, name, bundle)) return;
    if (subtype == "Type3" && AddType3Font(ctx, font, name, bundle)) return;
    if (type0 && AddImportCJKHostFontH(ctx, font, name, bundle)) return;
    if (type0 && AddImportUnicodeSubstituteFontH(ctx, font, name, bundle)) return;
    // A simple font whose embedded program could not be used is drawn by
    // the substitute; the host hears why its text looks different.
    if (IPtr<IPdfDict> descriptor = ctx.DRKeyDict(font, "FontDescriptor");
        descriptor && (subtype == "Type1" || subtype == "TrueType") &&
        (descriptor->Get("FontFile") || descriptor->Get("FontFile2") || descriptor->Get("FontFile3")))
        WorkReport::Cut("font \"" + StoredName(font, "BaseFont") +
                        "\": its embedded program does not load; drawn with a substitute font");
    AddHostSubstitute(ctx, font, name, bundle);
}

void AddImportFontDictH(const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts, RenderBundle& bundle) {
    if (!fonts) return;
    for (int32_t i = 0; i < fonts->Count(); ++i)
        if (IPtr<IPdfDict> font = ctx.DRDict(fonts->ValAt(i)))
            AddImportFontH(ctx, font, fonts->KeyAt(i), bundle);
}

namespace {

// The fonts of a /Font dictionary, each taken from the memo when a page
// before built it from the same font object: read through the open import
// file's source when import is given, else through the pool.
void AddMemoFontDict(const ImportState* import, const ImportedObjects& pool, ImportFontMemo& memo,
                     const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts, RenderBundle& bundle) {
    if (!fonts) return;
    PdfSourceDoc* source = import ? import->ctx.source.get() : nullptr;
    const uint32_t serial = import ? import->ctx.serial : 0;
    // A record copied on growth copies its flattened outlines too.
    bundle.Fonts.reserve(bundle.Fonts.size() + static_cast<size_t>(std::max(fonts->Count(), 0)));
    for (int32_t i = 0; i < fonts->Count(); ++i) {
        const IPtr<IPdfObj> value = fonts->ValAt(i);
        IPtr<IPdfDict> font = ctx.DRDict(value);
        if (!font) continue;
        // Only a font object the source or the pool itself holds is known
        // by its identity; a direct dictionary is built every time.
        const bool isRef = value && value->Kind() == PdfObjKind::Ref;
        const bool memoable = isRef && (import ? source != nullptr && source->Deref(value).get() == font.get()
                                               : pool.Lookup(value).get() == font.get());
        const std::string name = fonts->KeyAt(i);
        if (memoable && (import ? memo.Reuse(source, serial, font, name, bundle.Fonts)
                                : memo.ReusePooled(font, name, bundle.Fonts)))
            continue;
        const size_t before = bundle.Fonts.size();
        AddImportFontH(ctx, font, name, bundle);
        // Type 3 fonts bring resources of their own into the bundle.
        if (!memoable || bundle.Fonts.size() != before + 1 || bundle.Fonts.back().IsType3) continue;
        if (import) {
            memo.Keep(source, serial, font, bundle.Fonts.back());
        } else {
            memo.KeepPooled(font, bundle.Fonts.back());
        }
    }
}

}  // namespace

void FillImportPageFontsH(TRuzuvAduDoc& doc, int32_t key, RenderBundle& bundle,
                          const IPtr<IPdfDict>& fontDict, bool usePool) {
    ImportState& import = doc.Part<ImportState>();
    // Made before the context lock is taken, so that making it never waits
    // on the document's components inside that lock.
    ImportFontMemo& memo = doc.Part<ImportFontMemo>();
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    if (fontDict) {
        std::unique_lock<std::recursive_mutex> hold(import.ctxLock);
        PdfSourceDoc* source = usePool ? nullptr : import.ctx.source.get();
        // Readers of the pool never wait on the import file.
        if (!source) {
            hold.unlock();
            AddMemoFontDict(nullptr, pool, memo, PdfImpRes(nullptr, &pool), fontDict, bundle);
            return;
        }
        AddMemoFontDict(&import, pool, memo, PdfImpRes(source, nullptr), fontDict, bundle);
        return;
    }
    // A key of the open import file is read under the context lock, which
    // also keeps the source whose fonts the memo holds in place.
    std::unique_lock<std::recursive_mutex> hold(import.ctxLock, std::defer_lock);
    if (key >= -1) {
        hold.lock();
        if (!import.ctx.source) hold.unlock();
    }
    const bool throughSource = hold.owns_lock();
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (!found) return;
        const IPtr<IPdfDict> fonts = found->context.DRKeyDict(found->resources, "Font");
        AddMemoFontDict(throughSource ? &import : nullptr, pool, memo, found->context, fonts, bundle);
    });
}

void AddImportPageFonts(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, const IPtr<IPdfDict>& fontDict,
                        bool usePool) {
    if (doc) FillImportPageFontsH(*doc, key, bundle, fontDict, usePool);
}

}  // namespace zorva
