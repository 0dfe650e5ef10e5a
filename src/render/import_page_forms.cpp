#include "render/import_page_forms.h"

#include <string>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/object_importer.h"

namespace zorva {

namespace {

// Forms named by stored content streams reach the page's own resources one
// level down; deeper nesting is the imported-page stage's.
constexpr int kMaxResourceDepth = 2;

// The first n numbers of an array (each dereferenced, 0 when not a
// number) into out; nothing when the array is shorter.
template <size_t N>
void ReadNumbers(const PdfImpRes& ctx, const IPtr<IPdfObj>& value, std::array<double, N>& out) {
    IPtr<IPdfArray> a = ctx.DRArr(value);
    if (!a || a->Count() < static_cast<int32_t>(N)) return;
    for (size_t i = 0; i < N; ++i) out[i] = PdfGetReal(ctx.DR(a->Items(static_cast<int32_t>(i))), 0);
}

bool HasForm(const RenderBundle& bundle, const std::string& name) {
    for (const RForm& f : bundle.Forms)
        if (f.Name == name) return true;
    return false;
}

RForm ReadForm(const PdfImpRes& ctx, const std::string& name, const IPtr<IPdfStreamObj>& stream) {
    RForm form;
    form.Name = name;
    form.Content = ctx.DecodeStream(stream);
    ReadNumbers(ctx, stream->Get("BBox"), form.BBox);
    ReadNumbers(ctx, stream->Get("Matrix"), form.Matrix);
    if (IPtr<IPdfDict> group = ctx.DRDict(stream->Get("Group"))) {
        form.IsGroup = PdfGetName(ctx.DR(group->Get("S"))) == "Transparency";
        if (form.IsGroup) {
            form.Isolated = PdfGetBool(ctx.DR(group->Get("I")), false);
            form.Knockout = PdfGetBool(ctx.DR(group->Get("K")), false);
            if (IPtr<IPdfObj> cs = ctx.DR(group->Get("CS"))) {
                form.GroupColorSpace = PdfGetName(cs);
                IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(cs);
                if (form.GroupColorSpace.empty() && array && array->Count() > 0)
                    form.GroupColorSpace = PdfGetName(ctx.DR(array->Items(0)));
            }
        }
    }
    return form;
}

void AddForms(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, int depth, int32_t sourcePage,
              RenderBundle& bundle) {
    IPtr<IPdfDict> xobjects = ctx.DRKeyDict(resources, "XObject");
    if (!xobjects) return;
    std::vector<IPtr<IPdfDict>> nested;
    int32_t position = 0;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfStreamObj> stream = ctx.DRStream(xobjects->ValAt(i));
        if (!stream || PdfGetName(ctx.DR(stream->Get("Subtype"))) != "Form") continue;
        const int32_t formIndex = position++;
        const std::string name = xobjects->KeyAt(i);
        if (HasForm(bundle, name)) continue;
        RForm form = ReadForm(ctx, name, stream);
        if (IPtr<IPdfDict> own = ctx.DRKeyDict(stream, "Resources")) nested.push_back(own);
        if (form.Content.empty()) continue;
        form.SourcePage = sourcePage;
        form.SourceFormIndex = formIndex;
        bundle.Forms.push_back(std::move(form));
    }
    if (depth + 1 >= kMaxResourceDepth) return;
    // Content streams kept as stored share one resource dictionary: read
    // each dictionary once.
    for (size_t i = 0; i < nested.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = nested[j].get() == nested[i].get();
        if (!seen && nested[i].get() != resources.get())
            AddForms(ctx, nested[i], depth + 1, sourcePage, bundle);
    }
}

}  // namespace

void AddImportPageContentForms(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle) {
    const auto& pages = doc.content.pages;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) return;
    TRuzuvAduPage* page = pages[static_cast<size_t>(pageIndex)].get();
    if (!page || !page->imported) return;
    MaterializeImportedPage(&doc, page);
    if (page->importedResObj == 0) return;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    IPtr<IPdfDict> resources = ctx.DRDict(ctx.PoolAt(page->importedResObj));
    if (!resources) return;
    // Only the stored-content case needs the forms of the streams' own
    // resources; a decoded page names its forms in its own dictionary.
    const int depth = page->importedContentKept ? 0 : kMaxResourceDepth - 1;
    AddForms(ctx, resources, depth, -2 - pageIndex, bundle);
}

void AddImportPageForms(TRuzuvAduDoc*, int32_t, RenderBundle&, std::string*) {}

}  // namespace zorva
