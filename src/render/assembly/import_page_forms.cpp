#include "render/assembly/import_page_forms.h"

#include <map>
#include <string>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/resource_name_rewrite.h"

namespace zorva {

namespace {

// Forms named by stored content streams reach the page's own resources one
// level down; deeper nesting is the imported-page stage's.
constexpr int kMaxResourceDepth = 2;

// The first N numbers of an array (each dereferenced, 0 when not a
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

void AddForms(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, int depth, int32_t sourcePage,
              RenderBundle& bundle, bool nestedLevel = false) {
    IPtr<IPdfDict> xobjects = ctx.DRKeyDict(resources, "XObject");
    if (!xobjects) return;
    std::vector<IPtr<IPdfDict>> nested;
    int32_t position = 0;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfStreamObj> stream = ctx.DRStream(xobjects->ValAt(i));
        if (!stream || PdfGetName(ctx.DR(stream->Get("Subtype"))) != "Form") continue;
        const int32_t formIndex = position++;
        ImportFormOut read;
        read.name = xobjects->KeyAt(i);
        if (HasForm(bundle, read.name)) continue;
        ReadFormStreamH(&ctx, stream, read);
        if (IPtr<IPdfDict> own = ctx.DRKeyDict(stream, "Resources")) nested.push_back(own);
        if (read.content.empty()) continue;
        RForm form = ImportFormRecord(std::move(read));
        form.SourcePage = sourcePage;
        // Forms of the stored streams' own resources have no place in the
        // page's form list, so their private resources cannot be looked up
        // by position there.
        form.SourceFormIndex = nestedLevel ? -1 : formIndex;
        bundle.Forms.push_back(std::move(form));
    }
    if (depth + 1 >= kMaxResourceDepth) return;
    // Content streams kept as stored share one resource dictionary: read
    // each dictionary once.
    for (size_t i = 0; i < nested.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = nested[j].get() == nested[i].get();
        if (!seen && nested[i].get() != resources.get())
            AddForms(ctx, nested[i], depth + 1, sourcePage, bundle, true);
    }
}

// Runs read on the source's resources; fallback when the key names nothing.
template <typename T, typename Read>
T WithFormResources(TRuzuvAduDoc& doc, int32_t key, T fallback, Read read) {
    T result = fallback;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = read(found->context, found->resources);
    });
    return result;
}

// The /ExtGState dictionary of form i of resources; null when any step
// fails.
IPtr<IPdfDict> FormExtGStates(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, int32_t i) {
    std::vector<std::string> names;
    ImportPageFormAliasesH(ctx, resources, names);
    if (i < 0 || static_cast<size_t>(i) >= names.size()) return nullptr;
    IPtr<IPdfDict> own;
    if (!ImportPageFormResourcesH(ctx, resources, names[static_cast<size_t>(i)], own)) return nullptr;
    return ctx.DRKeyDict(own, "ExtGState");
}

// Soft masks of the forms' graphics states whose group resources wait to be
// entered, by the position of their state in the bundle.
using PendingMasks = std::vector<std::pair<size_t, ImportFormPrivateRes>>;

// Enters the graphics states of one form under prefix + key, with the fonts
// they name, and points the form's gs operators at them; the resources of
// their soft mask groups are read into masks.
void EnterFormGStates(TRuzuvAduDoc* doc, const PdfImpRes& ctx, const IPtr<IPdfDict>& states,
                      const std::string& prefix, RenderBundle& bundle, std::string& content, bool usePool,
                      HarvestBudget& budget, PendingMasks& masks) {
    if (!states || states->Count() <= 0) return;
    std::map<std::string, std::string> renamed;
    ImportExtGStateOut entry;
    for (int32_t j = 0; j < states->Count(); ++j) {
        if (!FillExtGStateEntryH(&ctx, states, j, entry) || entry.name.empty() || renamed.count(entry.name))
            continue;
        std::string name = prefix + entry.name;
        const size_t g = bundle.GStates.size();
        AddImportGStateH(entry, name, bundle);
        if (entry.maskResources && !entry.content.empty()) {
            ImportFormPrivateRes record;
            HarvestSoftMaskResH(doc, ctx, entry.maskResources, entry.content, record, usePool, budget);
            masks.emplace_back(g, std::move(record));
        }
        renamed.emplace(entry.name, std::move(name));
    }
    if (!renamed.empty()) content = RemapAPResourceNamesH(content, {}, renamed, {});
}

}  // namespace

RForm ImportFormRecord(ImportFormOut&& form) {
    RForm r;
    r.Name = std::move(form.name);
    r.Content = std::move(form.content);
    r.BBox = form.bbox;
    r.Matrix = form.matrix;
    r.IsGroup = form.isGroup;
    r.Isolated = form.isolated;
    r.Knockout = form.knockout;
    r.GroupColorSpace = std::move(form.groupColorSpace);
    return r;
}

void ImportPageFormAliasesH(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                            std::vector<std::string>& names) {
    names.clear();
    IPtr<IPdfDict> xobjects = ctx.DRKeyDict(resources, "XObject");
    if (!xobjects) return;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfStreamObj> stream = ctx.DRStream(xobjects->ValAt(i));
        if (stream && PdfGetName(ctx.DR(stream->Get("Subtype"))) == "Form")
            names.push_back(xobjects->KeyAt(i));
    }
}

void ReadFormStreamH(const PdfImpRes* context, const IPtr<IPdfObj>& object, ImportFormOut& out) {
    std::string name = std::move(out.name);
    out = ImportFormOut{};
    out.name = std::move(name);
    if (!context) return;
    const PdfImpRes& ctx = *context;
    IPtr<IPdfStreamObj> stream = ctx.DRStream(object);
    if (!stream) return;
    out.content = ctx.DecodeStream(stream);
    ReadNumbers(ctx, stream->Get("BBox"), out.bbox);
    ReadNumbers(ctx, stream->Get("Matrix"), out.matrix);
    IPtr<IPdfDict> group = ctx.DRDict(stream->Get("Group"));
    if (!group) return;
    out.isGroup = PdfGetName(ctx.DR(group->Get("S"))) == "Transparency";
    if (!out.isGroup) return;
    out.isolated = PdfGetBool(ctx.DR(group->Get("I")), false);
    out.knockout = PdfGetBool(ctx.DR(group->Get("K")), false);
    if (IPtr<IPdfObj> cs = ctx.DR(group->Get("CS"))) {
        out.groupColorSpace = PdfGetName(cs);
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(cs);
        if (out.groupColorSpace.empty() && array && array->Count() > 0)
            out.groupColorSpace = PdfGetName(ctx.DR(array->Items(0)));
    }
}

bool ImportPageFormResourcesH(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const std::string& name,
                              IPtr<IPdfDict>& formResources) {
    formResources = nullptr;
    IPtr<IPdfStreamObj> stream = ctx.DRStream(ctx.DRKey(ctx.DRKeyDict(resources, "XObject"), name));
    if (!stream) return false;
    formResources = ctx.DRKeyDict(stream, "Resources");
    return true;
}

int32_t GetImportPageFormCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithFormResources(doc, key, int32_t{0}, [](const PdfImpRes& ctx, const IPtr<IPdfDict>& resources) {
        std::vector<std::string> names;
        ImportPageFormAliasesH(ctx, resources, names);
        return static_cast<int32_t>(names.size());
    });
}

bool GetImportPageFormH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportFormOut& out) {
    out = ImportFormOut{};
    return WithFormResources(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& resources) {
        std::vector<std::string> names;
        ImportPageFormAliasesH(ctx, resources, names);
        if (i < 0 || static_cast<size_t>(i) >= names.size()) return false;
        const std::string& name = names[static_cast<size_t>(i)];
        IPtr<IPdfStreamObj> stream = ctx.DRStream(ctx.DRKey(ctx.DRKeyDict(resources, "XObject"), name));
        if (!stream) return false;
        out.name = name;
        ReadFormStreamH(&ctx, stream, out);
        return true;
    });
}

int32_t GetImportPageFormExtGStateCountH(TRuzuvAduDoc& doc, int32_t key, int32_t i) {
    return WithFormResources(doc, key, int32_t{0},
                             [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& resources) {
                                 IPtr<IPdfDict> states = FormExtGStates(ctx, resources, i);
                                 return states ? states->Count() : 0;
                             });
}

bool GetImportPageFormExtGStateH(TRuzuvAduDoc& doc, int32_t key, int32_t i, int32_t j,
                                 ImportExtGStateOut& out) {
    out = ImportExtGStateOut{};
    return WithFormResources(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& resources) {
        return FillExtGStateEntryH(&ctx, FormExtGStates(ctx, resources, i), j, out);
    });
}

void AddImportPageContentForms(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle) {
    const auto& pages = doc.content.pages;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) return;
    TRuzuvAduPage* page = pages[static_cast<size_t>(pageIndex)].get();
    if (!page || !page->imported) return;
    MaterializeImportedPageStored(&doc, page);  // resources only
    if (page->importedResObj == 0) return;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    IPtr<IPdfDict> resources = ctx.DRDict(ctx.PoolAt(page->importedResObj));
    if (!resources) return;
    // Only the stored-content case needs the forms of the streams' own
    // resources; a decoded page names its forms in its own dictionary.
    const int depth = page->importedContentKept ? 0 : kMaxResourceDepth - 1;
    AddForms(ctx, resources, depth, -2 - pageIndex, bundle);
}

void AddImportPageForms(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string* content) {
    if (!doc) return;
    // One resolution of the key serves every form; the form list and the
    // reading of each form are those of the getters above.
    PendingMasks masks;
    const bool usePool = key < -1 || !ImportStateOf(*doc).IsOpen();
    HarvestBudget budget;
    WithImportPageResources(*doc, key, [&](const ImportPageResources* found) {
        if (!found) return;
        const PdfImpRes& ctx = found->context;
        std::vector<std::string> names;
        ImportPageFormAliasesH(ctx, found->resources, names);
        IPtr<IPdfDict> xobjects = ctx.DRKeyDict(found->resources, "XObject");
        for (size_t d = 0; d < names.size(); ++d) {
            IPtr<IPdfStreamObj> stream = ctx.DRStream(ctx.DRKey(xobjects, names[d]));
            if (!stream) continue;
            ImportFormOut read;
            read.name = names[d];
            ReadFormStreamH(&ctx, stream, read);
            if (read.content.empty()) continue;
            // The prefix carries the position the form's own record takes.
            const std::string prefix = "__ZorFmEG" + std::to_string(bundle.Forms.size()) + "_";
            EnterFormGStates(doc, ctx, ctx.DRKeyDict(ctx.DRKeyDict(stream, "Resources"), "ExtGState"), prefix,
                             bundle, read.content, usePool, budget, masks);
            RForm form = ImportFormRecord(std::move(read));
            form.SourcePage = key;
            form.SourceFormIndex = static_cast<int32_t>(d);
            bundle.Forms.push_back(std::move(form));
        }
    });
    for (auto& [g, record] : masks) AttachSoftMaskResH(doc, key, bundle, g, record);
    HarvestReferencedFormPrivateRes(doc, bundle, content);
}

}  // namespace zorva
