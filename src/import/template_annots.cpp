// The annotations of an imported template's source page, copied onto the
// surface each time the template is placed.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/template_placement.h"

namespace zorva {

namespace {

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfArray>(obj); }

bool IsRef(const IPtr<IPdfObj>& obj) { return obj && obj->Kind() == PdfObjKind::Ref; }

// Where a destination that names a page of the import file points.
struct PageTarget {
    uint32_t pageObj = 0;  // 0: the destination does not name a page
    std::vector<IPtr<IPdfObj>> operands;
};

}  // namespace

void ImportState::TemplatePlaced(int32_t templateIndex, double x, double y, double width, double height,
                                 TRuzuvAduPage* surface) {
    ImportTemplateAnnotsInline(templateIndex, x, y, width, height, surface);
}

const TemplateEntry* ImportState::SourceOfImportedTemplate(int32_t templateIndex,
                                                           IPtr<IPdfDict>& sourcePage) {
    sourcePage = nullptr;
    if (!ctx.source) return nullptr;
    const std::vector<TemplateEntry>& templates = doc_.Part<GraphicsResources>().graphics.templates;
    if (templateIndex < 0 || static_cast<size_t>(templateIndex) >= templates.size()) return nullptr;
    const TemplateEntry& tpl = templates[static_cast<size_t>(templateIndex)];
    if (tpl.bbox[2] - tpl.bbox[0] == 0 || tpl.bbox[3] - tpl.bbox[1] == 0 || tpl.authored) return nullptr;
    // A template of an import file closed since then must not take the
    // annotations of whatever file is open now.
    if (tpl.importSerial != ctx.serial) return nullptr;
    if (tpl.sourcePage < 0 || tpl.sourcePage >= ctx.source->PageCount()) return nullptr;
    sourcePage = ctx.source->GetPage(tpl.sourcePage);
    return sourcePage ? &tpl : nullptr;
}

void ImportState::ImportTemplateAnnotsInline(int32_t templateIndex, double x, double y, double width,
                                             double height, TRuzuvAduPage* surface) {
    const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
    if (!(flags & kImportAnnotBits) || !ctx.importer || !ctx.source || !surface) return;
    IPtr<IPdfDict> page;
    const TemplateEntry* found = SourceOfImportedTemplate(templateIndex, page);
    if (!found) return;
    const TemplateEntry& tpl = *found;
    PdfSourceDoc& source = *ctx.source;
    const double bw = tpl.Width();
    const double bh = tpl.Height();
    const int32_t sourcePage = tpl.sourcePage;

    // The first page that received a source page decides where links to it
    // lead; a placed template counts as one.
    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    const std::vector<uint32_t>& pageNums = source.GetPageObjNums();
    const int32_t current = doc_.content.currentPage;
    if (static_cast<size_t>(sourcePage) < pageNums.size()) {
        const uint32_t own = pageNums[static_cast<size_t>(sourcePage)];
        if (own != 0 && current >= 0 && pool.LandingOf(ctx.serial, own) < 0)
            pool.RecordLanding(ctx.serial, own, current);
    }

    const IPtr<IPdfArray> annots = AsArray(source.DerefKey(page, "Annots"));
    if (!annots) return;
    const TemplatePlacement at{x, y, width / bw, height / bh, tpl.bbox[0], tpl.bbox[1]};

    // Page object numbers of the source, built once per source for link targets.
    PageNumberCache& pageCache = ctx.pageNumbers;
    const int32_t numCount = static_cast<int32_t>(pageNums.size());
    if (pageCache.source != &source || pageCache.pageCount != numCount) {
        pageCache.map.clear();
        for (int32_t k = 0; k < numCount; ++k)
            if (pageNums[static_cast<size_t>(k)] != 0)
                pageCache.map.emplace(pageNums[static_cast<size_t>(k)], k);
        pageCache.source = &source;
        pageCache.pageCount = numCount;
    }
    const auto pageTargetOf = [&](const IPtr<IPdfObj>& dest, PageTarget& target) {
        const IPtr<IPdfArray> array = AsArray(source.Deref(dest));
        if (!array || array->Count() < 1) return false;
        const uint32_t num = PdfGetRefNum(array->Items(0));
        if (num == 0 || pageCache.map.find(num) == pageCache.map.end()) return false;
        target.pageObj = num;
        target.operands.clear();
        for (int32_t k = 1; k < array->Count(); ++k)
            target.operands.push_back(ctx.importer->ImportDirect(array->Items(k)));
        return true;
    };

    Annotations& table = doc_.Part<Annotations>();
    // Replies on this page point at the copy of their note made by this
    // placement, whatever the order; copying /IRT as it stands would pull
    // the note's page and the source page tree into the pool.
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> copiedHere;  // source obj -> pool, handle
    struct Reply {
        IPtr<IPdfDict> copy;
        uint32_t handle;
        IPtr<IPdfObj> irt;  // as stored in the source
    };
    std::vector<Reply> replies;

    // An annotation the array lists again is the same one: placed once.
    std::unordered_set<uint32_t> listed;
    const int32_t count = annots->Count();
    for (int32_t i = 0; i < count; ++i) {
        const IPtr<IPdfObj> entry = annots->Items(i);
        if (const uint32_t own = PdfGetRefNum(entry); own != 0 && !listed.insert(own).second) continue;
        const IPtr<IPdfDict> src = source.DerefDict(entry);
        if (!src) continue;
        if (PdfGetName(src->Get("Subtype")) == "Widget") continue;

        const IPtr<IPdfDict> copy = PdfDict();
        PageTarget target;
        IPtr<IPdfObj> irt;
        const int32_t keys = src->Count();
        for (int32_t k = 0; k < keys; ++k) {
            const std::string key = src->KeyAt(k);
            const IPtr<IPdfObj> value = src->ValAt(k);
            if (key == "P" || key == "Parent" || key == "Popup") continue;
            if (key == "Dest" && pageTargetOf(value, target)) continue;
            if (key == "A") {
                const IPtr<IPdfDict> action = source.DerefDict(value);
                if (action && PdfGetName(action->Get("S")) == "GoTo" &&
                    pageTargetOf(action->Get("D"), target))
                    continue;
            }
            if (key == "IRT" && IsRef(value)) {
                irt = value;
                copy->Put(key, PdfNull());  // keeps the key's place until the target is known
                continue;
            }
            copy->Put(key, ctx.importer->ImportDirect(value));
        }

        std::array<double, 4> rect{0, 0, 0, 0};
        const bool mapped = MapPlacedRect(source, src, at, rect);
        if (mapped) copy->Put("Rect", RectArray(rect));

        const uint32_t n = pool.AllocObjNum();
        pool.StoreObject(n, copy);
        if (target.pageObj != 0)
            table.destPatches.push_back({n, target.pageObj, std::move(target.operands), ctx.serial});
        surface->kidObjs.push_back(n);
        surface->kidObjSourcePos.push_back(i);

        Annot record;
        record.kind = kAnnotImported;
        record.page = -1;
        record.imported = true;
        record.sourceDict = copy;
        record.sourcePosition = i;
        record.importSerial = ctx.serial;
        record.subtype = PdfGetName(copy->Get("Subtype"));
        HarvestImportedAnnotMetaH(src, record);
        if (mapped) record.rect = rect;
        record.handle = table.TakeImportHandle();
        const uint32_t handle = record.handle;
        table.Append(std::move(record));
        if (const uint32_t num = PdfGetRefNum(entry)) copiedHere[num] = {n, handle};
        if (irt) replies.push_back({copy, handle, irt});
    }

    for (const Reply& reply : replies) {
        const auto note = copiedHere.find(PdfGetRefNum(reply.irt));
        if (note != copiedHere.end()) {
            reply.copy->Put("IRT", PdfRef(note->second.first, 0));
            if (Annot* record = table.FindAnnotNoDrain(reply.handle)) {
                record->hasInReplyTo = true;
                record->inReplyTo = note->second.second;
                record->parentHandle = static_cast<int32_t>(note->second.second);
            }
        } else {
            reply.copy->Put("IRT", ctx.importer->ImportDirect(reply.irt));
        }
    }
    table.SyncCreationCounter();
}

}  // namespace zorva
