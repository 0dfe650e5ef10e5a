// The document's side of the user watermark: the one-call setter, reset,
// and removal of watermarks that are already part of the document.

#include <algorithm>
#include <string>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "text/decorations.h"

namespace zorva {

void Decorations::SetWatermarkTextH(std::u16string_view text, uint32_t color, double size, double angle,
                                    double opacity) {
    WatermarkBag& bag = settings.watermark;
    bag.text = text;
    WmkSetDbl(bag, 27, size);
    WmkSetClr(bag, 31, -1, color);
    WmkSetDbl(bag, 9, angle);
    WmkSetDbl(bag, 10, opacity);
    settings.userWatermarkSet = !bag.text.empty();
}

void Decorations::ResetWatermarkH() {
    WmkSetDefaults(settings.watermark);
    settings.userWatermarkSet = false;
}

namespace {

IPtr<IPdfDict> DictThroughPool(const ImportedObjects* pool, const IPtr<IPdfObj>& obj) {
    return DynamicIPtrCast<IPdfDict>(pool ? pool->Lookup(obj) : obj);
}

// The mark other producers leave on a watermark form:
// /PieceInfo << /ADBE_CompoundType << /Private /Watermark >> >>. With a null
// pool references are not followed.
bool HasWatermarkMark(const IPtr<IPdfDict>& form, const ImportedObjects* pool) {
    const IPtr<IPdfDict> piece = DictThroughPool(pool, form->Get("PieceInfo"));
    const IPtr<IPdfDict> compound = piece ? DictThroughPool(pool, piece->Get("ADBE_CompoundType")) : nullptr;
    if (!compound) return false;
    const IPtr<IPdfObj> kind = pool ? pool->Lookup(compound->Get("Private")) : compound->Get("Private");
    return kind && kind->Kind() == PdfObjKind::Name && PdfGetName(kind) == "Watermark";
}

// Removes every "/<name> Do" from the page's content; the number removed.
size_t StripDo(TRuzuvAduPage& page, const std::string& name) {
    const std::string op = "/" + name + " Do";
    std::string& text = page.EnsureContent()->Buffer();
    std::string kept;
    size_t removed = 0;
    size_t from = 0;
    for (size_t at = text.find(op); at != std::string::npos; at = text.find(op, from)) {
        kept.append(text, from, at - from);
        from = at + op.size();
        ++removed;
    }
    if (removed == 0) return 0;
    kept.append(text, from, std::string::npos);
    text = std::move(kept);
    return removed;
}

// True when the stream still held data, so a form emptied by an earlier
// removal is not counted again.
bool EmptyStreamData(const IPtr<IPdfObj>& obj) {
    auto* stream = dynamic_cast<IPdfStreamObj*>(obj.get());
    if (!stream) return false;
    const bool had = stream->DataSize() != 0;
    stream->SetData(nullptr, 0);
    return had;
}

bool ListsAlias(const TRuzuvAduPage& page, const std::string& alias) {
    return std::find(page.templateAliases.begin(), page.templateAliases.end(), alias) !=
           page.templateAliases.end();
}

}  // namespace

// Watermarks of other documents arrive as imported templates and as form
// objects in the resources of imported pages; both carry the mark above.
// Watermark annotations are removed by the annotation table's own step.
int32_t Decorations::DeleteWatermarkH(int32_t page) {
    auto& pages = doc_.content.pages;
    const auto count = static_cast<int32_t>(pages.size());
    if (!doc_.content.open || (page != -1 && (page < 1 || page > count))) return -1;
    const int32_t first = page == -1 ? 0 : page - 1;
    const int32_t last = page == -1 ? count - 1 : page - 1;
    const ImportedObjects& pool = doc_.Part<ImportedObjects>();
    int32_t removed = 0;

    for (TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates) {
        if (t.deleted || t.authored || t.objectIndex <= 0) continue;
        const IPtr<IPdfObj> formObj = pool.PoolAt(static_cast<uint32_t>(t.objectIndex));
        const IPtr<IPdfDict> form = DynamicIPtrCast<IPdfDict>(formObj);
        // The template's own entries are read as they are stored.
        if (!form || !HasWatermarkMark(form, nullptr)) continue;
        bool found = false;
        for (int32_t i = first; i <= last; ++i) {
            TRuzuvAduPage& p = *pages[static_cast<size_t>(i)];
            if (!ListsAlias(p, t.alias)) continue;
            MaterializeImportedPage(&doc_, &p);
            StripDo(p, t.alias);
            std::erase(p.templateAliases, t.alias);
            found = true;
        }
        if (page == -1) {
            t.deleted = true;
            EmptyStreamData(formObj);
            ++removed;
        } else if (found) {
            ++removed;
            if (std::none_of(pages.begin(), pages.end(),
                             [&](const auto& p) { return ListsAlias(*p, t.alias); }))
                t.deleted = true;
        }
    }

    for (int32_t i = first; i <= last; ++i) {
        TRuzuvAduPage& p = *pages[static_cast<size_t>(i)];
        if (!p.imported || p.importedResObj == 0) continue;
        MaterializeImportedPage(&doc_, &p);
        const IPtr<IPdfDict> resources = DictThroughPool(&pool, pool.PoolAt(p.importedResObj));
        const IPtr<IPdfDict> xobjects =
            resources ? DictThroughPool(&pool, resources->Get("XObject")) : nullptr;
        if (!xobjects) continue;
        bool any = false;
        for (int32_t k = 0; k < xobjects->Count(); ++k) {
            const IPtr<IPdfObj> value = pool.Lookup(xobjects->ValAt(k));
            if (!value || value->Kind() != PdfObjKind::Stream) continue;
            if (!HasWatermarkMark(DynamicIPtrCast<IPdfDict>(value), &pool)) continue;
            const bool drawn = StripDo(p, xobjects->KeyAt(k)) != 0;
            if (EmptyStreamData(value) || drawn) any = true;
        }
        if (any) ++removed;
    }
    return removed;
}

}  // namespace zorva
