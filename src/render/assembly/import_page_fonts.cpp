#include "render/assembly/import_page_fonts.h"

#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_composite_fonts.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/import_simple_fonts.h"
#include "render/assembly/import_type3_fonts.h"
#include "render/assembly/std_font_map.h"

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
    AddHostSubstitute(ctx, font, name, bundle);
}

void AddImportFontDictH(const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts, RenderBundle& bundle) {
    if (!fonts) return;
    for (int32_t i = 0; i < fonts->Count(); ++i)
        if (IPtr<IPdfDict> font = ctx.DRDict(fonts->ValAt(i)))
            AddImportFontH(ctx, font, fonts->KeyAt(i), bundle);
}

void FillImportPageFontsH(TRuzuvAduDoc& doc, int32_t key, RenderBundle& bundle,
                          const IPtr<IPdfDict>& fontDict, bool usePool) {
    if (fontDict) {
        ImportState& import = doc.Part<ImportState>();
        std::unique_lock<std::recursive_mutex> hold(import.ctxLock);
        PdfSourceDoc* source = usePool ? nullptr : import.ctx.source.get();
        // Readers of the pool never wait on the import file.
        if (!source) hold.unlock();
        const PdfImpRes ctx(source, source ? nullptr : &doc.Part<ImportedObjects>());
        AddImportFontDictH(ctx, fontDict, bundle);
        return;
    }
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found)
            AddImportFontDictH(found->context, found->context.DRKeyDict(found->resources, "Font"), bundle);
    });
}

void AddImportPageFonts(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, const IPtr<IPdfDict>& fontDict,
                        bool usePool) {
    if (doc) FillImportPageFontsH(*doc, key, bundle, fontDict, usePool);
}

}  // namespace zorva
